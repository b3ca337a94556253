// The test signals' audio: a 1 kHz sine at -20 dBFS RMS on every channel.
#include "audiofeed.h"

#include <cmath>

namespace felmar::audio {
namespace {

constexpr unsigned kToneHz = 1000;
// One period lasts a whole number of samples, so the phase is taken from
// the position within the period and stays exact however long it runs.
constexpr unsigned kPeriod = kSampleRate / kToneHz;
constexpr double kToneRms = 0.1; // -20 dBFS RMS
constexpr double kFullScale = 2147483647.0;

} // namespace

void testTone(int32_t *interleaved, size_t frames, unsigned channels, uint64_t start)
{
    const double amplitude = kToneRms * std::sqrt(2.0) * kFullScale;
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < frames; ++i) {
        const unsigned phase = unsigned((start + i) % kPeriod);
        const int32_t s = int32_t(std::lround(amplitude * std::sin(2 * pi * phase / kPeriod)));
        for (unsigned c = 0; c < channels; ++c)
            interleaved[i * channels + c] = s;
    }
}

} // namespace felmar::audio
