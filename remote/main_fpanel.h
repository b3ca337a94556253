#pragma once

#include <cstdint>

// Entry of the front-panel thread; the argument is the main window.
uint32_t fpanelCallThread(void *mainWindow);
