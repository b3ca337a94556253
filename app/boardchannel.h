#pragma once

// The one capture channel: how the main window opens it by board type.

#include "appglobals.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// Flags and name of the open for a board type; named is false for the
// installed board, which is opened without a name.
struct BoardOpenArguments {
    uint32_t flags;
    bool named;
    QByteArray name;
};

BoardOpenArguments boardOpenArguments(uint32_t board, const QString &networkAddress);

// Opens the capture channel into g_dChanInt (0 when the open fails).
void openCaptureChannel();
