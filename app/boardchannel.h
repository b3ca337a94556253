#pragma once

// The one capture channel: how the main window opens it by board type.

#include "appglobals.h"

#include <QByteArray>
#include <QSettings>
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

// The stored board ("board" of the settings) when the board layer offers
// it or the open table knows it; anything else is logged and gives the
// default board, 0.
uint32_t storedBoard(const QSettings &settings);

// Opens the capture channel into g_dChanInt (0 when the open fails).
void openCaptureChannel();
