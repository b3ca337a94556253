#pragma once

// The two board-layer values of the event log, sent through SetMode (which
// sends nothing while no channel is open).

#include <QString>

struct EventLogPathAnswer {
    QString path;   // the file being written now; empty when there is none
    int value = -1;
    int value2 = -1;
};

// MCV_EVENT_LOG_PATH: the board layer's current event file.
EventLogPathAnswer askEventLogPath();
// MCV_EVENT_LIMITS: the board layer takes up the stored limits.
void sendEventLimits();
