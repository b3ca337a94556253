/*
 * Defines the shared globals with their start values; the main window flag is atomic, so threads
 * can read it during a change.
 */
#include "appglobals.h"

#include <atomic>

uint32_t gdwBoard = 0;
QString gqstrNetworkAddress;
uint32_t gdwFramesToDelayVideo = 4;
char g_szApplicationName[KVOS_MAX_PATH] = {};

namespace {

std::atomic<bool> g_mainWindowInitialised{false};

} // namespace

bool mainWindowInitialised()
{
    return g_mainWindowInitialised;
}

void setMainWindowInitialised(bool initialised)
{
    g_mainWindowInitialised = initialised;
}
