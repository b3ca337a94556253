#include "scopes.h"

#include "engine/beam.h"
#include "engine/density.h"
#include "engine/monitormodes.h"
#include "engine/scopeoptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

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

// The counters of one strip of output columns: small enough to stay in a
// core's second-level cache while the strip's samples are counted, and
// wide enough that the strip reads whole cache lines of each source row.
constexpr size_t kStripBytes = 256 * 1024;
// A code plus an R'G'B' component's chroma part stays this far inside
// 0..1023 for every matrix, so the level map takes it unclamped.
constexpr int kLevelMargin = 1024;

// Rows ahead of the one being counted whose samples are fetched early.
constexpr int kRowsAhead = 4;

// Asks for the cache lines of samples [a, b) of a row.
inline void prefetchSamples(const uint16_t *row, int a, int b)
{
    constexpr int kPerLine = 64 / int(sizeof(uint16_t));
    if (a >= b)
        return;
    for (int x = a; x < b; x += kPerLine)
        __builtin_prefetch(row + x);
    __builtin_prefetch(row + b - 1);
}

template <typename T> T *stripCounters(size_t cells)
{
    static thread_local std::vector<T> counters;
    if (counters.size() < cells)
        counters.resize(cells);
    std::fill_n(counters.data(), cells, T(0));
    return counters.data();
}

// One strip being counted: planes of `cells` counters, `width` per level
// row; level[code] is the offset of the code's row (codes
// below 0 and above 1023 are those ends) and column[x] the output column of
// source column x.
template <typename T> struct Strip {
    T *counters;
    size_t cells;
    int first, last; // source columns
    int left;        // output column of the strip's counter column 0
    const int *level;
    const int *column;

    inline void add(int plane, int code, int x, T n = 1) const
    {
        counters[size_t(plane) * cells + size_t(level[code] + column[x] - left)] += n;
    }
    // Two neighbouring samples: one addition of two where they fall in one
    // cell, as flat areas mostly do (two additions to one counter in a row
    // would wait for each other).
    inline void addTwo(int plane, int code0, int code1, int x) const
    {
        if (code0 == code1 && column[x] == column[x + 1]) {
            add(plane, code0, x, 2);
        } else {
            add(plane, code0, x);
            add(plane, code1, x + 1);
        }
    }
};

// A piece of work split into strips that the pool shares out; several
// pieces go in one run, so that the threads finishing one piece's strips
// take the next piece's instead of waiting for the slowest.
struct StripWork {
    int strips = 0;
    std::function<void(int)> strip;
};

void runStrips(ThreadPool &pool, const StripWork *work, int count)
{
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += work[i].strips;
    pool.run(total, unsigned(std::max(total, 1)), [&](unsigned, int s0, int s1) {
        for (int s = s0; s < s1; ++s) {
            int i = 0, first = 0;
            while (s - first >= work[i].strips)
                first += work[i++].strips;
            work[i].strip(s - first);
        }
    });
}

// Column x level density of one or more planes of one size, from `sw`
// source columns. countRow(r, strip) adds frame row r's samples of the
// strip's source columns. The output columns go in strips whose counters
// stay in the cache; the counters are 16-bit where no cell can count more
// (twice the columns per strip).
template <typename CountRow> class Density {
public:
    // `threads`: the pool's, each of which should find a few strips to take.
    Density(const ScopeSource &src, int sw, int planes, Plane *const *out, CountRow countRow, unsigned threads)
        : m_src(src), m_sw(sw), m_planes(planes), m_out(out), m_countRow(std::move(countRow)),
          m_gain(double(src.bottom - src.top) * sw / out[0]->width, src.intensity)
    {
        const int ow = out[0]->width, oh = out[0]->height;
        if (ow <= 0 || oh <= 0 || sw <= 0)
            return; // no strips
        // The most samples one cell can get: every row's source columns of one output column.
        const int64_t most = int64_t(src.bottom - src.top) * ((sw + ow - 1) / ow);
        m_narrow = most <= 65535;
        const size_t cellBytes = m_narrow ? sizeof(uint16_t) : sizeof(uint32_t);
        // Codes that the scale does not show are counted in a row past the plane.
        const int rowsCounted = oh + 1;
        const int widest = std::clamp(int(kStripBytes / (cellBytes * size_t(planes) * size_t(rowsCounted))), 1, ow);
        m_strips = std::max((ow + widest - 1) / widest, std::min(ow, 2 * int(threads)));
        m_width = (ow + m_strips - 1) / m_strips;
        m_strips = (ow + m_width - 1) / m_width;
        const std::vector<int> rows = levelRows(src.type, src.flags, oh, oh);
        m_level.resize(1024 + 2 * kLevelMargin);
        for (int i = 0; i < int(m_level.size()); ++i)
            m_level[size_t(i)] = rows[size_t(clampCode(i - kLevelMargin))] * m_width;
        m_column.resize(size_t(sw) + 1);
        for (int x = 0; x <= sw; ++x)
            m_column[size_t(x)] = int(int64_t(x) * ow / sw);
        // The intensity of every count a 16-bit cell can hold, looked up.
        if (m_narrow) {
            m_intensity.resize(size_t(most) + 1);
            for (size_t n = 0; n < m_intensity.size(); ++n)
                m_intensity[n] = m_gain(uint32_t(n));
        }
    }

    StripWork work() const
    {
        return {m_strips, [this](int s) {
                    if (m_narrow)
                        count<uint16_t>(s);
                    else
                        count<uint32_t>(s);
                }};
    }

private:
    template <typename T> void count(int s) const
    {
        const int ow = m_out[0]->width, oh = m_out[0]->height, width = m_width;
        const int a = s * width, b = std::min(ow, a + width);
        Strip<T> strip;
        strip.cells = size_t(width) * size_t(oh + 1);
        strip.counters = stripCounters<T>(strip.cells * size_t(m_planes));
        columnRange(a, b, m_sw, ow, &strip.first, &strip.last);
        strip.left = a;
        strip.level = m_level.data() + kLevelMargin;
        strip.column = m_column.data();
        // A strip reads a few cache lines of each row, a row apart: too far
        // for the hardware's prefetch to follow, so the rows a few ahead are
        // asked for while this one is counted.
        for (int r = m_src.top; r < m_src.bottom; ++r) {
            if (r + kRowsAhead < m_src.bottom)
                m_countRow.prefetch(r + kRowsAhead, strip);
            m_countRow(r, strip);
        }
        for (int p = 0; p < m_planes; ++p) {
            uint16_t *dst = m_out[p]->r16Data();
            const T *c = strip.counters + size_t(p) * strip.cells;
            for (int r = 0; r < oh; ++r) {
                uint16_t *d = dst + size_t(r) * ow + a;
                const T *n = c + size_t(r) * width;
                if (m_narrow)
                    for (int x = 0; x < b - a; ++x)
                        d[x] = m_intensity[n[x]];
                else
                    for (int x = 0; x < b - a; ++x)
                        d[x] = m_gain(n[x]);
            }
        }
    }

    const ScopeSource &m_src;
    int m_sw, m_planes;
    Plane *const *m_out;
    CountRow m_countRow;
    Gain m_gain;
    bool m_narrow = false;
    int m_strips = 0, m_width = 1;
    std::vector<int> m_level, m_column;
    std::vector<uint16_t> m_intensity;
};

// "Low Pass" of the waveforms: the luma through a [1 4 6 4 1] / 16
// filter, as broadcast waveforms take the high frequencies out before
// counting.
bool lumaLowpass(const ScopeSource &src)
{
    return isOptionWaveform(src.type) && (src.flags & DF_LOWPASS);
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

// The filtered luma of pixels [a, b) of a row `width` long, indexed like
// the row.
const uint16_t *lowpassLuma(const uint16_t *row, int width, int a, int b)
{
    static thread_local std::vector<uint16_t> filtered;
    if (filtered.size() < size_t(width))
        filtered.resize(size_t(width));
    binomialRow<2>(row, width, a, b, filtered.data());
    return filtered.data();
}

// The samples of one component on its own grid (Y at full, Cb/Cr at half
// width), from source column x0 on.
struct ComponentRows {
    const Frame *frame;
    Component c;
    int x0;
    bool lowpass;

    template <typename T> void operator()(int r, const Strip<T> &strip) const
    {
        const Frame &f = *frame;
        const uint16_t *row = c == Component::Y ? f.row(r) : c == Component::Cb ? f.cbRow(r) : f.crRow(r);
        if (lowpass)
            row = lowpassLuma(row, f.width, x0 + strip.first, x0 + strip.last);
        const uint16_t *s = row + x0;
        int x = strip.first;
        for (; x + 1 < strip.last; x += 2)
            strip.addTwo(0, s[x] & 1023, s[x + 1] & 1023, x);
        if (x < strip.last)
            strip.add(0, s[x] & 1023, x);
    }
    template <typename T> void prefetch(int r, const Strip<T> &strip) const
    {
        const Frame &f = *frame;
        const uint16_t *row = c == Component::Y ? f.row(r) : c == Component::Cb ? f.cbRow(r) : f.crRow(r);
        // The low-pass reads two samples either side.
        const int width = c == Component::Y ? f.width : f.chromaWidth();
        prefetchSamples(row, std::max(0, x0 + strip.first - 2), std::min(width, x0 + strip.last + 2));
    }
};

Density<ComponentRows> componentDensity(const ScopeSource &src, Component c, Plane *const *out, unsigned threads)
{
    const bool chroma = c == Component::Cb || c == Component::Cr;
    const int x0 = chroma ? src.left / 2 : src.left, x1 = chroma ? (src.right + 1) / 2 : src.right;
    const bool lowpass = c == Component::Y && lumaLowpass(src);
    return Density<ComponentRows>(src, std::max(1, x1 - x0), 1, out, ComponentRows{src.frame, c, x0, lowpass},
                                  threads);
}

// R, G and B (planes 0, 1, 2), or only component `only` into plane 0.
struct RgbRows {
    const ScopeSource *src;
    const CodeTables *tables;
    int only;
    bool lowpass;

    template <typename T> void operator()(int r, const Strip<T> &strip) const
    {
        const Frame &f = *src->frame;
        const CodeTables &t = *tables;
        const int left = src->left;
        const uint16_t *y = lowpass ? lowpassLuma(f.row(r), f.width, left + strip.first, left + strip.last)
                                    : f.row(r);
        const uint16_t *cb = f.cbRow(r), *cr = f.crRow(r);
        // The chroma parts of the pair that pixel px belongs to.
        auto parts = [&](int px, int *rs, int *gs, int *bs) {
            const int u = cb[px / 2] & 1023, v = cr[px / 2] & 1023;
            *rs = (t.rCr[v] + 8) >> 4;
            *gs = (t.gCb[u] + t.gCr[v] + 8) >> 4;
            *bs = (t.bCb[u] + 8) >> 4;
        };
        auto one = [&](int px) {
            int rs, gs, bs;
            parts(px, &rs, &gs, &bs);
            const int yy = y[px] & 1023, x = px - left;
            if (only < 0) {
                strip.add(0, yy + rs, x);
                strip.add(1, yy + gs, x);
                strip.add(2, yy + bs, x);
            } else {
                strip.add(0, yy + (only == 0 ? rs : only == 1 ? gs : bs), x);
            }
        };
        int px = left + strip.first;
        const int end = left + strip.last;
        if (px < end && (px & 1))
            one(px++);
        // The two pixels of a pair share their chroma.
        for (; px + 1 < end; px += 2) {
            int rs, gs, bs;
            parts(px, &rs, &gs, &bs);
            const int y0 = y[px] & 1023, y1 = y[px + 1] & 1023, x = px - left;
            if (only < 0) {
                strip.addTwo(0, y0 + rs, y1 + rs, x);
                strip.addTwo(1, y0 + gs, y1 + gs, x);
                strip.addTwo(2, y0 + bs, y1 + bs, x);
            } else {
                const int s = only == 0 ? rs : only == 1 ? gs : bs;
                strip.addTwo(0, y0 + s, y1 + s, x);
            }
        }
        if (px < end)
            one(px);
    }
    template <typename T> void prefetch(int r, const Strip<T> &strip) const
    {
        const Frame &f = *src->frame;
        const int a = src->left + strip.first, b = src->left + strip.last;
        prefetchSamples(f.row(r), std::max(0, a - 2), std::min(f.width, b + 2));
        prefetchSamples(f.cbRow(r), a / 2, std::min(f.chromaWidth(), (b + 1) / 2));
        prefetchSamples(f.crRow(r), a / 2, std::min(f.chromaWidth(), (b + 1) / 2));
    }
};

void rgbWaveforms(const ScopeSource &src, ThreadPool &pool, int only, Plane *const *out)
{
    const Density<RgbRows> d(src, std::max(1, src.right - src.left), only < 0 ? 3 : 1, out,
                             RgbRows{&src, &tablesOf<CodeTables>(src.matrix), only, lumaLowpass(src)}, pool.size());
    const StripWork work = d.work();
    runStrips(pool, &work, 1);
}

bool isYcbcr(Component c)
{
    return c == Component::Y || c == Component::Cb || c == Component::Cr;
}

} // namespace

void drawWaveform(const ScopeSource &src, ThreadPool &pool, Component c, Plane *out)
{
    drawWaveforms(src, pool, &c, &out, 1);
}

void drawWaveforms(const ScopeSource &src, ThreadPool &pool, const Component *c, Plane *const *out, int count)
{
    // The Y, Cb and Cr planes in one run of the pool.
    std::vector<Density<ComponentRows>> ycbcr;
    ycbcr.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        if (isYcbcr(c[i]))
            ycbcr.push_back(componentDensity(src, c[i], &out[i], pool.size()));
    std::vector<StripWork> work;
    for (const auto &d : ycbcr)
        work.push_back(d.work());
    runStrips(pool, work.data(), int(work.size()));
    for (int i = 0; i < count; ++i)
        if (!isYcbcr(c[i]))
            rgbWaveforms(src, pool, int(c[i]) - int(Component::R), &out[i]);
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

void markIllegal(const ScopeSource &src, bool chroma, Plane *plane, ThreadPool *pool)
{
    if (!plane->r16)
        return;
    const int w = plane->width, h = plane->height;
    const std::vector<int> rows = levelRows(src.type, src.flags, h, -1);
    // A row is a warning when every code it shows lies outside the legal range.
    std::vector<uint8_t> legal(size_t(h), 0), shown(size_t(h), 0);
    const int lo = 64, hi = chroma ? 960 : 940;
    for (int code = 0; code < 1024; ++code) {
        const int r = rows[size_t(code)];
        if (r < 0)
            continue;
        shown[size_t(r)] = 1;
        legal[size_t(r)] |= code >= lo && code <= hi;
    }
    // The levels move aside into a buffer kept for the next frame, and the
    // plane grows in place: no allocation once the plane has been BGRA.
    static thread_local std::vector<uint16_t> kept;
    const size_t n = size_t(w) * size_t(h);
    kept.resize(n);
    std::memcpy(kept.data(), plane->data.data(), n * sizeof(uint16_t));
    plane->data.resize(n * 4);
    plane->r16 = false;
    const uint16_t *levels = kept.data();
    uint32_t *dst = plane->bgraData();
    constexpr uint32_t kWarning = 0xFF4040;
    auto markRows = [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const uint32_t c = shown[size_t(r)] && !legal[size_t(r)] ? kWarning : plane->colour;
            // The channels of the colour that are lit take the level's high byte.
            const uint32_t mask = ((c >> 16 & 0xFF) >= 0x80 ? 0xFF0000u : 0) | ((c >> 8 & 0xFF) >= 0x80 ? 0xFF00u : 0) |
                                  ((c & 0xFF) >= 0x80 ? 0xFFu : 0);
            const uint16_t *in = levels + size_t(r) * w;
            uint32_t *out = dst + size_t(r) * w;
            for (int x = 0; x < w; ++x) {
                const uint32_t v = in[x] >> 8;
                out[x] = v ? 0xFF000000u | ((v * 0x010101u) & mask) : 0;
            }
        }
    };
    if (pool)
        pool->run(h, [&](unsigned, int r0, int r1) { markRows(r0, r1); });
    else
        markRows(0, h);
}

void vectorPosition(double cb, double cr, int size, double *x, double *y)
{
    *x = cb * size / 1024.0;
    *y = (1023.0 - cr) * size / 1024.0;
}

namespace {

// The chroma of a row after the vector's "Low Pass": [1 2 1] / 4 over the
// chroma samples [a, b) of a row `width` samples long.
const uint16_t *lowpassChroma(const uint16_t *row, int width, int a, int b, std::vector<uint16_t> *buf)
{
    if (buf->size() < size_t(width))
        buf->resize(size_t(width));
    binomialRow<1>(row, width, a, b, buf->data());
    return buf->data();
}

constexpr int kMostVectorCells = 32768;

// The lines that join successive samples of a vector, drawn into one
// worker's counters. A line between two positions recurs wherever a
// picture's edge runs over many lines (bars, graphics, titles), so the
// longer ones are counted first and each drawn once with its count.
class ConnectingLines {
public:
    ConnectingLines(uint32_t *acc, int size) : m_acc(acc), m_size(size)
    {
        for (Segment &s : m_segments)
            s.count = 0;
    }
    ConnectingLines(const ConnectingLines &) = delete;
    ConnectingLines &operator=(const ConnectingLines &) = delete;

    // The cells strictly between (px, py) and (nx, ny), two different cells.
    void add(int px, int py, int nx, int ny)
    {
        if (std::max(std::abs(nx - px), std::abs(ny - py)) < kShortest) {
            draw(px, py, nx, ny, 1);
            return;
        }
        const uint64_t key = uint64_t(px) | uint64_t(py) << 16 | uint64_t(nx) << 32 | uint64_t(ny) << 48;
        Segment &s = m_segments[(key * 0x9E3779B97F4A7C15ull) >> (64 - kSegmentBits)];
        if (s.count && s.key == key) {
            ++s.count;
            return;
        }
        if (s.count)
            drawSegment(s);
        s.key = key;
        s.count = 1;
    }
    // Draws the lines still counted.
    void flush()
    {
        for (Segment &s : m_segments)
            if (s.count) {
                drawSegment(s);
                s.count = 0;
            }
    }

private:
    static constexpr int kShortest = 8, kSegmentBits = 10;
    struct Segment {
        uint64_t key;
        uint32_t count;
    };

    void drawSegment(const Segment &s)
    {
        draw(int(s.key & 0xFFFF), int(s.key >> 16 & 0xFFFF), int(s.key >> 32 & 0xFFFF), int(s.key >> 48), s.count);
    }
    // 16.16 fixed-point steps: no division per cell; the half added keeps
    // the cells those of a rounded line. Truncated steps keep every cell
    // between the two ends (the error stays below one step per cell), and
    // the last step lands on (nx, ny), which is left out.
    void draw(int px, int py, int nx, int ny, uint32_t n)
    {
        const int steps = std::max(std::abs(nx - px), std::abs(ny - py));
        const int32_t dx = ((nx - px) * 65536) / steps, dy = ((ny - py) * 65536) / steps;
        int32_t fx = px * 65536 + 32768, fy = py * 65536 + 32768;
        for (int k = 1; k < steps; ++k) {
            fx += dx;
            fy += dy;
            m_acc[size_t(fy >> 16) * size_t(m_size) + size_t(fx >> 16)] += n;
        }
    }

    uint32_t *m_acc;
    int m_size;
    Segment m_segments[1 << kSegmentBits];
};

// The colour of every cell of a vector plane: the chroma it stands for at
// mid luma, at its brightest (the colour trace).
const std::vector<uint32_t> &vectorColours(int size, Matrix m)
{
    static thread_local std::vector<uint32_t> colours;
    static thread_local int madeSize = 0;
    static thread_local Matrix madeMatrix = Matrix::Bt709;
    if (madeSize == size && madeMatrix == m && !colours.empty())
        return colours;
    colours.assign(size_t(size) * size, 0);
    for (int cy = 0; cy < size; ++cy)
        for (int cx = 0; cx < size; ++cx) {
            const int cb = std::clamp(int((cx + 0.5) * 1024 / size), 0, 1023);
            const int cr = std::clamp(1023 - int((cy + 0.5) * 1024 / size), 0, 1023);
            double rgb[3];
            ycbcrToRgb(m, 502, cb, cr, rgb);
            const double peak = std::max({rgb[0], rgb[1], rgb[2], 1e-6});
            uint32_t c = 0;
            for (int k = 0; k < 3; ++k)
                c = c << 8 | uint32_t(std::lround(std::clamp(rgb[k] / peak, 0.0, 1.0) * 255));
            colours[size_t(cy) * size + cx] = c;
        }
    madeSize = size;
    madeMatrix = m;
    return colours;
}

} // namespace

void drawVector(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out)
{
    const Frame &f = *src.frame;
    // The options are the vectorscope's (2).
    const uint32_t flags = src.type == DT_VECTOR ? src.flags : 0;
    const bool connect = flags & DF_LINES, lowpass = flags & DF_LOWPASS, eight = flags & DF_8BIT_PROCESSING,
               colour = flags & DF_COLOR;
    // The lines' fixed-point steps hold a position of up to 32767 cells.
    const int size = std::min(out->width, kMostVectorCells);
    if (out->r16 == colour || out->width != size || out->height != size)
        out->resize(size, size, !colour);
    if (size <= 0)
        return;
    const size_t cells = size_t(size) * size;
    scratch.begin(pool.size(), cells);
    int posOf[1024];
    for (int code = 0; code < 1024; ++code)
        posOf[code] = std::min(size - 1, (eight ? eightBit(code) : code) * size / 1024);
    const int x0 = src.left / 2, x1 = (src.right + 1) / 2;
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        ConnectingLines lines(acc, size);
        std::vector<uint16_t> cbBuf, crBuf;
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *cb = f.cbRow(r), *cr = f.crRow(r);
            if (lowpass) {
                cb = lowpassChroma(cb, f.chromaWidth(), x0, x1, &cbBuf);
                crBuf.resize(cbBuf.size());
                cr = lowpassChroma(cr, f.chromaWidth(), x0, x1, &crBuf);
            }
            // A run of samples in one cell is added at once: one addition
            // after another to the same counter would wait for each other.
            size_t cell = size_t(size - 1 - posOf[clampCode(cr[x0])]) * size + posOf[clampCode(cb[x0])];
            uint32_t run = 1;
            if (!connect) {
                for (int x = x0 + 1; x < x1; ++x) {
                    const size_t next = size_t(size - 1 - posOf[clampCode(cr[x])]) * size + posOf[clampCode(cb[x])];
                    if (next == cell) {
                        ++run;
                        continue;
                    }
                    acc[cell] += run;
                    cell = next;
                    run = 1;
                }
                acc[cell] += run;
                continue;
            }
            // Each sample joined to the one before it on the line: the
            // cells between the two are the line's, the sample's own cell
            // starts the next run.
            int px = int(cell % size), py = int(cell / size);
            for (int x = x0 + 1; x < x1; ++x) {
                const int nx = posOf[clampCode(cb[x])], ny = size - 1 - posOf[clampCode(cr[x])];
                if (nx == px && ny == py) {
                    ++run;
                    continue;
                }
                acc[cell] += run;
                lines.add(px, py, nx, ny);
                px = nx;
                py = ny;
                cell = size_t(py) * size + px;
                run = 1;
            }
            acc[cell] += run;
        }
        lines.flush();
    });
    const Gain gain(double(src.bottom - src.top) * (x1 - x0) / (size / 8.0), src.intensity);
    const std::vector<const uint32_t *> counted = scratch.counted();
    const uint32_t *tint = colour ? vectorColours(size, src.matrix).data() : nullptr;
    pool.run(int(cells), [&](unsigned, int a, int b) {
        for (int i = a; i < b; ++i) {
            uint32_t sum = 0;
            for (const uint32_t *c : counted)
                sum += c[i];
            if (!tint) {
                out->r16Data()[i] = gain(sum);
                continue;
            }
            const uint32_t v = gain(sum) >> 8, c = tint[i];
            out->bgraData()[i] = sum ? bgra(int((c >> 16 & 0xFF) * v / 255), int((c >> 8 & 0xFF) * v / 255),
                                            int((c & 0xFF) * v / 255))
                                     : 0xFF000000u;
        }
    });
}

void histogramCounts(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, int mode,
                     HistogramCounts *counts)
{
    const Frame &f = *src.frame;
    // Neighbouring samples go to different copies of the counters: a run
    // of one code then adds to several counters, not each time to the one
    // just written (which waits for that write).
    constexpr int kCopies = 4;
    constexpr size_t kCells = 3 * 1024;
    scratch.begin(pool.size(), kCopies * kCells);
    const RgbReader &rd = tablesOf<RgbReader>(src.matrix);
    // 8-bit processing rounds every counted code; the H/S scope's
    // emulation moves each hue to where the emulated device shows it.
    const bool options = src.type == DT_HISTOGRAM;
    int codeOf[1024], hueOf[1024];
    const bool emulate = options && mode == 2 && src.hs && src.hs->emulationSet;
    for (int c = 0; c < 1024; ++c) {
        codeOf[c] = options && (src.flags & DF_8BIT_PROCESSING) ? eightBit(c) : c;
        hueOf[c] = emulate ? std::clamp(int(src.hs->emulation[size_t(c * kHsBins / 1024)] * 1023), 0, 1023) : c;
    }
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        uint32_t *const a[kCopies] = {acc, acc + kCells, acc + 2 * kCells, acc + 3 * kCells};
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            if (mode == 0) {
                int x = src.left;
                for (; x + kCopies <= src.right; x += kCopies)
                    for (int k = 0; k < kCopies; ++k)
                        ++a[k][codeOf[clampCode(y[x + k])]];
                for (; x < src.right; ++x)
                    ++acc[codeOf[clampCode(y[x])]];
                const int c1 = (src.right + 1) / 2;
                x = src.left / 2;
                for (; x + 2 <= c1; x += 2)
                    for (int k = 0; k < 2; ++k) {
                        ++a[k][1024 + codeOf[clampCode(cb[x + k])]];
                        ++a[k][2048 + codeOf[clampCode(cr[x + k])]];
                    }
                for (; x < c1; ++x) {
                    ++acc[1024 + codeOf[clampCode(cb[x])]];
                    ++acc[2048 + codeOf[clampCode(cr[x])]];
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
                    c0 = hueOf[std::clamp(h, 0, 1023)];
                    c1 = mx > 0 ? d * 1023 / mx : 0;
                    c2 = mx;
                }
                ++acc[codeOf[std::clamp(c0, 0, 1023)]];
                ++acc[1024 + codeOf[std::clamp(c1, 0, 1023)]];
                ++acc[2048 + codeOf[std::clamp(c2, 0, 1023)]];
            }
        }
    });
    const std::vector<const uint32_t *> counted = scratch.counted();
    for (int c = 0; c < 3; ++c)
        for (int code = 0; code < 1024; ++code) {
            uint32_t sum = 0;
            for (const uint32_t *part : counted)
                for (int k = 0; k < kCopies; ++k)
                    sum += part[k * kCells + size_t(c) * 1024 + code];
            (*counts)[c][code] = sum;
        }
}

namespace {

// A hue 0..1 at full saturation, 0xRRGGBB.
uint32_t hueColour(double hue)
{
    const double h = (hue - std::floor(hue)) * 6;
    const int sector = std::min(5, int(h));
    const double f = h - sector;
    const int up = int(std::lround(255 * f)), down = 255 - up;
    static const int kR[6] = {255, -1, 0, 0, -2, 255}, kG[6] = {-2, 255, 255, -1, 0, 0},
                     kB[6] = {0, 0, -2, 255, 255, -1};
    auto pick = [&](int v) { return uint32_t(v == -1 ? down : v == -2 ? up : v); };
    return pick(kR[sector]) << 16 | pick(kG[sector]) << 8 | pick(kB[sector]);
}

// "Colour": a column in the colour of the value it counts.
uint32_t valueColour(int mode, int band, int code)
{
    const uint32_t level = uint32_t(std::clamp((code - 64) * 255 / 876, 0, 255));
    if (mode == 1)
        return level << (16 - 8 * band);
    if (mode == 2) {
        if (band == 0)
            return hueColour(code / 1024.0);
        const uint32_t v = uint32_t(std::clamp(code * 255 / 1023, 0, 255));
        return band == 1 ? 0xFF0000u | (255 - v) << 8 | (255 - v) : v << 16 | v << 8 | v;
    }
    if (band == 0)
        return level << 16 | level << 8 | level;
    double rgb[3];
    ycbcrToRgb(Matrix::Bt709, 502, band == 1 ? code : 512, band == 2 ? code : 512, rgb);
    uint32_t c = 0;
    for (double v : rgb)
        c = c << 8 | uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    return c;
}

uint32_t brighter(uint32_t a, uint32_t b)
{
    return std::max(a & 0xFF0000u, b & 0xFF0000u) | std::max(a & 0xFF00u, b & 0xFF00u) |
           std::max(a & 0xFFu, b & 0xFFu) | ((a | b) & 0xFF000000u);
}

} // namespace

void drawHistogram(const HistogramCounts &counts, int bands, int bandW, int bandH, int mode, Plane *out,
                   uint32_t flags, const HsTables *hs, ThreadPool *pool)
{
    const bool overlap = (flags & DF_OVERLAP) && bands > 1;
    const int height = overlap ? bandH : bandH * bands;
    // Every pixel is written below.
    if (out->width != bandW || out->height != height || out->r16)
        out->resize(bandW, height, false);
    static const uint32_t kColours[3][3] = {{0xE0E0E0, 0x4060FF, 0xFF4040},  // Y Cb Cr
                                            {0xFF4040, 0x40FF40, 0x4060FF},  // R G B
                                            {0xFFC040, 0x40FFC0, 0xE0E0E0}}; // H S V
    // Per band and column: the first lit row and the colour.
    std::vector<int> tops(size_t(bands) * size_t(bandW));
    std::vector<uint32_t> colours(size_t(bands) * size_t(bandW));
    for (int band = 0; band < bands; ++band) {
        int *top = tops.data() + size_t(band) * bandW;
        uint32_t *colour = colours.data() + size_t(band) * bandW;
        // A column adds the counts of the codes it covers.
        std::vector<uint64_t> column(size_t(bandW), 0);
        uint64_t peak = 1;
        for (int x = 0; x < bandW; ++x) {
            for (int code = x * 1024 / bandW; code < (x + 1) * 1024 / bandW; ++code)
                column[size_t(x)] += counts[size_t(band)][size_t(code)];
            peak = std::max(peak, column[size_t(x)]);
        }
        for (int x = 0; x < bandW; ++x) {
            top[size_t(x)] = bandH - int((column[size_t(x)] * uint64_t(bandH) + peak - 1) / peak);
            // Light spectra: violet on the left to red on the right.
            const uint32_t c = (flags & DF_SPECTRA) ? hueColour(0.8 * (1 - (x + 0.5) / bandW))
                               : (flags & DF_COLOR) ? valueColour(std::clamp(mode, 0, 2), band, (2 * x + 1) * 512 / bandW)
                                                    : kColours[std::clamp(mode, 0, 2)][band];
            colour[size_t(x)] = 0xFF000000u | c;
        }
    }
    // Every pixel written once; overlapped, a pixel is the brightest of the
    // bands lit there.
    auto rows = [&](int first, int last) {
        for (int R = first; R < last; ++R) {
            const int band = R / bandH, r = R % bandH;
            uint32_t *row = out->bgraData() + size_t(R) * bandW;
            const int *top = tops.data() + size_t(band) * bandW;
            const uint32_t *colour = colours.data() + size_t(band) * bandW;
            if (!overlap) {
                for (int x = 0; x < bandW; ++x)
                    row[x] = r >= top[x] ? colour[x] : 0;
                continue;
            }
            for (int x = 0; x < bandW; ++x) {
                uint32_t px = 0;
                for (int b = 0; b < bands; ++b)
                    if (r >= top[size_t(b) * bandW + x])
                        px = brighter(px, colour[size_t(b) * bandW + x]);
                row[x] = px;
            }
        }
    };
    if (pool)
        pool->run(height, [&](unsigned, int a, int b) { rows(a, b); });
    else
        rows(0, height);
    if (!hs || mode != 2 || bands != 1)
        return;
    // The H/S scope: the calibration's reference behind the live hues, the
    // curve over them.
    auto rowOf = [&](float v) { return std::clamp(bandH - 1 - int(std::lround(v * (bandH - 1))), 0, bandH - 1); };
    auto binOf = [&](int x) { return size_t(std::min(kHsBins - 1, x * kHsBins / bandW)); };
    if (hs->calibrationSet)
        for (int x = 0; x < bandW; ++x)
            for (int r = rowOf(hs->calibration[binOf(x)]); r < bandH; ++r) {
                uint32_t &px = out->bgraData()[size_t(r) * bandW + x];
                if (!px)
                    px = 0xFF505050u;
            }
    if ((flags & DF_HS_CURVE) && hs->curveSet) {
        int last = rowOf(hs->curve[0]);
        for (int x = 0; x < bandW; ++x) {
            const int r = rowOf(hs->curve[binOf(x)]);
            for (int k = std::min(r, last); k <= std::max(r, last); ++k)
                out->bgraData()[size_t(k) * bandW + x] = 0xFFFFFF00u;
            last = r;
        }
    }
}

namespace {

// "Black" off: the diagram's background shows, dimmed, the colour of each
// chromaticity inside the spectral locus (BT.709 display colours).
const std::vector<uint32_t> &locusColours(int grid)
{
    static const std::vector<uint32_t> colours = [grid] {
        std::vector<uint32_t> c(size_t(grid) * grid, 0xFF000000u);
        for (int gy = 0; gy < grid; ++gy)
            for (int gx = 0; gx < grid; ++gx) {
                const double x = (gx + 0.5) / grid * kCieXRange, y = (1 - (gy + 0.5) / grid) * kCieYRange;
                if (!insideLocus(x, y) || y <= 0)
                    continue;
                const double X = x / y, Z = (1 - x - y) / y;
                double rgb[3] = {3.2406 * X - 1.5372 - 0.4986 * Z, -0.9689 * X + 1.8758 + 0.0415 * Z,
                                 0.0557 * X - 0.2040 + 1.0570 * Z};
                const double peak = std::max({rgb[0], rgb[1], rgb[2], 1e-6});
                int v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = int(std::lround(0.35 * 255 * std::pow(std::clamp(rgb[k] / peak, 0.0, 1.0), 1 / 2.2)));
                c[size_t(gy) * grid + gx] = bgra(v[0], v[1], v[2]);
            }
        return c;
    }();
    return colours;
}

} // namespace

void drawChromaticity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out, int spot)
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
    const bool options = src.type == DT_CHROMATICITY;
    const uint32_t *background = options && (src.flags & DF_CHROMA_NOT_BLACK) ? locusColours(kGrid).data() : nullptr;
    // "Invert" is the light display: a dark trace on white, the diagram's
    // colours (Black off) lightened but keeping their hues.
    const bool invert = options && (src.flags & DF_CHROMA_INVERT);
    // The intensity of every cell; the light display widens each lit cell
    // to the spot, since a panel that shows the diagram smaller than its
    // plane would otherwise let the white around a lone point win.
    static thread_local Plane cellLevels;
    static thread_local std::vector<uint16_t> spreadScratch;
    if (cellLevels.width != kGrid || cellLevels.height != kGrid || !cellLevels.r16)
        cellLevels.resize(kGrid, kGrid, true);
    uint16_t *level = cellLevels.r16Data();
    pool.run(kGrid, [&](unsigned, int a, int b) {
        for (size_t i = size_t(a) * kGrid; i < size_t(b) * kGrid; ++i) {
            uint32_t sum = 0;
            for (const uint32_t *part : counted)
                sum += part[i];
            level[i] = gain(sum);
        }
    });
    // Twice the spot: where the panel shows the diagram smaller, a screen
    // pixel shows the lightest of the cells it covers, which eats a dark
    // point's edges.
    const int cells = std::max(1, spot) | 1;
    if (invert && cells > 1)
        spreadBeam(&cellLevels, cells, cells, pool, &spreadScratch);
    pool.run(kGrid, [&](unsigned, int a, int b) {
        for (int gy = a; gy < b; ++gy)
            for (int gx = 0; gx < kGrid; ++gx) {
                const uint16_t lit = level[size_t(gy) * kGrid + gx];
                const int v = lit >> 8;
                const uint32_t behind = background ? background[size_t(gy) * kGrid + gx] : 0xFF000000u;
                uint32_t px;
                if (lit) {
                    // On white a faint cell still shows as a grey.
                    const int dark = std::max(v, 96);
                    px = invert ? bgra(255 - dark, 255 - dark, 255 - dark) : bgra(v, v, v);
                } else if (!invert) {
                    px = behind;
                } else if ((behind & 0xFFFFFFu) == 0) {
                    px = 0xFFFFFFFFu;
                } else {
                    px = behind + 0x00A6A6A6u; // each channel of a locus colour is at most 0x59
                }
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        dst[size_t(2 * gy + dy) * kCieSize + 2 * gx + dx] = px;
            }
    });
}

void gamutShares(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, double share[6])
{
    const Frame &f = *src.frame;
    scratch.begin(pool.size(), 6);
    const RgbReader &rd = tablesOf<RgbReader>(src.matrix);
    pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
        uint32_t *acc = scratch.counters(worker);
        for (int r = src.top + r0; r < src.top + r1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int x = src.left; x < src.right; ++x) {
                // The chroma parts once per pixel pair, the luma per pixel.
                const int c = x / 2, u = clampCode(cb[c]), v = clampCode(cr[c]);
                const int32_t chromaPart[3] = {rd.t.rCr[v], rd.t.gCb[u] + rd.t.gCr[v], rd.t.bCb[u]};
                const int last = std::min(src.right, 2 * c + 2);
                for (; x < last; ++x) {
                    const int32_t luma = rd.t.y[clampCode(y[x])];
                    // Beyond half a percent: rounding of legal colours stays in.
                    for (int k = 0; k < 3; ++k) {
                        const int32_t level = luma + chromaPart[k];
                        acc[2 * k] += level > 4096 + 20 ? 1u : 0u;
                        acc[2 * k + 1] += level < -20 ? 1u : 0u;
                    }
                }
                --x;
            }
        }
    });
    const double total = std::max(1.0, double(src.bottom - src.top) * (src.right - src.left));
    const std::vector<const uint32_t *> counted = scratch.counted();
    for (int c = 0; c < 6; ++c) {
        uint64_t sum = 0;
        for (const uint32_t *part : counted)
            sum += part[c];
        share[c] = sum / total;
    }
}

} // namespace felmar
