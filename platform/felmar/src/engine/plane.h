// One texture's worth of a panel image: 16-bit intensity (a line-mesh
// plane, drawn in `colour`) or 8-bit BGRA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace felmar {

struct Plane {
    int width = 0, height = 0;
    bool r16 = false;
    uint32_t colour = 0xFFFFFF; // trace colour of an intensity plane, 0xRRGGBB
    std::vector<uint8_t> data;

    void resize(int w, int h, bool intensity)
    {
        width = w;
        height = h;
        r16 = intensity;
        data.assign(size_t(w) * h * (intensity ? 2 : 4), 0);
    }
    uint16_t *r16Data() { return reinterpret_cast<uint16_t *>(data.data()); }
    const uint16_t *r16Data() const { return reinterpret_cast<const uint16_t *>(data.data()); }
    uint32_t *bgraData() { return reinterpret_cast<uint32_t *>(data.data()); }
    const uint32_t *bgraData() const { return reinterpret_cast<const uint32_t *>(data.data()); }
};

} // namespace felmar
