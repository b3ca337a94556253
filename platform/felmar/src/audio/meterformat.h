// What one loudness meter measures, from the two texts that configure it:
// the channel format ("stereo1", "5.1-smpte", ...) and the mode
// ("momentary", "short-term", "integrated"). The texts are matched exactly;
// an unknown format measures nothing, an unknown mode is momentary.
#pragma once

#include <cstddef>

namespace felmar::audio {

enum class LoudnessMode { Momentary, ShortTerm, Integrated };

struct MeterSetup {
    static constexpr size_t kMaxInputs = 8;
    // Channels measured (0-based board channels) and their weights; the
    // low-frequency channel of a surround format is left out.
    size_t inputs = 0;
    unsigned channel[kMaxInputs] = {};
    double weight[kMaxInputs] = {};
    LoudnessMode mode = LoudnessMode::Momentary;
};

MeterSetup meterSetup(const char *format, const char *mode);

} // namespace felmar::audio
