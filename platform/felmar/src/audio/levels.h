// Level readings as the board answers them: RMS over the last 300 ms and the
// largest magnitude in the same window, as 16-bit linear amplitudes where
// 65536 stands for full scale (so full scale itself reads 65535).
#pragma once

#include "samplering.h"

namespace felmar::audio {

constexpr size_t kLevelWindowFrames = kSampleRate * 300 / 1000;

struct LevelWords {
    uint16_t rms;
    uint16_t peak;
};

// A linear amplitude (1 = full scale) as a 16-bit reading.
uint16_t linearWord(double amplitude);

LevelWords measureLevels(const SampleRing &ring, unsigned channel);

} // namespace felmar::audio
