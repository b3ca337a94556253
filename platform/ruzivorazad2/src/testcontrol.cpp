// The controls of ruzivorazad2_test.h, built into the tests' copy of the
// library only.
#include "ruzivorazad2_test.h"
#include "testhooks.h"

int hkxTestBoundPort(void)
{
    return ruzhooks::boundPort();
}

void hkxTestSetClock(int64_t (*nowMs)(void))
{
    ruzhooks::setClock(nowMs);
}

uint64_t hkxTestWatchPasses(void)
{
    return ruzhooks::watchPasses();
}

void hkxTestSetRequestDeadlineMs(int milliseconds)
{
    ruzhooks::setRequestDeadlineMs(milliseconds);
}

void hkxTestSetPageFolder(const char *folder)
{
    ruzhooks::setPageFolder(folder);
}

void hkxTestSetHeadProbes(const char *good, const char *bad)
{
    ruzhooks::setHeadProbes(good, bad);
}
