// The per-code tables and small helpers the video scope kernels share:
// codes clamped to 10 bits, R'G'B' from Y'CbCr codes by table look-up, the
// binomial low-pass of a row.
#pragma once

#include "video/colour.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace felmar {

inline int clampCode(int32_t v)
{
    return std::clamp(v, 0, 1023);
}

// R'G'B' of a pixel in 1/4096 of full scale.
struct RgbReader {
    RgbTables t;
    explicit RgbReader(Matrix m) { t.build(m); }
    inline void read(int y, int cb, int cr, int32_t *r, int32_t *g, int32_t *b) const
    {
        const int32_t yy = t.y[y];
        *r = yy + t.rCr[cr];
        *g = yy + t.gCb[cb] + t.gCr[cr];
        *b = yy + t.bCb[cb];
    }
};

inline int rgbCode(int32_t v)
{
    return clampCode(64 + (v * 876 + 2048) / 4096);
}

// rgbCode() of every R'G'B' value a matrix's RgbReader gives, looked up:
// one load in place of the scaling, rounding and clamp per component.
struct RgbCodes {
    int32_t first = 0;
    std::vector<uint16_t> codes;
    explicit RgbCodes(Matrix m)
    {
        RgbTables t;
        t.build(m);
        auto span = [](const int32_t *a) { return std::minmax_element(a, a + 1024); };
        const auto y = span(t.y), r = span(t.rCr), b = span(t.bCb), gb = span(t.gCb), gr = span(t.gCr);
        first = *y.first + std::min({*r.first, *b.first, *gb.first + *gr.first});
        const int32_t last = *y.second + std::max({*r.second, *b.second, *gb.second + *gr.second});
        codes.resize(size_t(last - first + 1));
        for (int32_t v = first; v <= last; ++v)
            codes[size_t(v - first)] = uint16_t(rgbCode(v));
    }
    inline int operator()(int32_t v) const { return codes[size_t(v - first)]; }
};

// R'G'B' as studio-range codes in 1/16 code, from per-code tables: the
// chroma parts are looked up once per pixel pair.
struct CodeTables {
    int32_t rCr[1024], gCb[1024], gCr[1024], bCb[1024];
    explicit CodeTables(Matrix m)
    {
        const LumaWeights w = weightsOf(m);
        for (int c = 0; c < 1024; ++c) {
            const double p = (c - 512) * 876.0 * 16 / 896;
            rCr[c] = int32_t(std::lround(2 * (1 - w.kr) * p));
            bCb[c] = int32_t(std::lround(2 * (1 - w.kb) * p));
            gCb[c] = int32_t(std::lround(-w.kb * 2 * (1 - w.kb) / w.kg * p));
            gCr[c] = int32_t(std::lround(-w.kr * 2 * (1 - w.kr) / w.kg * p));
        }
    }
};

// 8-bit R'G'B' (black 0, white 255) in 1/256 steps, per code.
struct Rgb8Tables {
    int32_t y[1024], rCr[1024], gCb[1024], gCr[1024], bCb[1024];
    explicit Rgb8Tables(Matrix m)
    {
        RgbTables t;
        t.build(m);
        for (int c = 0; c < 1024; ++c) {
            y[c] = t.y[c] * 255 / 16;
            rCr[c] = t.rCr[c] * 255 / 16;
            gCb[c] = t.gCb[c] * 255 / 16;
            gCr[c] = t.gCr[c] * 255 / 16;
            bCb[c] = t.bCb[c] * 255 / 16;
        }
    }
    static inline uint32_t clamp8(int32_t v) { return uint32_t(std::clamp((v + 128) >> 8, 0, 255)); }
};

// The per-code tables of a matrix, made once.
template <typename Tables> const Tables &tablesOf(Matrix m)
{
    static const Tables tables[3] = {Tables(Matrix::Bt601), Tables(Matrix::Bt709), Tables(Matrix::Bt2020)};
    return tables[std::clamp(int(m), 0, 2)];
}

inline uint32_t bgra(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Source columns [first, last) whose output column lies in [a, b).
inline void columnRange(int a, int b, int srcWidth, int outWidth, int *first, int *last)
{
    *first = int((int64_t(a) * srcWidth + outWidth - 1) / outWidth);
    *last = int((int64_t(b) * srcWidth + outWidth - 1) / outWidth);
}

// A binomial low-pass ([1 2 1] / 4 for radius 1, [1 4 6 4 1] / 16 for
// radius 2) of samples [a, b) of a row `width` long into `out`, indexed
// like the row; edges repeat the outermost sample.
template <int Radius> void binomialRow(const uint16_t *row, int width, int a, int b, uint16_t *out)
{
    static_assert(Radius == 1 || Radius == 2);
    auto filter = [&](int x, auto at) {
        if constexpr (Radius == 1)
            return uint16_t((at(x - 1) + 2 * at(x) + at(x + 1) + 2) >> 2);
        else
            return uint16_t((at(x - 2) + 4 * at(x - 1) + 6 * at(x) + 4 * at(x + 1) + at(x + 2) + 8) >> 4);
    };
    auto clamped = [&](int i) { return int(row[std::clamp(i, 0, width - 1)] & 1023); };
    auto inside = [&](int i) { return int(row[i] & 1023); };
    a = std::max(a, 0);
    b = std::min(b, width);
    if (a >= b)
        return;
    const int inA = std::clamp(Radius, a, b), inB = std::clamp(width - Radius, inA, b);
    for (int x = a; x < inA; ++x)
        out[x] = filter(x, clamped);
    // Inside the row no tap needs the edge rule: a plain loop the compiler vectorises.
    for (int x = inA; x < inB; ++x)
        out[x] = filter(x, inside);
    for (int x = inB; x < b; ++x)
        out[x] = filter(x, clamped);
}

} // namespace felmar
