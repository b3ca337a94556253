// How bright a cell of a density scope (waveform, vector, plot) shows the
// number of samples that fell into it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace felmar {

// The samples a density scope counted in each cell of its plane, `width`
// to a row: what its intensities are made of.
struct CellCounts {
    int width = 0, height = 0;
    std::vector<uint32_t> n;

    void resize(int w, int h)
    {
        width = std::max(w, 0);
        height = std::max(h, 0);
        n.assign(size_t(width) * size_t(height), 0);
    }
};

// The shown level of each linear level 0..65535: a logarithmic response
// that lifts the faint cells a few samples reach far more than the
// crowded ones, which still saturate where the linear level does. One
// table for every density scope, made once.
const uint16_t *densityResponse();

// Intensity of a density count: through the response, a cell that holds
// its share of an evenly spread column shows at three quarters of full
// scale, and every lit cell at least at the floor, an eighth of it, so
// that a small area (an 8 x 8 block, a thin caption) reads as a clear dot
// however many samples the frame has; the intensity then scales what the
// response shows (50 % as it stands), as a beam's brightness would, so
// that it brightens the faint and the crowded cells alike.
struct Gain {
    double g, level;
    const uint16_t *response;
    static constexpr double kFloor = 65535.0 / 8;
    Gain(double samplesPerColumn, int intensity)
        : g(65535.0 * 0.25 * 64 / std::max(1.0, samplesPerColumn)), level(std::max(1, intensity) / 50.0),
          response(densityResponse())
    {
    }
    uint16_t operator()(uint32_t count) const
    {
        if (!count)
            return 0;
        const double shown = std::max(kFloor, double(response[uint32_t(std::min(count * g, 65535.0))]));
        return uint16_t(std::clamp(shown * level, 1.0, 65535.0));
    }
};

} // namespace felmar
