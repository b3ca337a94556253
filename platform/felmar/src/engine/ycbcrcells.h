// The YCbCr vector's cell of each luma sample: its band of luma and its
// pixel pair's chroma column, in chunks of pixel pairs.
#pragma once

#include <cstdint>

namespace felmar {

// Pixel pairs whose cells are worked out at a time: the counters are too
// large for the first-level cache, so each addition waits for its cell;
// a chunk's cells are worked out first, and the additions then follow one
// another with nothing between them. A chunk's cells (2 KB) stay in that
// cache; a longer chunk spreads each chunk's fixed work (the call, its
// constants, the luma range's reduction) over more pixels.
constexpr int kYcbcrChunk = 256;

// The luma codes met (clamped to ten bits).
struct LumaRange {
    uint16_t lo = 1023, hi = 0;
};

// The cells of one plane size: a luma code's band counted from black
// (code * rows / 1024) times the counters' row length `across`, plus the
// chroma code's column (code * scale / 1024). Where the processor has
// AVX-512, the cells of sixteen pairs are found at a time in sixteen-bit
// lanes, elsewhere in loops the compiler vectorises; both ways find the
// same cells, a chunk's in an order of their own.
class YcbcrCells {
public:
    enum class Way { Fastest, Plain };
    YcbcrCells(uint32_t rows, uint32_t scale, uint32_t across, Way way = Way::Fastest);

    // The cells of the first n (1 .. kYcbcrChunk) pairs of `y` and
    // `chroma`, of the last pair only its first pixel when `oddEnd`, into
    // `cell`; returns their number. Codes above ten bits count as 1023.
    int chunk(const uint16_t *y, const uint16_t *chroma, int n, bool oddEnd, uint32_t *cell,
              LumaRange *range) const;

private:
    int chunkPlain(const uint16_t *y, const uint16_t *chroma, int n, bool oddEnd, uint32_t *cell,
                   LumaRange *range) const;
    int chunkAvx512(const uint16_t *y, const uint16_t *chroma, int n, bool oddEnd, uint32_t *cell,
                    LumaRange *range) const;
    // The cells of pairs [first, n) one at a time, in their order.
    void pairsOneByOne(const uint16_t *y, const uint16_t *chroma, int first, int n, bool oddEnd, uint32_t *cell,
                       LumaRange *range) const;

    uint32_t m_rows, m_scale, m_across;
    bool m_avx512 = false;
};

} // namespace felmar
