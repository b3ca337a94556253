// Density of every luma sample at a cell its own luma and its pixel pair's
// chroma decide: the counting of the scopes that plot luma and chroma in
// one plane (the luma-qualified vectors, the colour cube). Each scope
// gives its cells as a look-up per pair and one per sample, in a loop of
// its own type, so that a sample costs a few loads and sums.
#pragma once

#include "engine/density.h"
#include "engine/plane.h"
#include "engine/scopes.h"
#include "engine/scopetables.h"

#include <algorithm>
#include <cstdint>

namespace felmar {

// The counters of the pool's workers, summed, into an intensity plane of
// `cells` samples through the gain (and the plane cleared without a count).
void emitDensity(ThreadPool &pool, const ScopeScratch &scratch, const Gain &gain, Plane *out);

// Every luma sample of the source's active region, with its pixel pair's
// Cb and Cr (an odd width's last pixel takes the last pair's), counted in
// the cell `places` gives it, into an intensity plane already sized.
// Places: `Pair pair(int cb, int cr)` (codes 0 ... 1023), then
// `uint32_t cell(const Pair &, int luma)` below the plane's size.
template <typename Places>
void drawSampleDensity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, const Places &places,
                       const Gain &gain, Plane *out)
{
    const Frame &f = *src.frame;
    const int pairs = f.chromaWidth();
    const size_t cells = size_t(out->width) * size_t(out->height);
    if (cells == 0 || pairs <= 0 || src.right <= src.left || src.bottom <= src.top) {
        std::fill(out->data.begin(), out->data.end(), uint8_t(0));
        return;
    }
    scratch.begin(pool.size(), cells);
    // The pairs whose two pixels lie in the source; the pixels before and
    // after them (an odd left or right edge, an odd width's last pixel) one
    // by one.
    const int firstPair = (src.left + 1) / 2, endPair = std::max(firstPair, std::min(src.right / 2, pairs));
    pool.run(src.bottom - src.top, kCountingParts, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        auto one = [&](const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int x) {
            const int pair = std::min(x / 2, pairs - 1);
            ++acc[places.cell(places.pair(clampCode(cb[pair]), clampCode(cr[pair])), clampCode(y[x]))];
        };
        // Without a branch per sample: a branch on whether a sample's cell
        // is its neighbour's is taken at random on a camera's noise.
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int x = src.left; x < std::min(src.right, 2 * firstPair); ++x)
                one(y, cb, cr, x);
            for (int c = firstPair; c < endPair; ++c) {
                const auto p = places.pair(std::min<int>(cb[c], 1023), std::min<int>(cr[c], 1023));
                ++acc[places.cell(p, std::min<int>(y[2 * c], 1023))];
                ++acc[places.cell(p, std::min<int>(y[2 * c + 1], 1023))];
            }
            for (int x = std::max(src.left, 2 * endPair); x < src.right; ++x)
                one(y, cb, cr, x);
        }
    });
    emitDensity(pool, scratch, gain, out);
}

} // namespace felmar
