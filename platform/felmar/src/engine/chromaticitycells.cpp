#include "engine/chromaticitycells.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace felmar {

namespace {

// Where the processor has them, a chunk's cells are found sixteen pixels at
// a time, their light read with gathers and their runs told apart with
// compresses: the diagram then counts every pixel of a frame in the time a
// vectorscope counts its chroma samples. Both ways do the same arithmetic
// in the same order, so they find the same cells.
bool hasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("popcnt");
}

// A luma code's black, and the chroma sum of no colour.
constexpr int32_t kBlack = 64, kNeutral = 1024;
constexpr float kCellsX = kCieGrid / float(kCieXRange), kCellsY = float(1 / kCieYRange);

// k[0] r + k[1] g + k[2] b, in cellOf's order.
__attribute__((target("avx512f"), always_inline)) inline __m512 weighted(const __m512 *k, __m512 r, __m512 g,
                                                                         __m512 b)
{
    return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(k[0], r), _mm512_mul_ps(k[1], g)), _mm512_mul_ps(k[2], b));
}

} // namespace

CieCells::CieCells(Matrix m, int32_t transfer) : m_matrix(m), m_transfer(transfer)
{
    const LumaWeights w = weightsOf(m);
    const double chroma = 4096.0 / 896 / 2; // per step of a sum of two codes
    m_rgb = {float(4096.0 / 876),
             float(2 * (1 - w.kr) * chroma),
             float(-w.kb * 2 * (1 - w.kb) / w.kg * chroma),
             float(-w.kr * 2 * (1 - w.kr) / w.kg * chroma),
             float(2 * (1 - w.kb) * chroma)};
    for (int i = 0; i < 3; ++i) {
        double unit[3] = {0, 0, 0}, xyz[3];
        unit[i] = 1;
        linearToXyz(m, unit, xyz);
        for (int j = 0; j < 3; ++j)
            m_xyz[3 * j + i] = float(xyz[j]);
    }
    // Each part is linear in its code: a channel lies between the sums of
    // its parts at the codes' ends (luma codes 0 .. 1023, chroma sums
    // 0 .. 2046), and a value rounds to at most one step past them.
    double low = 0, high = 0;
    const std::initializer_list<float> channels[3] = {{m_rgb.rCr}, {m_rgb.gCb, m_rgb.gCr}, {m_rgb.bCb}};
    for (const auto &parts : channels) {
        double lo = -kBlack * double(m_rgb.luma), hi = (1023 - kBlack) * double(m_rgb.luma);
        for (const double p : parts) {
            lo += std::min(-kNeutral * p, (2046 - kNeutral) * p);
            hi += std::max(-kNeutral * p, (2046 - kNeutral) * p);
        }
        low = std::min(low, lo);
        high = std::max(high, hi);
    }
    const int32_t first = int32_t(std::floor(low)) - 2, last = int32_t(std::ceil(high)) + 2;
    m_table.resize(size_t(last - first + 1));
    for (int32_t v = first; v <= last; ++v)
        m_table[size_t(v - first)] = float(toLinear(transfer, v / 4096.0));
    m_light = m_table.data() - first;
    m_avx512 = hasAvx512();
}

int32_t CieCells::cellOf(int32_t y, int32_t cb2, int32_t cr2) const
{
    const float fy = float(y - kBlack) * m_rgb.luma, fu = float(cb2 - kNeutral), fv = float(cr2 - kNeutral);
    const float R = fy + fv * m_rgb.rCr, G = (fy + fu * m_rgb.gCb) + fv * m_rgb.gCr, B = fy + fu * m_rgb.bCb;
    const float r = m_light[int32_t(std::nearbyint(R))], g = m_light[int32_t(std::nearbyint(G))],
                b = m_light[int32_t(std::nearbyint(B))];
    const float *k = m_xyz;
    const float X = (k[0] * r + k[1] * g) + k[2] * b, Y = (k[3] * r + k[4] * g) + k[5] * b,
                Z = (k[6] * r + k[7] * g) + k[8] * b, sum = (X + Y) + Z;
    const float inv = 1.0f / sum;
    const float fx = (X * inv) * kCellsX, fyy = (1.0f - (Y * inv) * kCellsY) * float(kCieGrid);
    // Black gives infinities or NaN here: checked before any conversion.
    if (!(sum > 1e-9f) || !(fx > -1.0f) || !(fx < float(kCieGrid)) || !(fyy > -1.0f) || !(fyy < float(kCieGrid)))
        return -1;
    return int32_t(fyy) * kCieGrid + int32_t(fx);
}

int CieCells::runs(const CieChunk &c, int32_t *cells, uint32_t *lengths) const
{
    return m_avx512 ? runsAvx512(c, cells, lengths) : runsPlain(c, cells, lengths);
}

int CieCells::runsPlain(const CieChunk &c, int32_t *cells, uint32_t *lengths) const
{
    int m = 0;
    for (int i = 0; i < kCieChunk; ++i) {
        const int32_t cell = cellOf(c.y[i], c.cb[i], c.cr[i]);
        if (m && cells[m - 1] == cell) {
            ++lengths[m - 1];
            continue;
        }
        cells[m] = cell;
        lengths[m++] = 1;
    }
    return m;
}

// GCC 12's AVX-512 conversions and gathers start from a register left
// undefined on purpose, which its own warning takes for an uninitialised
// value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
__attribute__((target("avx512f,avx512dq,popcnt"))) int CieCells::runsAvx512(const CieChunk &c, int32_t *cells,
                                                                          uint32_t *lengths) const
{
    const __m512 luma = _mm512_set1_ps(m_rgb.luma), rCr = _mm512_set1_ps(m_rgb.rCr), gCb = _mm512_set1_ps(m_rgb.gCb),
                 gCr = _mm512_set1_ps(m_rgb.gCr), bCb = _mm512_set1_ps(m_rgb.bCb);
    __m512 k[9];
    for (int i = 0; i < 9; ++i)
        k[i] = _mm512_set1_ps(m_xyz[i]);
    const __m512 one = _mm512_set1_ps(1.0f), grid = _mm512_set1_ps(float(kCieGrid));
    const __m512i black = _mm512_set1_epi32(kBlack), neutral = _mm512_set1_epi32(kNeutral);
    const __m512i place = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int m = 0;
    for (int q = 0; q < kCieChunk; q += 16) {
        const __m512 fy = _mm512_mul_ps(
            _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_loadu_si512(c.y + q), black)), luma);
        const __m512 fu = _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_loadu_si512(c.cb + q), neutral)),
                     fv = _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_loadu_si512(c.cr + q), neutral));
        const __m512 R = _mm512_add_ps(fy, _mm512_mul_ps(fv, rCr)),
                     G = _mm512_add_ps(_mm512_add_ps(fy, _mm512_mul_ps(fu, gCb)), _mm512_mul_ps(fv, gCr)),
                     B = _mm512_add_ps(fy, _mm512_mul_ps(fu, bCb));
        const __m512 r = _mm512_i32gather_ps(_mm512_cvtps_epi32(R), m_light, 4),
                     g = _mm512_i32gather_ps(_mm512_cvtps_epi32(G), m_light, 4),
                     b = _mm512_i32gather_ps(_mm512_cvtps_epi32(B), m_light, 4);
        const __m512 X = weighted(k, r, g, b), Y = weighted(k + 3, r, g, b), Z = weighted(k + 6, r, g, b), sum = _mm512_add_ps(_mm512_add_ps(X, Y), Z);
        const __m512 inv = _mm512_div_ps(one, sum);
        const __m512 fx = _mm512_mul_ps(_mm512_mul_ps(X, inv), _mm512_set1_ps(kCellsX));
        const __m512 fyy =
            _mm512_mul_ps(_mm512_sub_ps(one, _mm512_mul_ps(_mm512_mul_ps(Y, inv), _mm512_set1_ps(kCellsY))), grid);
        const __mmask16 inside = _mm512_cmp_ps_mask(sum, _mm512_set1_ps(1e-9f), _CMP_GT_OQ) &
                                 _mm512_cmp_ps_mask(fx, _mm512_set1_ps(-1.0f), _CMP_GT_OQ) &
                                 _mm512_cmp_ps_mask(fx, grid, _CMP_LT_OQ) &
                                 _mm512_cmp_ps_mask(fyy, _mm512_set1_ps(-1.0f), _CMP_GT_OQ) &
                                 _mm512_cmp_ps_mask(fyy, grid, _CMP_LT_OQ);
        const __m512i cell = _mm512_mask_add_epi32(
            _mm512_set1_epi32(-1), inside,
            _mm512_mullo_epi32(_mm512_cvttps_epi32(fyy), _mm512_set1_epi32(kCieGrid)), _mm512_cvttps_epi32(fx));
        // The runs of the sixteen: a place starts one where its cell is
        // not the one before's, ends one where it is not the one after's.
        const __mmask16 starts = _mm512_cmpneq_epi32_mask(cell, _mm512_alignr_epi32(cell, cell, 15)) | 1,
                        ends = _mm512_cmpneq_epi32_mask(cell, _mm512_alignr_epi32(cell, cell, 1)) | 0x8000;
        const int n = __builtin_popcount(starts);
        const __mmask16 kept = __mmask16((1u << n) - 1);
        const __m512i length = _mm512_sub_epi32(_mm512_maskz_compress_epi32(ends, place),
                                                _mm512_maskz_compress_epi32(starts, place));
        _mm512_mask_storeu_epi32(cells + m, kept, _mm512_maskz_compress_epi32(starts, cell));
        _mm512_mask_storeu_epi32(lengths + m, kept, _mm512_add_epi32(length, _mm512_set1_epi32(1)));
        m += n;
    }
    return m;
}
#pragma GCC diagnostic pop

} // namespace felmar
