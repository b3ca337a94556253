#include "appglobals.h"

uint32_t gdwBoard = 0;
QString gqstrNetworkAddress;
uint32_t gdwFramesToDelayVideo = 4;
char g_szApplicationName[4096] = {};
MainWindow *g_pMainWindow = nullptr;
bool g_mainWindowInitialised = false;

bool mainWindowInitialised()
{
    return g_pMainWindow && g_mainWindowInitialised;
}
