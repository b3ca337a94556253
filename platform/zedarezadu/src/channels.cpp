#include "zedarezadu.h"

namespace {
constexpr uint32_t kMaskBits = 32;
}

extern "C" ZEDAREZADU_API int findChannel(uint32_t mask, uint32_t first, uint32_t)
{
    for (uint32_t channel = first; channel < kMaskBits; ++channel)
        if (mask & (1u << channel))
            return static_cast<int>(channel);
    return -1;
}

extern "C" ZEDAREZADU_API uint32_t totalChannels(uint32_t mask)
{
    return static_cast<uint32_t>(__builtin_popcount(mask));
}
