// Density of every luma sample at a cell its own luma and its pixel pair's
// chroma decide: the counting of the scopes that plot luma and chroma in
// one plane (the luma-qualified vectors, the colour cube). Each scope turns
// a chunk of pixel pairs into their samples' cells in a vectorised pass of
// its own; the counting then only adds one per cell.
#pragma once

#include "engine/density.h"
#include "engine/plane.h"
#include "engine/scopes.h"
#include "engine/scopetables.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace felmar {

// The pixel pairs whose cells a scope finds in one pass: the cells of a
// chunk stay in the first-level cache until they are counted.
constexpr int kSampleChunk = 256;

// The counters of the workers that counted (null for the others), summed
// into an intensity plane of `cells` samples through the gain, and left at
// zero for the next pass.
void emitDensity(ThreadPool &pool, ScopeScratch &scratch, const std::vector<uint32_t *> &counted, const Gain &gain,
                 Plane *out);

// Adds one to the cell of each of a chunk's two samples per pair.
void countCells(uint32_t *acc, const uint32_t *first, const uint32_t *second, int pairs);

// Every luma sample of the source's active region, with its pixel pair's
// Cb and Cr (an odd width's last pixel takes the last pair's), counted in
// the cell `places` gives it, into an intensity plane already sized.
// Places: `cells(y, cb, cr, pairs, first, second)` sets the cells below
// the plane's size of samples y[2 i] and y[2 i + 1] of pair i's cb[i] and
// cr[i] (codes above 1023 are 1023) for i below `pairs`.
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
    std::vector<uint32_t *> counted(pool.size(), nullptr);
    // The pairs whose two pixels lie in the source; the pixels before and
    // after them (an odd left or right edge, an odd width's last pixel) one
    // by one.
    const int firstPair = (src.left + 1) / 2, endPair = std::max(firstPair, std::min(src.right / 2, pairs));
    pool.run(src.bottom - src.top, kCountingParts, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = counted[worker] = scratch.counters(worker);
        uint32_t first[kSampleChunk], second[kSampleChunk];
        // A pixel alone: a pair of two of its luma, one of them counted.
        auto one = [&](const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int x) {
            const int pair = std::min(x / 2, pairs - 1);
            const uint16_t luma[2] = {y[x], y[x]};
            places.cells(luma, cb + pair, cr + pair, 1, first, second);
            ++acc[first[0]];
        };
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int x = src.left; x < std::min(src.right, 2 * firstPair); ++x)
                one(y, cb, cr, x);
            for (int c = firstPair; c < endPair; c += kSampleChunk) {
                const int n = std::min(kSampleChunk, endPair - c);
                places.cells(y + 2 * c, cb + c, cr + c, n, first, second);
                countCells(acc, first, second, n);
            }
            for (int x = std::max(src.left, 2 * endPair); x < src.right; ++x)
                one(y, cb, cr, x);
        }
    });
    emitDensity(pool, scratch, counted, gain, out);
}

} // namespace felmar
