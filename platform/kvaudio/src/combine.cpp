/*
 * Merges two mono tracks in one pass after checking all arguments.
 */
#include "kvaudio.h"

namespace {
// The byte count must fit the 32-bit result.
constexpr uint32_t kMostSamples = 0x3FFFFFFFu;
}

extern "C" KVAUDIO_API uint32_t AudCombine(int16_t *stereo, const int16_t *left,
                                           const int16_t *right, uint32_t samples)
{
    if (!stereo || !left || !right || samples > kMostSamples)
        return 0;
    for (uint32_t i = 0; i < samples; ++i) {
        stereo[2 * i] = left[i];
        stereo[2 * i + 1] = right[i];
    }
    // At the limit, 0x3FFFFFFF frames give 0xFFFFFFFC bytes, so the product cannot wrap.
    return samples * 4u;
}
