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

// The audio meters' level scales (the draw flags' meter scale 1, 2, 4):
// dBFS, and dB on a VU scale whose 0 VU is -20 dBFS (SMPTE) or -18 dBFS
// (EBU). Any other code is dBFS.
enum class MeterScaleKind { Dbfs, SmpteVu, EbuVu };
MeterScaleKind meterScaleOf(uint32_t code);
// A level in the scale's units, and the scale's name.
double meterUnits(MeterScaleKind scale, double dbfs);
const char *meterScaleName(MeterScaleKind scale);
// A 16-bit reading in dBFS (-100 for 0).
double readingDbfs(uint16_t word);

} // namespace felmar::audio
