/*
 * Turns float samples into 32-bit words and silences NaN; one template serves both buffer
 * overloads.
 */
#include "floatsamples.h"

#include <cmath>

namespace floatsamples {
namespace {

constexpr double kWordScale = 2147483648.0;

template <typename T>
size_t silence(T *samples, size_t count)
{
    size_t found = 0;
    for (size_t i = 0; i < count; ++i)
        if (std::isnan(samples[i])) {
            samples[i] = 0;
            ++found;
        }
    return found;
}

} // namespace

bool isNan(double value)
{
    return std::isnan(value);
}

int32_t toWord(double value)
{
    // NaN fails both range tests below, so it has to leave first.
    if (std::isnan(value))
        return 0;
    const double scaled = value * kWordScale;
    // The limits come before the rounding because 1.0 scales to 2147483648, one more than int32_t
    // holds.
    if (scaled >= double(INT32_MAX))
        return INT32_MAX;
    if (scaled <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(std::llrint(scaled));
}

size_t silenceNan(float *samples, size_t count)
{
    return silence(samples, count);
}

size_t silenceNan(double *samples, size_t count)
{
    return silence(samples, count);
}

} // namespace floatsamples
