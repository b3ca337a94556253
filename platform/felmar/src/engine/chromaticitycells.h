// The chromaticity diagram's cell of each pixel: its codes to R'G'B', its
// light, its chromaticity, in chunks of pixels and runs of one cell.
#pragma once

#include "engine/scopes.h"
#include "video/colour.h"

#include <cstdint>
#include <vector>

namespace felmar {

// The diagram's cells: one per 2 x 2 pixels of its plane.
constexpr int kCieGrid = kCieSize / 2;
// Pixel pairs (a chroma sample's two pixels) converted at a time: a
// chunk's values stay in the first-level cache.
constexpr int kCiePairs = 32, kCieChunk = 2 * kCiePairs;

// A chunk's pixels as codes: the even pixels of its pairs, then the odd
// ones. The chroma is the sum of two codes: twice an even pixel's own
// sample, an odd pixel's two neighbours (their mean, unrounded). Places
// without a pixel hold black, which lands in no cell. Luma codes are
// 0 .. 1023, chroma sums 0 .. 2046.
struct CieChunk {
    int32_t y[kCieChunk], cb[kCieChunk], cr[kCieChunk];
    void blacken(int i)
    {
        y[i] = 0;
        cb[i] = cr[i] = 1024;
    }
};

// The chunk of the pairs whose luma starts at `y`, and chroma at `cb` and
// `cr` with one sample past (an odd pixel's chroma is its own sample and
// the next).
void cieChunkOf(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, CieChunk *c);

// Room past the counts handOver() hands over that it may write.
constexpr uint32_t kCieHandOverSlack = 16;

// The cells of one matrix and transfer. Where the processor has AVX-512,
// a chunk's cells are found sixteen pixels at a time (their light read
// with gathers, their runs told apart with compresses), otherwise in loops
// the compiler vectorises around the table's reads; both ways do the same
// arithmetic in the same order, and find the same cells.
class CieCells {
public:
    enum class Way { Fastest, Plain };
    CieCells(Matrix m, int32_t transfer, Way way = Way::Fastest);
    Matrix matrix() const { return m_matrix; }
    int32_t transfer() const { return m_transfer; }

    // The chunk's runs of places in one cell, in the chunk's order: their
    // cells (-1 outside the diagram) and lengths. Returns their number.
    int runs(const CieChunk &c, int32_t *cells, uint32_t *lengths) const;
    // The same of the chunk cieChunkOf() makes of these samples, read
    // straight from them where it can.
    int pairRuns(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int32_t *cells, uint32_t *lengths) const;

    // Hands over the counters of places [first, end) that are not zero:
    // their places and counts, in order, each counter set back to zero.
    // Returns their number; `places` and `counts` have room for
    // end - first + kCieHandOverSlack. With AVX-512, sixteen at a time.
    static int handOver(uint32_t *counters, uint32_t first, uint32_t end, uint32_t *places, uint32_t *counts,
                        Way way = Way::Fastest);

private:
    struct ChunkLight;
    void lightPlaces(const CieChunk &c, ChunkLight *l) const;
    void cellsOf(const ChunkLight &l, int32_t *cell) const;
    int runsPlain(const CieChunk &c, int32_t *cells, uint32_t *lengths) const;
    // From the chunk `c`, or without one from the pairs' samples.
    int runsAvx512(const CieChunk *c, const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int32_t *cells,
                   uint32_t *lengths) const;

    Matrix m_matrix;
    int32_t m_transfer;
    // A pixel's R'G'B' in 1/4096 of full scale from its codes: the luma
    // part, and each chroma sum's part of R', G' and B'.
    struct ToRgb {
        float luma; // per luma code above black
        float rCr, gCb, gCr, bCb; // per step of a chroma sum from no colour
    } m_rgb;
    float m_rows[9]; // linear R, G, B to X and Y in cells, and X + Y + Z
    // Linear light of every R'G'B' value from black to white, and past both
    // as far as a chunk's codes reach (black's and white's light there),
    // and where black is in it. The places between black and white stay in
    // the first-level cache.
    std::vector<float> m_light;
    int32_t m_blackAt = 0;
    bool m_avx512 = false;
};

} // namespace felmar
