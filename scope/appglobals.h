#pragma once

// The application's board-channel globals and main-window state that the
// scope view reads: how the channel is opened and whether the main window
// has finished building itself.

#include <hkxrecords.h>

#include <QString>

#include <cstdint>

class MainWindow;

extern uint32_t gdwBoard;                 // board type, settings key "board"
extern QString gqstrNetworkAddress;       // network source, "NetworkAddress"
extern uint32_t gdwFramesToDelayVideo;    // frames the board delays video; 4
extern char g_szApplicationName[4096];    // the executable's file-name part
extern MainWindow *g_pMainWindow;

// True once the main window exists and its initialisation has finished.
bool mainWindowInitialised();
