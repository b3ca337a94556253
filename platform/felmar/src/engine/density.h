// How bright a cell of a density scope (waveform, vector, plot) shows the
// number of samples that fell into it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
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
// scale; and every lit cell at least at a floor that grows with the
// samples it holds, however many the frame has: a single sample at an
// eighth of full scale (visible, faint), each doubling of the count an
// eighth more, up to five eighths from 16 samples on, so that a small
// area (an 8 x 8 block, a thin caption) reads as a clear dot, brighter
// than a stray sample; brighter than that the share decides, so that the
// crowded cells still show their density. The intensity then scales what
// is shown (50 % as it stands), as a beam's brightness would, so that it
// brightens the faint and the crowded cells alike.
struct Gain {
    static constexpr uint32_t kFloorTop = 16;
    double g, level;
    const uint16_t *response;
    std::array<uint16_t, kFloorTop + 1> floor{};
    Gain(double samplesPerColumn, int intensity)
        : g(65535.0 * 0.25 * 64 / std::max(1.0, samplesPerColumn)), level(std::max(1, intensity) / 50.0),
          response(densityResponse())
    {
        for (uint32_t n = 1; n <= kFloorTop; ++n)
            floor[n] = uint16_t(std::lround(65535.0 / 8 * (1 + std::log2(double(n)))));
    }
    uint16_t operator()(uint32_t count) const
    {
        if (!count)
            return 0;
        const double shown =
            std::max(floor[std::min(count, kFloorTop)], response[uint32_t(std::min(count * g, 65535.0))]);
        return uint16_t(std::clamp(shown * level, 1.0, 65535.0));
    }
};

} // namespace felmar
