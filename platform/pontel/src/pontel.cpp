/*
 * Answers the monotonic system clock in milliseconds, or a stored time once a test has set or
 * advanced it.
 */
#include "pontel_sim.h"

#include <atomic>
#include <time.h>

namespace {

std::atomic<bool> g_useSetTime{false};
std::atomic<uint32_t> g_setTime{0};

uint32_t systemMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms);
}

} // namespace

extern "C" {

uint32_t vsyncGetCurMs(void)
{
    return g_useSetTime.load() ? g_setTime.load() : systemMs();
}

void pontelSimSetTime(uint32_t ms)
{
    // Time before flag, so a reader that sees the flag finds the new time.
    g_setTime.store(ms);
    g_useSetTime.store(true);
}

void pontelSimAdvance(uint32_t ms)
{
    if (!g_useSetTime.load())
        pontelSimSetTime(systemMs());
    g_setTime.fetch_add(ms);
}

void pontelSimUseSystemClock(void)
{
    g_useSetTime.store(false);
}

} // extern "C"
