/*
 * Holds the open channel's handle and passes command blocks to the board layer. The shared client,
 * the short value calls built on it and the channel start values all go through SetMode, so its
 * one check covers them: while the handle is 0 nothing is sent and the result is 0.
 */
#include "boardgateway.h"

#include <felmar.h>
#include <mcvalues.h>

uint64_t g_dChanInt = 0;
uint32_t g_dwVidChan = 1;
uint32_t g_dwAudChan = 0xFFFF;
uint32_t g_dwInfChan = 0;

namespace {

constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;

int64_t sendThroughGateway(void *, MEDIACMD *cmd)
{
    return SetMode(cmd);
}

} // namespace

extern "C" int64_t SetMode(MEDIACMD *cmd)
{
    if (g_dChanInt == 0)
        return 0;
    return avSetMode(&g_dChanInt, cmd);
}

const board::Client &boardClient()
{
    // Built once, on the first call. It keeps no handle: SetMode reads g_dChanInt at each send, so
    // the client follows a channel opened or closed later.
    static const board::Client client(sendThroughGateway, nullptr);
    return client;
}

int qtValueSet(unsigned int valueId, unsigned int value)
{
    return int(boardClient().set(valueId, int32_t(value)));
}

unsigned int qtValueGet(unsigned int valueId, unsigned int *value2, unsigned int *value3)
{
    // The short form answers the gateway's 0 while no channel is open, and
    // the board's -1 as it came.
    if (g_dChanInt == 0)
        return 0;
    const std::optional<MEDIACMD> answer = boardClient().values(valueId, MCMD_VALID_VALUECMD);
    // On this return, as on the one above, value2 and value3 stay as the caller had them.
    if (!answer)
        return kNoAnswer;
    if (value2)
        *value2 = uint32_t(answer->value2);
    if (value3)
        *value3 = uint32_t(answer->value3);
    return uint32_t(answer->value);
}

void sendChannelStartValues(uint32_t framesToDelay, unsigned which)
{
    struct StartValue {
        ChannelStartValue bit;
        uint32_t valueId;
        int32_t value;
    };
    static constexpr StartValue kStartValues[] = {
        {kStartGenlock, MCV_OUTPUT_GENLOCK_SOURCE, 64},
        {kStartModeWord, MCV_MODE_WORD, 3},
        {kStartVBlank, MCV_VBLANK_ENABLE, 3},
    };
    // The delay goes out whatever which holds. The block is then reused for the chosen rows, and
    // their narrower mask keeps the delay left in value2 from counting.
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_VIDEO_DELAY, MCMD_VALID_VALUECMD | MCMD_VALID_VALUE2);
    cmd.value2 = int32_t(framesToDelay);
    SetMode(&cmd);
    for (const StartValue &row : kStartValues) {
        if (!(which & row.bit))
            continue;
        cmd.valueId = row.valueId;
        cmd.validMask = MCMD_MASK_VALUE;
        cmd.value = row.value;
        SetMode(&cmd);
    }
}
