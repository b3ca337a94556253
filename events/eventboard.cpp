/*
 * Exchanges the event log's two values with the board layer: each function builds a command block
 * and passes it to SetMode, and the path's answer is read back from that same block.
 */
#include "eventboard.h"

#include "boardgateway.h"
#include "mediacmdblock.h"

#include <cstring>

EventLogPathAnswer askEventLogPath()
{
    MEDIACMD cmd = mediaCmdGet(MCV_EVENT_LOG_PATH, MCMD_MASK_VALUE_TEXT);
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
    MEDIACMD cmd = mediaCmdGet(MCV_EVENT_LIMITS, 0);
    SetMode(&cmd);
}
