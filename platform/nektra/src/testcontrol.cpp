// The controls of nektra_test.h, built into the tests' copy of the library
// only.
#include "testhooks.h"
#include "nektra_test.h"

#include <atomic>

namespace {

std::atomic<uint64_t> g_decodedFrames{0};

} // namespace

void nektrahooks::frameDecoded()
{
    ++g_decodedFrames;
}

uint64_t nektraTestDecodedFrames(void)
{
    return g_decodedFrames.load();
}
