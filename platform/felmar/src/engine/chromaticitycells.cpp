#include "engine/chromaticitycells.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace felmar {

namespace {

bool hasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("popcnt");
}

static_assert(kCieGrid == 1 << 9, "a cell's row is its place shifted");
constexpr int kCieGridBits = 9;
// A luma code's black, and the chroma sum of no colour.
constexpr int32_t kBlack = 64, kNeutral = 1024;
// R'G'B' values are in 1/4096 of full scale.
constexpr int32_t kWhite = 4096;
// The largest codes a chunk holds: a luma code, a sum of two chroma codes.
constexpr int32_t kLargestLuma = 1023, kLargestChromaSum = 2 * 1023;
// Added and taken away again, it rounds a float below 2^22 to the nearest
// integer (ties to even), as the vector conversion does.
constexpr float kRounding = 12582912.0f; // 1.5 * 2^23

// A R'G'B' value's place in the table of light: rounded, clamped to black
// and white.
inline int32_t lightPlace(float v)
{
    return int32_t(std::min(std::max((v + kRounding) - kRounding, 0.0f), float(kWhite)));
}

} // namespace

// A chunk's values on the way to its cells.
struct CieCells::ChunkLight {
    int32_t r[kCieChunk], g[kCieChunk], b[kCieChunk]; // places in the table of light
    float lr[kCieChunk], lg[kCieChunk], lb[kCieChunk];
};

CieCells::CieCells(Matrix m, int32_t transfer, Way way) : m_matrix(m), m_transfer(transfer)
{
    const LumaWeights w = weightsOf(m);
    const double chroma = double(kWhite) / 896 / 2; // per step of a sum of two codes
    m_rgb = {float(double(kWhite) / 876),
             float(2 * (1 - w.kr) * chroma),
             float(-w.kb * 2 * (1 - w.kb) / w.kg * chroma),
             float(-w.kr * 2 * (1 - w.kr) / w.kg * chroma),
             float(2 * (1 - w.kb) * chroma)};
    // X scaled to cells across, Y to cells down, and X + Y + Z, per unit of
    // each linear R, G, B: a cell is then (X / sum, grid - Y / sum).
    for (int i = 0; i < 3; ++i) {
        double unit[3] = {0, 0, 0}, xyz[3];
        unit[i] = 1;
        linearToXyz(m, unit, xyz);
        m_rows[i] = float(xyz[0] * kCieGrid / kCieXRange);
        m_rows[3 + i] = float(xyz[1] * kCieGrid / kCieYRange);
        m_rows[6 + i] = float(xyz[0] + xyz[1] + xyz[2]);
    }
    // The places codes reach before clamping: each of R', G', B' only grows
    // or only shrinks with each code, so its extremes are at the codes'.
    int32_t lowest = 0, highest = kWhite;
    for (const int32_t y : {0, kLargestLuma})
        for (const int32_t cb : {0, kLargestChromaSum})
            for (const int32_t cr : {0, kLargestChromaSum}) {
                const float fl = float(y - kBlack) * m_rgb.luma, fu = float(cb - kNeutral), fv = float(cr - kNeutral);
                const float r = fl + fv * m_rgb.rCr, g = (fl + fu * m_rgb.gCb) + fv * m_rgb.gCr,
                            b = fl + fu * m_rgb.bCb;
                for (const float v : {r, g, b}) {
                    const int32_t place = int32_t((v + kRounding) - kRounding);
                    lowest = std::min(lowest, place);
                    highest = std::max(highest, place);
                }
            }
    m_light.resize(size_t(highest - lowest + 1));
    for (int32_t v = lowest; v <= highest; ++v)
        m_light[size_t(v - lowest)] = float(toLinear(transfer, double(std::clamp(v, 0, kWhite)) / kWhite));
    m_blackAt = -lowest;
    m_avx512 = way == Way::Fastest && hasAvx512();
}

void cieChunkOf(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, CieChunk *c)
{
    for (int i = 0; i < kCiePairs; ++i) {
        const int32_t u = cb[i] & 1023, v = cr[i] & 1023;
        c->y[i] = y[2 * i] & 1023;
        c->y[kCiePairs + i] = y[2 * i + 1] & 1023;
        c->cb[i] = 2 * u;
        c->cr[i] = 2 * v;
        c->cb[kCiePairs + i] = u + (cb[i + 1] & 1023);
        c->cr[kCiePairs + i] = v + (cr[i + 1] & 1023);
    }
}

int CieCells::runs(const CieChunk &c, int32_t *cells, uint32_t *lengths) const
{
    return m_avx512 ? runsAvx512(&c, nullptr, nullptr, nullptr, cells, lengths) : runsPlain(c, cells, lengths);
}

int CieCells::pairRuns(const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int32_t *cells,
                       uint32_t *lengths) const
{
    if (m_avx512)
        return runsAvx512(nullptr, y, cb, cr, cells, lengths);
    CieChunk c;
    cieChunkOf(y, cb, cr, &c);
    return runsPlain(c, cells, lengths);
}

// Each place's R'G'B' as places in the table of light. One loop of a fixed
// length over arrays, which the compiler vectorises.
__attribute__((target_clones("avx2", "default"))) void CieCells::lightPlaces(const CieChunk &c,
                                                                             ChunkLight *l) const
{
    for (int i = 0; i < kCieChunk; ++i) {
        const float fl = float(c.y[i] - kBlack) * m_rgb.luma, fu = float(c.cb[i] - kNeutral),
                    fv = float(c.cr[i] - kNeutral);
        l->r[i] = lightPlace(fl + fv * m_rgb.rCr);
        l->g[i] = lightPlace((fl + fu * m_rgb.gCb) + fv * m_rgb.gCr);
        l->b[i] = lightPlace(fl + fu * m_rgb.bCb);
    }
}

// Each place's cell from its light, -1 outside the diagram; vectorised too.
__attribute__((target_clones("avx2", "default"))) void CieCells::cellsOf(const ChunkLight &l, int32_t *cell) const
{
    const float *k = m_rows;
    for (int i = 0; i < kCieChunk; ++i) {
        const float r = l.lr[i], g = l.lg[i], b = l.lb[i];
        const float X = (k[0] * r + k[1] * g) + k[2] * b, Y = (k[3] * r + k[4] * g) + k[5] * b,
                    sum = (k[6] * r + k[7] * g) + k[8] * b;
        const float inv = 1.0f / sum;
        const float fx = X * inv, fy = float(kCieGrid) - Y * inv;
        // Range checked before the conversion to int: black gives
        // infinities or NaN here, whose conversion is undefined. Selects,
        // not branches, so that the loop vectorises.
        const bool inside =
            (sum > 1e-9f) & (fx > -1.0f) & (fx < float(kCieGrid)) & (fy > -1.0f) & (fy < float(kCieGrid));
        const int gx = inside ? int(fx) : 0, gy = inside ? int(fy) : 0;
        cell[i] = inside ? gy * kCieGrid + gx : -1;
    }
}

int CieCells::runsPlain(const CieChunk &c, int32_t *cells, uint32_t *lengths) const
{
    ChunkLight l;
    lightPlaces(c, &l);
    const float *light = m_light.data() + m_blackAt;
    for (int i = 0; i < kCieChunk; ++i) {
        l.lr[i] = light[l.r[i]];
        l.lg[i] = light[l.g[i]];
        l.lb[i] = light[l.b[i]];
    }
    int32_t cell[kCieChunk];
    cellsOf(l, cell);
    // The runs, without a branch: each place's cell is written to the next
    // free place, which only a new cell keeps.
    int start[kCieChunk + 1], m = 0;
    int32_t last = INT32_MIN;
    for (int i = 0; i < kCieChunk; ++i) {
        cells[m] = cell[i];
        start[m] = i;
        m += cell[i] != last;
        last = cell[i];
    }
    start[m] = kCieChunk;
    for (int i = 0; i < m; ++i)
        lengths[i] = uint32_t(start[i + 1] - start[i]);
    return m;
}

// GCC 12's AVX-512 intrinsics start from a register left undefined on
// purpose, which its own warnings take for an uninitialised value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

// The light of sixteen values at their places (the conversion rounds ties
// to even, as lightPlace() does): the table reaches every place a chunk's
// codes make, its ends hold black's and white's light, so no clamping
// (`light` points at black's).
__attribute__((target("avx512f"), always_inline)) inline __m512 lightOf(__m512 v, const float *light)
{
    return _mm512_i32gather_ps(_mm512_cvtps_epi32(v), light, 4);
}

// k[0] r + k[1] g + k[2] b, in cellsOf's order.
__attribute__((target("avx512f"), always_inline)) inline __m512 weighted(const __m512 *k, __m512 r, __m512 g,
                                                                         __m512 b)
{
    return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(k[0], r), _mm512_mul_ps(k[1], g)), _mm512_mul_ps(k[2], b));
}

// Sixteen places' codes: luma, and chroma as sums of two codes.
struct Codes16 {
    __m512i y, cb, cr;
};

// Places [q, q + 16) of a chunk.
__attribute__((target("avx512f"), always_inline)) inline Codes16 chunkCodes(const CieChunk &c, int q)
{
    return {_mm512_loadu_si512(c.y + q), _mm512_loadu_si512(c.cb + q), _mm512_loadu_si512(c.cr + q)};
}

// Sixteen chroma samples' codes.
__attribute__((target("avx512f"), always_inline)) inline __m512i chromaCodes(const uint16_t *at)
{
    return _mm512_and_si512(_mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at))),
                            _mm512_set1_epi32(1023));
}

// Places [q, q + 16) of a chunk of whole pairs, straight from their
// samples as cieChunkOf() reads them.
__attribute__((target("avx512f"), always_inline)) inline Codes16 pairCodes(const uint16_t *y, const uint16_t *cb,
                                                                           const uint16_t *cr, int q)
{
    const int first = q % kCiePairs;
    const __m512i code = _mm512_set1_epi32(1023);
    // Sixteen pairs' luma: the even pixel's in the low half of each word.
    const __m512i luma = _mm512_loadu_si512(y + 2 * first);
    const __m512i u = chromaCodes(cb + first), v = chromaCodes(cr + first);
    if (q < kCiePairs)
        return {_mm512_and_si512(luma, code), _mm512_add_epi32(u, u), _mm512_add_epi32(v, v)};
    return {_mm512_and_si512(_mm512_srli_epi32(luma, 16), code), _mm512_add_epi32(u, chromaCodes(cb + first + 1)),
            _mm512_add_epi32(v, chromaCodes(cr + first + 1))};
}

} // namespace

__attribute__((target("avx512f,avx512dq,popcnt"))) int CieCells::runsAvx512(const CieChunk *c, const uint16_t *y,
                                                                          const uint16_t *cb, const uint16_t *cr,
                                                                          int32_t *cells, uint32_t *lengths) const
{
    const __m512 luma = _mm512_set1_ps(m_rgb.luma), rCr = _mm512_set1_ps(m_rgb.rCr), gCb = _mm512_set1_ps(m_rgb.gCb),
                 gCr = _mm512_set1_ps(m_rgb.gCr), bCb = _mm512_set1_ps(m_rgb.bCb);
    __m512 k[9];
    for (int i = 0; i < 9; ++i)
        k[i] = _mm512_set1_ps(m_rows[i]);
    const __m512 grid = _mm512_set1_ps(float(kCieGrid));
    const __m512i black = _mm512_set1_epi32(kBlack), neutral = _mm512_set1_epi32(kNeutral);
    const __m512i place = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const float *light = m_light.data() + m_blackAt;
    int m = 0;
    for (int q = 0; q < kCieChunk; q += 16) {
        const Codes16 codes = c ? chunkCodes(*c, q) : pairCodes(y, cb, cr, q);
        const __m512 fl = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(codes.y, black)), luma);
        const __m512 fu = _mm512_cvtepi32_ps(_mm512_sub_epi32(codes.cb, neutral)),
                     fv = _mm512_cvtepi32_ps(_mm512_sub_epi32(codes.cr, neutral));
        const __m512 R = _mm512_add_ps(fl, _mm512_mul_ps(fv, rCr)),
                     G = _mm512_add_ps(_mm512_add_ps(fl, _mm512_mul_ps(fu, gCb)), _mm512_mul_ps(fv, gCr)),
                     B = _mm512_add_ps(fl, _mm512_mul_ps(fu, bCb));
        const __m512 r = lightOf(R, light), g = lightOf(G, light), b = lightOf(B, light);
        const __m512 X = weighted(k, r, g, b), Y = weighted(k + 3, r, g, b), sum = weighted(k + 6, r, g, b);
        const __m512 inv = _mm512_div_ps(_mm512_set1_ps(1.0f), sum);
        const __m512 fx = _mm512_mul_ps(X, inv), fy = _mm512_sub_ps(grid, _mm512_mul_ps(Y, inv));
        // cellsOf()'s range test on the truncated values: a value inside
        // (-1, grid) truncates to [0, grid), one outside (NaN and infinities
        // included) to a negative number or one of at least the grid.
        const __m512i gx = _mm512_cvttps_epi32(fx), gy = _mm512_cvttps_epi32(fy);
        const __mmask16 inside =
            _mm512_mask_cmplt_epu32_mask(_mm512_cmp_ps_mask(sum, _mm512_set1_ps(1e-9f), _CMP_GT_OQ),
                                         _mm512_or_si512(gx, gy), _mm512_set1_epi32(kCieGrid));
        const __m512i cell =
            _mm512_mask_add_epi32(_mm512_set1_epi32(-1), inside, _mm512_slli_epi32(gy, kCieGridBits), gx);
        // The runs of the sixteen: a place starts one where its cell is
        // not the one before's; each lasts to the next start (past the last
        // one, to the sixteenth place).
        const __mmask16 starts = _mm512_cmpneq_epi32_mask(cell, _mm512_alignr_epi32(cell, cell, 15)) | 1;
        const int n = __builtin_popcount(starts);
        const __m512i sixteen = _mm512_set1_epi32(16), first = _mm512_mask_compress_epi32(sixteen, starts, place);
        const __m512i runCells = _mm512_maskz_compress_epi32(starts, cell),
                      length = _mm512_sub_epi32(_mm512_alignr_epi32(sixteen, first, 1), first);
        // Whole stores where the runs still to come overwrite what lies
        // past these (no store the next read waits on), the last masked.
        if (q + 16 < kCieChunk) {
            _mm512_storeu_si512(cells + m, runCells);
            _mm512_storeu_si512(lengths + m, length);
        } else {
            const __mmask16 kept = __mmask16((1u << n) - 1);
            _mm512_mask_storeu_epi32(cells + m, kept, runCells);
            _mm512_mask_storeu_epi32(lengths + m, kept, length);
        }
        m += n;
    }
    return m;
}

namespace {

__attribute__((target("avx512f"))) int handOverAvx512(uint32_t *counters, uint32_t first, uint32_t end,
                                                      uint32_t *places, uint32_t *counts)
{
    const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int n = 0;
    for (uint32_t at = first; at < end; at += 16) {
        const __mmask16 here = end - at >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (end - at)) - 1);
        const __m512i count = _mm512_maskz_loadu_epi32(here, counters + at);
        const __mmask16 lit = _mm512_test_epi32_mask(count, count);
        if (!lit)
            continue;
        // Compressed in registers and stored whole (the slack takes what
        // lies past them): a compressing store is far slower.
        const __m512i place = _mm512_add_epi32(_mm512_set1_epi32(int(at)), step);
        _mm512_storeu_si512(places + n, _mm512_maskz_compress_epi32(lit, place));
        _mm512_storeu_si512(counts + n, _mm512_maskz_compress_epi32(lit, count));
        _mm512_mask_storeu_epi32(counters + at, here, _mm512_setzero_si512());
        n += __builtin_popcount(lit);
    }
    return n;
}

} // namespace
#pragma GCC diagnostic pop

int CieCells::handOver(uint32_t *counters, uint32_t first, uint32_t end, uint32_t *places, uint32_t *counts, Way way)
{
    static const bool avx512 = hasAvx512();
    if (avx512 && way == Way::Fastest)
        return handOverAvx512(counters, first, end, places, counts);
    int n = 0;
    for (uint32_t at = first; at < end; ++at)
        if (counters[at]) {
            places[n] = at;
            counts[n++] = counters[at];
            counters[at] = 0;
        }
    return n;
}

} // namespace felmar
