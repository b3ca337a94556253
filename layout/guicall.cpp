#include "guicall.h"

namespace {
std::atomic<bool> g_closing{false};
}

void setGuiCallsClosing(bool closing)
{
    g_closing = closing;
}

bool guiCallsClosing()
{
    return g_closing;
}
