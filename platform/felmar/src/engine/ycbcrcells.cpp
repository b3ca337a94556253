#include "engine/ycbcrcells.h"

#include <immintrin.h>

#include <algorithm>

namespace felmar {

namespace {

constexpr uint16_t kTopCode = 1023;
// The sixteen-bit lanes hold a band and a column as signed values.
constexpr uint32_t kMostLane = 32767;
// Pairs whose cells the AVX-512 way finds at a time.
constexpr int kGroupPairs = 16;

bool hasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

// The samples of a chunk's pairs, too few for a whole chunk, with the rest
// filled with the last pixel's (not counted): the chunk's loops keep their
// length, and the luma range stays that of the samples.
struct ChunkSamples {
    uint16_t y[2 * kYcbcrChunk], chroma[kYcbcrChunk];

    // n pairs, of the last one its first pixel alone when `oddEnd`.
    void take(const uint16_t *ys, const uint16_t *cs, int n, bool oddEnd)
    {
        const int lumas = 2 * n - (oddEnd ? 1 : 0);
        std::fill(std::copy_n(ys, lumas, y), y + 2 * kYcbcrChunk, ys[lumas - 1]);
        std::fill(std::copy_n(cs, n, chroma), chroma + kYcbcrChunk, cs[n - 1]);
    }
};

// The cells of a whole chunk in loops of a fixed length that the compiler
// vectorises, in the pixels' order.
__attribute__((target_clones("avx2", "default"))) void cellsOfChunk(const uint16_t *__restrict y,
                                                                     const uint16_t *__restrict chroma,
                                                                     uint32_t rows, uint32_t scale, uint32_t across,
                                                                     uint32_t *__restrict cell, LumaRange *range)
{
    uint16_t lo = range->lo, hi = range->hi;
    for (int k = 0; k < 2 * kYcbcrChunk; ++k) {
        const uint16_t luma = std::min(y[k], kTopCode);
        lo = std::min(lo, luma);
        hi = std::max(hi, luma);
        cell[k] = ((luma * rows) >> 10) * across;
    }
    range->lo = lo;
    range->hi = hi;
    for (int j = 0; j < kYcbcrChunk; ++j) {
        const uint32_t column = (std::min<uint32_t>(chroma[j], kTopCode) * scale) >> 10;
        cell[2 * j] += column;
        cell[2 * j + 1] += column;
    }
}

} // namespace

YcbcrCells::YcbcrCells(uint32_t rows, uint32_t scale, uint32_t across, Way way)
    : m_rows(rows), m_scale(scale), m_across(across)
{
    m_avx512 = way == Way::Fastest && rows <= kMostLane && across <= kMostLane && scale <= 1024 && hasAvx512();
}

int YcbcrCells::chunk(const uint16_t *y, const uint16_t *chroma, int n, bool oddEnd, uint32_t *cell,
                      LumaRange *range) const
{
    return m_avx512 ? chunkAvx512(y, chroma, n, oddEnd, cell, range) : chunkPlain(y, chroma, n, oddEnd, cell, range);
}

int YcbcrCells::chunkPlain(const uint16_t *y, const uint16_t *chroma, int n, bool oddEnd, uint32_t *cell,
                           LumaRange *range) const
{
    if (n == kYcbcrChunk && !oddEnd) {
        cellsOfChunk(y, chroma, m_rows, m_scale, m_across, cell, range);
    } else {
        ChunkSamples rest;
        rest.take(y, chroma, n, oddEnd);
        cellsOfChunk(rest.y, rest.chroma, m_rows, m_scale, m_across, cell, range);
    }
    return 2 * n - (oddEnd ? 1 : 0);
}

void YcbcrCells::pairsOneByOne(const uint16_t *y, const uint16_t *chroma, int first, int n, bool oddEnd,
                               uint32_t *cell, LumaRange *range) const
{
    for (int j = first; j < n; ++j) {
        const uint32_t column = (std::min<uint32_t>(chroma[j], kTopCode) * m_scale) >> 10;
        for (int k = 2 * j; k < 2 * j + (oddEnd && j == n - 1 ? 1 : 2); ++k) {
            const uint16_t luma = std::min(y[k], kTopCode);
            range->lo = std::min(range->lo, luma);
            range->hi = std::max(range->hi, luma);
            cell[k] = ((luma * m_rows) >> 10) * m_across + column;
        }
    }
}

// GCC 12's AVX-512 intrinsics start from a register left undefined on
// purpose, which its own warnings take for an uninitialised value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Sixteen pairs at a time: a code times `rows` (or `scale`) over 1024 is
// the high half of the code shifted up by six times it; a pair's band and
// column side by side in a 32-bit lane, multiplied by `across` and 1 and
// added in one step, give the cell. A group's even pixels come first, then
// its odd ones: a pair's two pixels often share a cell, and two additions
// to one counter in a row would wait for each other.
__attribute__((target("avx512f,avx512bw"))) int YcbcrCells::chunkAvx512(const uint16_t *y, const uint16_t *chroma,
                                                                         int n, bool oddEnd, uint32_t *cell,
                                                                         LumaRange *range) const
{
    // The group that holds an odd end is left to the pairs one by one.
    const int groups = (n - (oddEnd ? 1 : 0)) / kGroupPairs;
    if (groups > 0) {
        const __m512i top = _mm512_set1_epi16(short(kTopCode));
        const __m256i topChroma = _mm256_set1_epi16(short(kTopCode));
        const __m512i rows = _mm512_set1_epi16(short(m_rows));
        const __m256i scale = _mm256_set1_epi16(short(m_scale));
        const __m512i acrossAndOne = _mm512_set1_epi32(int(m_across | 1u << 16));
        const __m512i lowHalf = _mm512_set1_epi32(0xFFFF);
        __m512i lo = _mm512_set1_epi16(short(range->lo)), hi = _mm512_set1_epi16(short(range->hi));
        for (int g = 0; g < groups; ++g) {
            const __m512i luma = _mm512_min_epu16(_mm512_loadu_si512(y + 2 * kGroupPairs * g), top);
            lo = _mm512_min_epu16(lo, luma);
            hi = _mm512_max_epu16(hi, luma);
            const __m512i band = _mm512_mulhi_epu16(_mm512_slli_epi16(luma, 6), rows);
            const __m256i c = _mm256_min_epu16(
                _mm256_loadu_si256(reinterpret_cast<const __m256i *>(chroma + kGroupPairs * g)), topChroma);
            const __m512i column =
                _mm512_slli_epi32(_mm512_cvtepu16_epi32(_mm256_mulhi_epu16(_mm256_slli_epi16(c, 6), scale)), 16);
            const __m512i even = _mm512_or_si512(_mm512_and_si512(band, lowHalf), column);
            const __m512i odd = _mm512_or_si512(_mm512_srli_epi32(band, 16), column);
            uint32_t *out = cell + 2 * kGroupPairs * g;
            _mm512_storeu_si512(out, _mm512_madd_epi16(even, acrossAndOne));
            _mm512_storeu_si512(out + kGroupPairs, _mm512_madd_epi16(odd, acrossAndOne));
        }
        // The lanes' lowest and highest code.
        const __m256i lo16 = _mm256_min_epu16(_mm512_castsi512_si256(lo), _mm512_extracti64x4_epi64(lo, 1));
        const __m256i hi16 = _mm256_max_epu16(_mm512_castsi512_si256(hi), _mm512_extracti64x4_epi64(hi, 1));
        const __m128i lo8 = _mm_min_epu16(_mm256_castsi256_si128(lo16), _mm256_extracti128_si256(lo16, 1));
        const __m128i hi8 = _mm_max_epu16(_mm256_castsi256_si128(hi16), _mm256_extracti128_si256(hi16, 1));
        range->lo = uint16_t(_mm_extract_epi16(_mm_minpos_epu16(lo8), 0));
        // The highest is the lowest of the codes taken from all ones.
        range->hi = uint16_t(0xFFFF - _mm_extract_epi16(_mm_minpos_epu16(_mm_xor_si128(hi8, _mm_set1_epi16(-1))), 0));
    }
    pairsOneByOne(y, chroma, groups * kGroupPairs, n, oddEnd, cell, range);
    return 2 * n - (oddEnd ? 1 : 0);
}

#pragma GCC diagnostic pop

} // namespace felmar
