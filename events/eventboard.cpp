#include "eventboard.h"

#include "boardgateway.h"
#include "mediacmdblock.h"

#include <cstring>

EventLogPathAnswer askEventLogPath()
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = 0x12040;
    cmd.valueId = MCV_EVENT_LOG_PATH;
    SetMode(&cmd);
    EventLogPathAnswer answer;
    // The board's text need not end inside the block.
    answer.path = QString::fromUtf8(cmd.text, int(strnlen(cmd.text, sizeof cmd.text)));
    answer.value = cmd.value;
    answer.value2 = cmd.value2;
    return answer;
}

void sendEventLimits()
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = 0;
    cmd.valueId = MCV_EVENT_LIMITS;
    SetMode(&cmd);
}
