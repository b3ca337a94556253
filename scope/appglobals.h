#pragma once

// The application's globals that the scope view reads: how the channel is
// opened (the board type, network address and video delay), the program's
// name, and whether the main window has finished building itself.

#include <zivereraz.h>

#include <QString>

#include <cstdint>

extern uint32_t gdwBoard;
extern QString gqstrNetworkAddress;
extern uint32_t gdwFramesToDelayVideo;
extern char g_szApplicationName[KVOS_MAX_PATH];

// True once the main window exists and its initialisation has finished.
bool mainWindowInitialised();
// The main window says so at the end of its init, and takes it back when an
// init starts again and when it is destroyed.
void setMainWindowInitialised(bool initialised);
