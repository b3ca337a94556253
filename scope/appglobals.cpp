#include "appglobals.h"

#include "mainwindow.h"

bool mainWindowInitialised()
{
    return g_pMainWindow && g_pMainWindow->m_initialised != 0;
}
