#include "boardgateway.h"

#include "mediacmdblock.h"

#include <felmar.h>

uint64_t g_dChanInt = 0;
uint32_t g_dwVidChan = 1;
uint32_t g_dwAudChan = 0xFFFF;
uint32_t g_dwInfChan = 0;

namespace {

constexpr uint32_t kValueSetMask = MCMD_VALID_VALUECMD | MCMD_VALID_VALUE;
constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;

} // namespace

extern "C" int64_t SetMode(MEDIACMD *cmd)
{
    if (g_dChanInt == 0)
        return 0;
    return avSetMode(&g_dChanInt, cmd);
}

int qtValueSet(unsigned int valueId, unsigned int value)
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask = kValueSetMask;
    cmd.valueId = valueId;
    cmd.value = int32_t(value);
    return int(SetMode(&cmd));
}

unsigned int qtValueGet(unsigned int valueId, unsigned int *value2, unsigned int *value3)
{
    if (g_dChanInt == 0)
        return 0;
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = MCMD_VALID_VALUECMD;
    cmd.valueId = valueId;
    SetMode(&cmd);
    const auto value = uint32_t(cmd.value);
    if (value == kNoAnswer)
        return value;
    if (value2)
        *value2 = uint32_t(cmd.value2);
    if (value3)
        *value3 = uint32_t(cmd.value3);
    return value;
}
