// The controls of triska_test.h, built into the tests' copy of the library
// only.
#include "testhooks.h"
#include "triska_test.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_liveFrames{0};

} // namespace

void triskahooks::frameAllocated()
{
    ++g_liveFrames;
}

void triskahooks::frameReleased()
{
    --g_liveFrames;
}

uint32_t triskaTestLiveFrames(void)
{
    return g_liveFrames.load();
}
