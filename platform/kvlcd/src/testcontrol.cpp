// The controls of kvlcd_test.h, built into the tests' copy of the library
// only.
#include "testhooks.h"
#include "kvlcd_test.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_bytesSent{0};
std::atomic<uint64_t> g_dropped{0};

} // namespace

void kvlcdhooks::bytesWritten(size_t bytes)
{
    g_bytesSent += bytes;
}

void kvlcdhooks::recordDropped()
{
    ++g_dropped;
}

uint64_t lcdTestBytesSent(void)
{
    return g_bytesSent;
}

uint64_t lcdTestRecordsDropped(void)
{
    return g_dropped;
}
