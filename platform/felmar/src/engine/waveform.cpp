#include "engine/densitystrips.h"
#include "engine/scopes.h"
#include "engine/videoscope.h"

#include <cstring>

namespace felmar {

namespace {

// "Low Pass" of the waveforms: the luma through a [1 4 6 4 1] / 16
// filter, as broadcast waveforms take the high frequencies out before
// counting.
bool lumaLowpass(const ScopeSource &src)
{
    return isOptionWaveform(src.type) && (src.flags & DF_LOWPASS);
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

// Into intensity planes or into the counts they are made of (Target
// Plane or CellCounts).
template <typename Target>
Density<ComponentRows, EmitInto<Target>> componentDensity(const ScopeSource &src, Component c, Target *const *out,
                                                          unsigned threads)
{
    const bool chroma = c == Component::Cb || c == Component::Cr;
    const int x0 = chroma ? src.left / 2 : src.left, x1 = chroma ? (src.right + 1) / 2 : src.right;
    const bool lowpass = c == Component::Y && lumaLowpass(src);
    return Density<ComponentRows, EmitInto<Target>>(src, std::max(1, x1 - x0), 1, out,
                                                    ComponentRows{src.frame, c, x0, lowpass}, threads);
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

template <typename Target> void rgbWaveforms(const ScopeSource &src, ThreadPool &pool, int only, Target *const *out)
{
    const Density<RgbRows, EmitInto<Target>> d(src, std::max(1, src.right - src.left), only < 0 ? 3 : 1, out,
                                               RgbRows{&src, &tablesOf<CodeTables>(src.matrix), only, lumaLowpass(src)},
                                               pool.size());
    const StripWork work = d.work();
    runStrips(pool, &work, 1);
}

bool isYcbcr(Component c)
{
    return c == Component::Y || c == Component::Cb || c == Component::Cr;
}

template <typename Target>
void waveforms(const ScopeSource &src, ThreadPool &pool, const Component *c, Target *const *out, int count)
{
    // The Y, Cb and Cr planes in one run of the pool.
    std::vector<Density<ComponentRows, EmitInto<Target>>> ycbcr;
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

} // namespace

void drawWaveform(const ScopeSource &src, ThreadPool &pool, Component c, Plane *out)
{
    drawWaveforms(src, pool, &c, &out, 1);
}

void drawWaveforms(const ScopeSource &src, ThreadPool &pool, const Component *c, Plane *const *out, int count)
{
    waveforms(src, pool, c, out, count);
}

void drawRgbWaveforms(const ScopeSource &src, ThreadPool &pool, Plane *out[3])
{
    rgbWaveforms(src, pool, -1, out);
}

void countWaveforms(const ScopeSource &src, ThreadPool &pool, const Component *c, CellCounts *const *out, int count)
{
    waveforms(src, pool, c, out, count);
}

void countRgbWaveforms(const ScopeSource &src, ThreadPool &pool, CellCounts *out[3])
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

namespace {

// The waveform family of a panel: which components go into which planes,
// in which colours, chosen for the panel's type and options.
class WaveformKernel : public ScopeKernel {
public:
    WaveformKernel(const Layout &l) : m_w(l.answerW), m_h(l.answerH)
    {
        const uint32_t f = l.flags;
        const bool rgb = l.type == DT_WAVE_RGB;
        m_trace = isOptionWaveform(l.type) && (f & DF_SCOPE_WHITE) ? kTraceWhite : kTraceGreen;
        m_parade = f & DF_PARADE;
        // Only luma is the YCbCr waveform's; on the RGB waveform the bit is
        // part of "show illegal".
        if ((f & DF_ONLY_LUMA) && l.type != DT_WAVE_RGB)
            m_kind = Kind::Luma;
        else if ((f & DF_OVERLAY) && l.type == DT_WAVE_RGB)
            m_kind = Kind::RgbPlanes;
        else if (f & DF_OVERLAY)
            m_kind = rgb ? Kind::RgbOverlay : Kind::YcbcrOverlay;
        else
            m_kind = rgb ? Kind::RgbParade : Kind::Ycbcr;
        m_illegal = isOptionWaveform(l.type) && showsIllegal(f);
    }

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &, std::vector<Plane> *planes) const override
    {
        std::vector<Plane> &ps = *planes;
        const int W = m_w, H = m_h;
        switch (m_kind) {
        case Kind::Luma:
            ps.resize(1);
            intensityPlane(&ps[0], W, H, m_trace);
            drawWaveform(src, pool, Component::Y, &ps[0]);
            break;
        case Kind::RgbPlanes: {
            ps.resize(3);
            intensityPlane(&ps[0], W, H, kTraceRed);
            intensityPlane(&ps[1], W, H, kTraceGreen);
            intensityPlane(&ps[2], W, H, kTraceBlue);
            Plane *o[3] = {&ps[0], &ps[1], &ps[2]};
            drawRgbWaveforms(src, pool, o);
            break;
        }
        case Kind::RgbOverlay:
        case Kind::YcbcrOverlay: {
            const bool rgb = m_kind == Kind::RgbOverlay;
            ps.resize(1);
            intensityPlane(&ps[0], W, rgb ? H : 2 * H, m_trace);
            static const Component kYcc[3] = {Component::Y, Component::Cb, Component::Cr};
            static const Component kRgb[3] = {Component::R, Component::G, Component::B};
            drawOverlayWaveform(src, pool, rgb ? kRgb : kYcc, 3, &ps[0]);
            break;
        }
        case Kind::RgbParade: {
            // Parade: red on the left; stacked: red on top (the last plane).
            ps.resize(3);
            for (int i = 0; i < 3; ++i)
                intensityPlane(&ps[size_t(i)], W, H, kTraceWhite);
            Plane *o[3] = {&ps[m_parade ? 0 : 2], &ps[1], &ps[m_parade ? 2 : 0]};
            const bool white = m_trace == kTraceWhite;
            o[0]->colour = white ? kTraceWhite : kTraceRed;
            o[1]->colour = white ? kTraceWhite : kTraceGreen;
            o[2]->colour = white ? kTraceWhite : kTraceBlue;
            drawRgbWaveforms(src, pool, o);
            break;
        }
        case Kind::Ycbcr: {
            // Planes 1 and 2 are half as wide. Parade: Y left; stacked: Y on top.
            ps.resize(3);
            intensityPlane(&ps[0], W, H, m_trace);
            intensityPlane(&ps[1], W / 2, H, m_trace);
            intensityPlane(&ps[2], W / 2, H, m_trace);
            const Component c[3] = {m_parade ? Component::Y : Component::Cr, Component::Cb,
                                    m_parade ? Component::Cr : Component::Y};
            Plane *o[3] = {&ps[0], &ps[1], &ps[2]};
            drawWaveforms(src, pool, c, o, 3);
            break;
        }
        }
        if (m_illegal) {
            // The YCbCr planes: parade Y, Cb, Cr; stacked Cr, Cb, Y.
            const bool ycbcr = m_kind == Kind::Ycbcr;
            for (size_t i = 0; i < ps.size(); ++i)
                markIllegal(src, ycbcr && (m_parade ? i != 0 : i != 2), &ps[i], &pool);
        }
    }

private:
    enum class Kind { Luma, RgbPlanes, RgbOverlay, YcbcrOverlay, RgbParade, Ycbcr };
    Kind m_kind;
    int m_w, m_h;
    uint32_t m_trace;
    bool m_parade, m_illegal;
};

} // namespace

ScopeKernelPtr waveformKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<WaveformKernel>(l);
}

} // namespace felmar
