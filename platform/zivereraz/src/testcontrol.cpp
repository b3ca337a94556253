// The controls of zivereraz_test.h, built into the tests' copy of the
// library only.
#include "export.h"
#include "internal.h"
#include "zivereraz_test.h"

#include <atomic>

namespace {

// The saves still to fail, counted down by each save that reaches its write.
std::atomic<int> g_failSaves{0};

} // namespace

// Replaces whatever count was left rather than adding to it. A negative count is stored as zero,
// which fails no saves.
void ziv::failSaves(int count)
{
    g_failSaves = count > 0 ? count : 0;
}

// Uses up one pending fault and reports whether there was one: after failSaves(2) the next two
// calls return true and the third returns false.
bool ziv::takeSaveFault()
{
    int left = g_failSaves.load();
    // A failed exchange reloads left, so each retry tests the current count. Saves racing for the
    // last fault cannot both take it or push the count below zero.
    while (left > 0 && !g_failSaves.compare_exchange_weak(left, left - 1)) {
    }
    // left still holds the count from before the decrement, so taking the last fault leaves 1
    // here.
    return left > 0;
}

ZIV_EXPORT void zivTestReset(void)
{
    ziv::storeReset();
    ziv::failSaves(0);
    ziv::logReset();
    ziv::eventLogReset();
    ziv::clockReset();
    ziv::coldCacheReset();
}

ZIV_EXPORT void zivTestFailSaves(int count)
{
    ziv::failSaves(count);
}

ZIV_EXPORT void zivTestSetWallClock(int64_t epochSeconds)
{
    ziv::setWallClock(epochSeconds);
}

ZIV_EXPORT int zivTestLogPath(char *buffer, uint32_t size)
{
    const std::string file = ziv::logPath();
    return !file.empty() && ziv::copyOut(file, buffer, size) ? 0 : -1;
}

ZIV_EXPORT KVHANDLE zivTestCreateEvent(const char *name)
{
    return ziv::createEvent(name);
}

ZIV_EXPORT int zivTestWaitEvent(KVHANDLE event, uint32_t timeoutMs)
{
    return ziv::waitEvent(event, timeoutMs);
}

ZIV_EXPORT void zivTestDestroyEvent(KVHANDLE event, const char *name)
{
    ziv::destroyEvent(event, name);
}

ZIV_EXPORT void zivTestRecordColdCache(int refuseAfter)
{
    ziv::recordColdCache(refuseAfter);
}

ZIV_EXPORT int zivTestColdCacheRanges(uint64_t *first, uint64_t *last, int max)
{
    return ziv::coldCacheRanges(first, last, max);
}
