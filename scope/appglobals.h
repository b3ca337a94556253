#pragma once

// The application's globals that the scope view reads: how the channel is
// opened (the board type, network address and video delay), the program's
// name, and whether the main window has finished building itself.

#include "boardchannel.h"
#include "startup.h"

// True once the main window exists and its initialisation has finished.
bool mainWindowInitialised();
