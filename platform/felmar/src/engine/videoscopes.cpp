#include "scopes.h"

#include "engine/monitormodes.h"

#include <algorithm>
#include <cmath>

namespace felmar {

ScopeSource ScopeSource::whole(const Frame &f)
{
    ScopeSource s;
    s.frame = &f;
    s.right = f.width;
    s.bottom = f.height;
    s.matrix = matrixOf(kSpaceAuto, f.height);
    return s;
}

void ScopeScratch::begin(unsigned workers, size_t cells)
{
    m_cells = cells;
    m_counters.resize(workers);
    m_used.assign(workers, 0);
}

uint32_t *ScopeScratch::counters(unsigned worker)
{
    std::vector<uint32_t> &c = m_counters[worker];
    if (!m_used[worker]) {
        m_used[worker] = 1;
        c.assign(m_cells, 0);
    }
    return c.data();
}

std::vector<const uint32_t *> ScopeScratch::counted() const
{
    std::vector<const uint32_t *> out;
    for (size_t w = 0; w < m_used.size(); ++w)
        if (m_used[w])
            out.push_back(m_counters[w].data());
    return out;
}

namespace {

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

uint32_t bgra(int r, int g, int b)
{
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Intensity of a density count: a cell that holds its share of an evenly
// spread column reaches a quarter of full scale at 50 % intensity; every
// lit cell shows.
struct Gain {
    double g;
    Gain(double samplesPerColumn, int intensity)
        : g(65535.0 * 0.25 * 64 / std::max(1.0, samplesPerColumn) * std::max(1, intensity) / 50.0) {}
    uint16_t operator()(uint32_t count) const
    {
        if (!count)
            return 0;
        return uint16_t(std::clamp(count * g, 1.0, 65535.0));
    }
};

// Source columns [first, last) whose output column lies in [a, b).
void columnRange(int a, int b, int srcWidth, int outWidth, int *first, int *last)
{
    *first = int((int64_t(a) * srcWidth + outWidth - 1) / outWidth);
    *last = int((int64_t(b) * srcWidth + outWidth - 1) / outWidth);
}

} // namespace

void pictureRow(const ScopeSource &src, int r, uint32_t *o)
{
    const Frame &f = *src.frame;
    const Rgb8Tables &t = tablesOf<Rgb8Tables>(src.matrix);
    const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
    for (int c = 0; c < f.chromaWidth(); ++c) {
        const int u = cb[c] & 1023, v = cr[c] & 1023;
        const int32_t rc = t.rCr[v], gc = t.gCb[u] + t.gCr[v], bc = t.bCb[u];
        for (int k = 0; k < 2; ++k) {
            const int32_t yy = t.y[y[2 * c + k] & 1023];
            o[2 * c + k] = 0xFF000000u | Rgb8Tables::clamp8(yy + rc) << 16 | Rgb8Tables::clamp8(yy + gc) << 8 |
                           Rgb8Tables::clamp8(yy + bc);
        }
    }
}

void drawPicture(const ScopeSource &src, ThreadPool &pool, Plane *out)
{
    const Frame &f = *src.frame;
    if (out->width != f.width || out->height != f.height || out->r16)
        out->resize(f.width, f.height, false);
    if (src.monitor && drawMonitorPicture(src, *src.monitor, pool, out))
        return;
    pool.run(f.height, [&](unsigned, int r0, int r1) {
        for (int r = r0; r < r1; ++r)
            pictureRow(src, r, out->bgraData() + size_t(r) * f.width);
    });
}

namespace {

// The counters of one strip of output columns per thread: small enough to
// stay in the first-level cache while the strip's samples are counted.
constexpr size_t kStripBytes = 48 * 1024;
// A code plus an R'G'B' component's chroma part stays this far inside
// 0..1023 for every matrix, so the level map takes it unclamped.
constexpr int kLevelMargin = 1024;

uint32_t *stripCounters(size_t cells)
{
    static thread_local std::vector<uint32_t> counters;
    counters.assign(cells, 0);
    return counters.data();
}

// One strip being counted: planes of `cells` counters, `width` per level
// row; level[code] is the offset of the code's row (codes
// below 0 and above 1023 are those ends) and column[x] the output column of
// source column x.
struct Strip {
    uint32_t *counters;
    size_t cells;
    int first, last; // source columns
    int left;        // output column of the strip's counter column 0
    const int *level;
    const int *column;

    inline void add(int plane, int code, int x) const
    {
        ++counters[size_t(plane) * cells + size_t(level[code] + column[x] - left)];
    }
};

// Column x level density of one or more planes of one size, from `sw`
// source columns. countRow(r, strip) adds frame row r's samples of the
// strip's source columns. The output columns go in strips whose counters
// stay in the cache, and the pool shares out the strips.
template <typename CountRow>
void density(const ScopeSource &src, ThreadPool &pool, int sw, int planes, Plane *const *out,
             const CountRow &countRow)
{
    const int ow = out[0]->width, oh = out[0]->height;
    const Gain gain(double(src.bottom - src.top) * sw / ow, src.intensity);
    const int width = std::clamp(int(kStripBytes / (sizeof(uint32_t) * size_t(planes) * size_t(oh))), 1, ow);
    std::vector<int> level(1024 + 2 * kLevelMargin);
    for (int i = 0; i < int(level.size()); ++i)
        level[size_t(i)] = (1023 - clampCode(i - kLevelMargin)) * oh / 1024 * width;
    std::vector<int> column(size_t(sw) + 1);
    for (int x = 0; x <= sw; ++x)
        column[size_t(x)] = int(int64_t(x) * ow / sw);
    const int strips = (ow + width - 1) / width;
    pool.run(strips, unsigned(strips), [&](unsigned, int s0, int s1) {
        for (int s = s0; s < s1; ++s) {
            const int a = s * width, b = std::min(ow, a + width);
            Strip strip;
            strip.cells = size_t(width) * oh;
            strip.counters = stripCounters(strip.cells * size_t(planes));
            columnRange(a, b, sw, ow, &strip.first, &strip.last);
            strip.left = a;
            strip.level = level.data() + kLevelMargin;
            strip.column = column.data();
            for (int r = src.top; r < src.bottom; ++r)
                countRow(r, strip);
            for (int p = 0; p < planes; ++p) {
                uint16_t *dst = out[p]->r16Data();
                const uint32_t *c = strip.counters + size_t(p) * strip.cells;
                for (int r = 0; r < oh; ++r)
                    for (int x = a; x < b; ++x)
                        dst[size_t(r) * ow + x] = gain(c[size_t(r) * width + (x - a)]);
            }
        }
    });
}

// Calls fn(px, u, v) for the pixels [begin, end) of a row with the chroma
// codes each shares with its pair, looking these up once per pair.
template <typename Fn>
inline void forPixels(const uint16_t *cb, const uint16_t *cr, int begin, int end, const Fn &fn)
{
    int px = begin;
    while (px < end) {
        const int u = cb[px / 2] & 1023, v = cr[px / 2] & 1023;
        fn(px++, u, v);
        if (px < end && (px & 1))
            fn(px++, u, v);
    }
}

// One component on its own sample grid (Y at full, Cb/Cr at half width).
void waveformOf(const ScopeSource &src, ThreadPool &pool, Component c, Plane *out)
{
    const Frame &f = *src.frame;
    const bool chroma = c == Component::Cb || c == Component::Cr;
    const int x0 = chroma ? src.left / 2 : src.left, x1 = chroma ? (src.right + 1) / 2 : src.right;
    density(src, pool, std::max(1, x1 - x0), 1, &out, [&](int r, const Strip &strip) {
        const uint16_t *s = (c == Component::Y ? f.row(r) : c == Component::Cb ? f.cbRow(r) : f.crRow(r)) + x0;
        for (int x = strip.first; x < strip.last; ++x)
            strip.add(0, s[x] & 1023, x);
    });
}

// R, G and B (planes 0, 1, 2), or only component `only` into plane 0.
void rgbWaveforms(const ScopeSource &src, ThreadPool &pool, int only, Plane *const *out)
{
    const Frame &f = *src.frame;
    const CodeTables &t = tablesOf<CodeTables>(src.matrix);
    density(src, pool, std::max(1, src.right - src.left), only < 0 ? 3 : 1, out, [&](int r, const Strip &strip) {
        const uint16_t *y = f.row(r);
        forPixels(f.cbRow(r), f.crRow(r), src.left + strip.first, src.left + strip.last, [&](int px, int u, int v) {
            const int yy = y[px] & 1023, x = px - src.left;
            const int rs = (t.rCr[v] + 8) >> 4, gs = (t.gCb[u] + t.gCr[v] + 8) >> 4, bs = (t.bCb[u] + 8) >> 4;
            if (only < 0) {
                strip.add(0, yy + rs, x);
                strip.add(1, yy + gs, x);
                strip.add(2, yy + bs, x);
            } else {
                strip.add(0, yy + (only == 0 ? rs : only == 1 ? gs : bs), x);
            }
        });
    });
}

} // namespace

void drawWaveform(const ScopeSource &src, ThreadPool &pool, Component c, Plane *out)
{
    if (c == Component::Y || c == Component::Cb || c == Component::Cr)
        waveformOf(src, pool, c, out);
    else
        rgbWaveforms(src, pool, int(c) - int(Component::R), &out);
}

void drawRgbWaveforms(const ScopeSource &src, ThreadPool &pool, Plane *out[3])
{
    rgbWaveforms(src, pool, -1, out);
}

void drawOverlayWaveform(const ScopeSource &src, ThreadPool &pool, const Component *c, int count, Plane *out)
{
    Plane part;
    part.resize(out->width, out->height, true);
    std::fill(out->data.begin(), out->data.end(), 0);
    for (int i = 0; i < count; ++i) {
        drawWaveform(src, pool, c[i], &part);
        uint16_t *d = out->r16Data();
        const uint16_t *s = part.r16Data();
        for (size_t k = 0; k < size_t(out->width) * out->height; ++k)
            d[k] = uint16_t(std::min(65535, d[k] + s[k]));
    }
}

void vectorPosition(double cb, double cr, int size, double *x, double *y)
{
    *x = cb * size / 1024.0;
    *y = (1023.0 - cr) * size / 1024.0;
}

void drawVector(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out)
{
    const Frame &f = *src.frame;
    const int size = out->width;
    const size_t cells = size_t(size) * size;
    scratch.begin(pool.size(), cells);
    int posOf[1024];
    for (int code = 0; code < 1024; ++code)
        posOf[code] = std::min(size - 1, code * size / 1024);
    const int x0 = src.left / 2, x1 = (src.right + 1) / 2;
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int x = x0; x < x1; ++x)
                ++acc[size_t(size - 1 - posOf[clampCode(cr[x])]) * size + posOf[clampCode(cb[x])]];
        }
    });
    const Gain gain(double(src.bottom - src.top) * (x1 - x0) / (size / 8.0), src.intensity);
    uint16_t *dst = out->r16Data();
    const std::vector<const uint32_t *> counted = scratch.counted();
    pool.run(int(cells), [&](unsigned, int a, int b) {
        for (int i = a; i < b; ++i) {
            uint32_t sum = 0;
            for (const uint32_t *c : counted)
                sum += c[i];
            dst[i] = gain(sum);
        }
    });
}

void histogramCounts(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, int mode,
                     HistogramCounts *counts)
{
    const Frame &f = *src.frame;
    scratch.begin(pool.size(), 3 * 1024);
    const RgbReader &rd = tablesOf<RgbReader>(src.matrix);
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            if (mode == 0) {
                for (int x = src.left; x < src.right; ++x)
                    ++acc[clampCode(y[x])];
                for (int x = src.left / 2; x < (src.right + 1) / 2; ++x) {
                    ++acc[1024 + clampCode(cb[x])];
                    ++acc[2048 + clampCode(cr[x])];
                }
                continue;
            }
            for (int x = src.left; x < src.right; ++x) {
                int32_t R, G, B;
                rd.read(clampCode(y[x]), clampCode(cb[x / 2]), clampCode(cr[x / 2]), &R, &G, &B);
                int c0 = rgbCode(R), c1 = rgbCode(G), c2 = rgbCode(B);
                if (mode == 2) {
                    // Hue, saturation and value of the R'G'B' codes.
                    const int mx = std::max({c0, c1, c2}), mn = std::min({c0, c1, c2}), d = mx - mn;
                    int h = 0;
                    if (d > 0) {
                        double hh = mx == c0 ? double(c1 - c2) / d : mx == c1 ? 2.0 + double(c2 - c0) / d
                                                                              : 4.0 + double(c0 - c1) / d;
                        if (hh < 0)
                            hh += 6;
                        h = int(hh / 6 * 1023);
                    }
                    c0 = h;
                    c1 = mx > 0 ? d * 1023 / mx : 0;
                    c2 = mx;
                }
                ++acc[c0];
                ++acc[1024 + c1];
                ++acc[2048 + c2];
            }
        }
    });
    const std::vector<const uint32_t *> counted = scratch.counted();
    for (int c = 0; c < 3; ++c)
        for (int code = 0; code < 1024; ++code) {
            uint32_t sum = 0;
            for (const uint32_t *part : counted)
                sum += part[size_t(c) * 1024 + code];
            (*counts)[c][code] = sum;
        }
}

void drawHistogram(const HistogramCounts &counts, int bands, int bandW, int bandH, int mode, Plane *out)
{
    // Every pixel is written below.
    if (out->width != bandW || out->height != bandH * bands || out->r16)
        out->resize(bandW, bandH * bands, false);
    static const uint32_t kColours[3][3] = {{0xE0E0E0, 0x4060FF, 0xFF4040},  // Y Cb Cr
                                            {0xFF4040, 0x40FF40, 0x4060FF},  // R G B
                                            {0xFFC040, 0x40FFC0, 0xE0E0E0}}; // H S V
    std::vector<int> top(static_cast<size_t>(bandW));
    for (int band = 0; band < bands; ++band) {
        // A column adds the counts of the codes it covers.
        std::vector<uint64_t> column(size_t(bandW), 0);
        uint64_t peak = 1;
        for (int x = 0; x < bandW; ++x) {
            for (int code = x * 1024 / bandW; code < (x + 1) * 1024 / bandW; ++code)
                column[size_t(x)] += counts[size_t(band)][size_t(code)];
            peak = std::max(peak, column[size_t(x)]);
        }
        for (int x = 0; x < bandW; ++x)
            top[size_t(x)] = bandH - int((column[size_t(x)] * uint64_t(bandH) + peak - 1) / peak);
        const uint32_t colour = 0xFF000000u | kColours[std::clamp(mode, 0, 2)][band];
        for (int r = 0; r < bandH; ++r) {
            uint32_t *row = out->bgraData() + size_t(band * bandH + r) * bandW;
            for (int x = 0; x < bandW; ++x)
                row[x] = r >= top[size_t(x)] ? colour : 0;
        }
    }
}

void drawChromaticity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out)
{
    const Frame &f = *src.frame;
    // Every pixel is written below.
    if (out->width != kCieSize || out->height != kCieSize || out->r16)
        out->resize(kCieSize, kCieSize, false);
    constexpr int kGrid = kCieSize / 2, kChunk = 64;
    scratch.begin(pool.size(), size_t(kGrid) * kGrid);
    // Linear light of a R'G'B' value in 1/4096 steps over -0.5 .. 1.5.
    static thread_local std::vector<float> linear;
    static thread_local int32_t linearTransfer = -1;
    if (linearTransfer != src.transfer || linear.empty()) {
        linear.resize(8192);
        for (int i = 0; i < 8192; ++i)
            linear[size_t(i)] = float(toLinear(src.transfer, (i - 2048) / 4096.0));
        linearTransfer = src.transfer;
    }
    float k[9];
    for (int i = 0; i < 3; ++i) {
        double unit[3] = {0, 0, 0}, xyz[3];
        unit[i] = 1;
        linearToXyz(src.matrix, unit, xyz);
        for (int j = 0; j < 3; ++j)
            k[3 * j + i] = float(xyz[j]);
    }
    const RgbReader &rd = tablesOf<RgbReader>(src.matrix);
    const float *lin = linear.data();
    const int lastChroma = f.chromaWidth() - 1;
    // Every other line: a distribution, not a picture, and half the work.
    const int lines = (src.bottom - src.top + 1) / 2;
    pool.run(lines, [&](unsigned worker, int l0, int l1) {
        uint32_t *acc = scratch.counters(worker);
        for (int r = src.top + 2 * l0; r < src.top + 2 * l1 && r < src.bottom; r += 2) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            // In chunks: the table look-ups one pixel at a time, then the
            // arithmetic over the whole chunk, which the compiler vectorises.
            for (int x0 = src.left; x0 < src.right; x0 += kChunk) {
                const int n = std::min(kChunk, src.right - x0);
                float lr[kChunk], lg[kChunk], lb[kChunk];
                int cell[kChunk];
                for (int i = 0; i < n; ++i) {
                    // Co-sited chroma: odd pixels take the mean of their
                    // neighbours, so edges show the colours a display makes of them.
                    const int x = x0 + i, c0 = x / 2, c1 = (x & 1) ? std::min(c0 + 1, lastChroma) : c0;
                    int32_t R, G, B;
                    rd.read(y[x] & 1023, ((cb[c0] & 1023) + (cb[c1] & 1023) + 1) / 2,
                            ((cr[c0] & 1023) + (cr[c1] & 1023) + 1) / 2, &R, &G, &B);
                    lr[i] = lin[std::clamp(R + 2048, 0, 8191)];
                    lg[i] = lin[std::clamp(G + 2048, 0, 8191)];
                    lb[i] = lin[std::clamp(B + 2048, 0, 8191)];
                }
                std::fill(lr + n, lr + kChunk, 0.0f); // black: not counted
                std::fill(lg + n, lg + kChunk, 0.0f);
                std::fill(lb + n, lb + kChunk, 0.0f);
                for (int i = 0; i < kChunk; ++i) {
                    const float X = k[0] * lr[i] + k[1] * lg[i] + k[2] * lb[i],
                                Y = k[3] * lr[i] + k[4] * lg[i] + k[5] * lb[i],
                                Z = k[6] * lr[i] + k[7] * lg[i] + k[8] * lb[i], sum = X + Y + Z;
                    const float inv = 1.0f / sum;
                    const float fx = X * inv * (kGrid / float(kCieXRange)),
                                fy = (1.0f - Y * inv * float(1 / kCieYRange)) * kGrid;
                    // Range checked before the conversion to int: black gives
                    // infinities or NaN here, whose conversion is undefined.
                    // Selects, not branches, so that the loop vectorises: -1 outside.
                    const bool inside = (sum > 1e-9f) & (fx > -1.0f) & (fx < float(kGrid)) &
                                        (fy > -1.0f) & (fy < float(kGrid));
                    const int gx = inside ? int(fx) : 0, gy = inside ? int(fy) : 0;
                    cell[i] = inside ? gy * kGrid + gx : -1;
                }
                for (int i = 0; i < n; ++i)
                    if (cell[i] >= 0)
                        ++acc[cell[i]];
            }
        }
    });
    const Gain gain(double(src.bottom - src.top) * (src.right - src.left) / kGrid, src.intensity);
    uint32_t *dst = out->bgraData();
    const std::vector<const uint32_t *> counted = scratch.counted();
    pool.run(kGrid, [&](unsigned, int a, int b) {
        for (int gy = a; gy < b; ++gy)
            for (int gx = 0; gx < kGrid; ++gx) {
                uint32_t sum = 0;
                for (const uint32_t *part : counted)
                    sum += part[size_t(gy) * kGrid + gx];
                const int v = gain(sum) >> 8;
                const uint32_t px = sum ? bgra(v, v, v) : 0xFF000000u;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        dst[size_t(2 * gy + dy) * kCieSize + 2 * gx + dx] = px;
            }
    });
}

void gamutShares(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, double share[3])
{
    const Frame &f = *src.frame;
    scratch.begin(pool.size(), 3);
    const RgbReader &rd = tablesOf<RgbReader>(src.matrix);
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int x = src.left; x < src.right; ++x) {
                int32_t v[3];
                rd.read(clampCode(y[x]), clampCode(cb[x / 2]), clampCode(cr[x / 2]), &v[0], &v[1], &v[2]);
                for (int c = 0; c < 3; ++c)
                    acc[c] += (v[c] < -20 || v[c] > 4096 + 20) ? 1u : 0u; // beyond half a percent
            }
        }
    });
    const double total = std::max(1.0, double(src.bottom - src.top) * (src.right - src.left));
    const std::vector<const uint32_t *> counted = scratch.counted();
    for (int c = 0; c < 3; ++c) {
        uint64_t sum = 0;
        for (const uint32_t *part : counted)
            sum += part[c];
        share[c] = sum / total;
    }
}

void drawGamut(const double share[3], Plane *out)
{
    std::fill(out->data.begin(), out->data.end(), 0);
    const int w = out->width, h = out->height;
    for (int c = 0; c < 3; ++c) {
        const int left = w * (2 * c + 1) / 7, right = w * (2 * c + 2) / 7;
        const int height = int(std::lround(std::clamp(share[c], 0.0, 1.0) * h));
        for (int r = h - height; r < h; ++r)
            std::fill(out->r16Data() + size_t(r) * w + left, out->r16Data() + size_t(r) * w + right, 0xFFFF);
    }
}

} // namespace felmar
