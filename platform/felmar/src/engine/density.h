// How bright a cell of a density scope (waveform, vector, plot) shows the
// number of samples that fell into it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace felmar {

// Intensity of a density count: a cell that holds its share of an evenly
// spread column reaches a quarter of full scale at 50 % intensity; every
// lit cell shows.
struct Gain {
    double g;
    Gain(double samplesPerColumn, int intensity)
        : g(65535.0 * 0.25 * 64 / std::max(1.0, samplesPerColumn) * std::max(1, intensity) / 50.0) {}
    uint16_t operator()(uint32_t count) const
    {
        if (!count)
            return 0;
        return uint16_t(std::clamp(count * g, 1.0, 65535.0));
    }
};

} // namespace felmar
