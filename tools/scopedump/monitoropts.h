// scopedump's picture-monitor options: --monitor MODE and --param
// NAME=VALUE, sent to the board as the settings dialog would send them.
#pragma once

#include "board.h"
#include "monitorcommand.h"

#include <string>

struct MonitorOptions {
    int32_t mode = -1; // -1: no monitor command
    board::MonitorValues values;
};

// Takes `flag` with its value when it is a monitor option: 1 taken, 0 not
// a monitor option, -1 refused (the reason in `error`).
int takeMonitorOption(const std::string &flag, const std::string &value, MonitorOptions *o, std::string *error);

// Sends the mode and its parameters; false with a message when that fails.
bool sendMonitor(Board &board, const MonitorOptions &o);
