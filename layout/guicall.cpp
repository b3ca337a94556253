/*
 * Keeps the one closing flag and hand-over mutex that runOnGui shares between threads.
 */
#include "guicall.h"

#include <atomic>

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

std::mutex &guiCallHandover()
{
    static std::mutex handover;
    return handover;
}
