#include "boardvalue.h"

#include "boardgateway.h"
#include "mediacmdblock.h"

#include <felmar.h>

namespace {
constexpr uint32_t kValueQueryMask = MCMD_MASK_VALUES;
}

int32_t boardValue(unsigned int valueId)
{
    if (!g_dChanInt)
        return -1;
    MEDIACMD cmd = mediaCmdGet(valueId, kValueQueryMask);
    avSetMode(&g_dChanInt, &cmd);
    return cmd.value;
}
