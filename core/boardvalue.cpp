#include "boardvalue.h"

#include "boardgateway.h"
#include "mediacmdblock.h"

#include <felmar.h>

namespace {
constexpr uint32_t kValueQueryMask = 0x10540;
}

int32_t boardValue(unsigned int valueId)
{
    if (!g_dChanInt)
        return -1;
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = kValueQueryMask;
    cmd.valueId = valueId;
    avSetMode(&g_dChanInt, &cmd);
    return cmd.value;
}
