// How bright a cell of a density scope (waveform, vector, plot) shows the
// number of samples that fell into it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace felmar {

// The shown level of each linear level 0..65535: a logarithmic response
// that lifts the faint cells a few samples reach far more than the
// crowded ones, which still saturate where the linear level does. One
// table for every density scope, made once.
const uint16_t *densityResponse();

// Intensity of a density count: before the response, a cell that holds
// its share of an evenly spread column reaches a quarter of full scale at
// 50 % intensity; every lit cell shows at least the floor, an eighth of
// full scale at 50 % intensity, so that a small area (an 8 x 8 block, a
// thin caption) reads as a clear dot however many samples the frame has.
struct Gain {
    double g;
    uint16_t floor;
    const uint16_t *response;
    Gain(double samplesPerColumn, int intensity)
        : g(65535.0 * 0.25 * 64 / std::max(1.0, samplesPerColumn) * std::max(1, intensity) / 50.0),
          floor(uint16_t(std::clamp(65535.0 / 8 * std::max(1, intensity) / 50.0, 1.0, 65535.0))),
          response(densityResponse())
    {
    }
    uint16_t operator()(uint32_t count) const
    {
        if (!count)
            return 0;
        return std::max(floor, response[uint32_t(std::min(count * g, 65535.0))]);
    }
};

} // namespace felmar
