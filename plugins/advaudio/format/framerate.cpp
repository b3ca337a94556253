/*
 * Reduces samples per video frame to a fraction and deals out whole samples, leaving the remainder
 * in the caller's carry.
 */
#include "framerate.h"

#include <numeric>

namespace advaudio {

SamplesPerFrame samplesPerFrameRatio(uint32_t sampleRate, uint32_t rate, uint32_t scale)
{
    if (rate == 0 || scale == 0)
        return {};
    const uint64_t numerator = uint64_t(sampleRate) * scale;
    const uint64_t divisor = std::gcd(numerator, uint64_t(rate));
    return {numerator / divisor, rate / divisor};
}

uint64_t nextFrameSamples(const SamplesPerFrame &ratio, uint64_t &carry)
{
    if (ratio.denominator == 0)
        return 0;
    // For 8008/5 and carry 3, r is 6: 1602 samples, new carry 1.
    const uint64_t r = ratio.numerator % ratio.denominator + carry;
    carry = r % ratio.denominator;
    return ratio.numerator / ratio.denominator + r / ratio.denominator;
}

} // namespace advaudio
