#include "engine/beam.h"
#include "engine/densitystrips.h"
#include "engine/plots.h"
#include "engine/scopetables.h"
#include "engine/videoscope.h"

#include <algorithm>

namespace felmar {

namespace {

// The samples of a channel plot: the luma into plane 0, with the R'G'B'
// levels R, G and B into planes 1 to 3. The density's source column x is
// picture column left + x; a plot wider than the picture repeats each
// picture column over its plot columns (pixelOf[x] is then the picture
// column of plot column x).
struct ChannelRows {
    const Frame *frame;
    const RgbTables *tables;
    int left;
    const int *pixelOf; // null: source column x is left + x
    bool luma;

    template <typename T> void operator()(int r, const Strip<T> &strip) const
    {
        const Frame &f = *frame;
        const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
        if (pixelOf) {
            for (int x = strip.first; x < strip.last; ++x)
                countPixel(strip, y, cb, cr, pixelOf[x], x);
            return;
        }
        if (luma) {
            const uint16_t *s = y + left;
            for (int x = strip.first; x < strip.last; ++x)
                strip.add(0, std::min<int>(s[x], 1023), x);
            return;
        }
        int x = strip.first;
        const int end = strip.last;
        // The two pixels of a pair share their chroma: its parts are looked
        // up once.
        if (x < end && ((left + x) & 1))
            countPixel(strip, y, cb, cr, left + x, x), ++x;
        const RgbTables &t = *tables;
        const int lastChroma = f.chromaWidth() - 1;
        for (; x + 1 < end; x += 2) {
            const int px = left + x, c = std::min(px >> 1, lastChroma);
            const int u = std::min<int>(cb[c], 1023), v = std::min<int>(cr[c], 1023);
            const int32_t pr = t.rCr[v], pg = t.gCb[u] + t.gCr[v], pb = t.bCb[u];
            countLevels(strip, std::min<int>(y[px], 1023), pr, pg, pb, x);
            countLevels(strip, std::min<int>(y[px + 1], 1023), pr, pg, pb, x + 1);
        }
        if (x < end)
            countPixel(strip, y, cb, cr, left + x, x);
    }
    template <typename T> void prefetch(int r, const Strip<T> &strip) const
    {
        if (strip.first >= strip.last)
            return;
        const Frame &f = *frame;
        const int a = pixelOf ? pixelOf[strip.first] : left + strip.first,
                  b = (pixelOf ? pixelOf[strip.last - 1] : left + strip.last - 1) + 1;
        prefetchSamples(f.row(r), a, b);
        if (luma)
            return;
        const int last = f.chromaWidth();
        prefetchSamples(f.cbRow(r), std::min(a / 2, last - 1), std::min((b + 1) / 2, last));
        prefetchSamples(f.crRow(r), std::min(a / 2, last - 1), std::min((b + 1) / 2, last));
    }

private:
    // Picture column px's levels into source column x's counters.
    template <typename T>
    void countPixel(const Strip<T> &strip, const uint16_t *y, const uint16_t *cb, const uint16_t *cr, int px,
                    int x) const
    {
        const int yy = std::min<int>(y[px], 1023);
        if (luma) {
            strip.add(0, yy, x);
            return;
        }
        const RgbTables &t = *tables;
        const int c = std::min(px >> 1, frame->chromaWidth() - 1);
        const int u = std::min<int>(cb[c], 1023), v = std::min<int>(cr[c], 1023);
        countLevels(strip, yy, t.rCr[v], t.gCb[u] + t.gCr[v], t.bCb[u], x);
    }
    // A pixel's luma code and its R'G'B' values (its luma's part plus the
    // chroma parts pr, pg, pb) into the four planes' level rows.
    template <typename T> void countLevels(const Strip<T> &strip, int yy, int32_t pr, int32_t pg, int32_t pb, int x) const
    {
        T *n = strip.counters + (strip.column[x] - strip.left);
        const size_t cells = strip.cells;
        const int32_t base = tables->y[yy];
        const int *at = strip.valueLevel;
        n[strip.level[yy]] += 1;
        n[cells + size_t(at[base + pr])] += 1;
        n[2 * cells + size_t(at[base + pg])] += 1;
        n[3 * cells + size_t(at[base + pb])] += 1;
    }
};

// What a strip's levels become: each level plane spread by the beam's
// spot, then coloured into the output planes (luma green in plane 0, the
// R'G'B' levels in their colours in plane 1), while the strip's counts are
// in the cache. A strip's halo holds the columns its spots reach. The
// colours take the intensities' high bytes, and the brightest byte within
// the spot is the byte of the brightest intensity (the intensity never
// falls as the count grows), so the planes spread are of bytes.
struct ChannelColours {
    std::vector<Plane> *out;
    int spotW, spotH;
    bool luma;

    template <typename T> void operator()(const StripCounts<T> &s) const
    {
        // Each thread's own buffers: a level plane of the strip, its rows
        // spread, and the four spread planes.
        static thread_local std::vector<uint8_t> levels, across, spread;
        const size_t cells = size_t(s.width) * size_t(s.rows);
        levels.resize(cells);
        across.resize(cells);
        spread.resize(cells * size_t(s.planes));
        for (int p = 0; p < s.planes; ++p) {
            s.takePlaneHigh(p, levels.data());
            spreadBlock(levels.data(), s.width, s.rows, spotW, spotH, across.data(), spread.data() + size_t(p) * cells);
        }
        const int own = s.first - s.left, cols = s.last - s.first, ow = (*out)[0].width;
        for (int r = 0; r < s.rows; ++r) {
            const uint8_t *y = spread.data() + size_t(r) * size_t(s.width) + size_t(own);
            uint32_t *o = (*out)[0].bgraData() + size_t(r) * size_t(ow) + size_t(s.first);
            for (int x = 0; x < cols; ++x)
                o[x] = bgra(0, y[x], 0);
            if (luma)
                continue;
            const uint8_t *red = y + cells, *green = red + cells, *blue = green + cells;
            o = (*out)[1].bgraData() + size_t(r) * size_t(ow) + size_t(s.first);
            for (int x = 0; x < cols; ++x)
                o[x] = bgra(red[x], green[x], blue[x]);
        }
    }
};

// The channels' level planes counted, each strip's counts handed to the
// emitter emitFor(width, height, spotW, spotH) makes for planes of
// width x height and the beam's spot of the output planes.
template <typename EmitFor>
void countChannels(const ScopeSource &src, const Layout &layout, ThreadPool &pool, int width, int height,
                   EmitFor emitFor)
{
    const Frame &f = *src.frame;
    const bool luma = layout.flags & DF_ONLY_LUMA;
    const int planes = luma ? 1 : 2, channels = luma ? 1 : 4; // Y, then R, G, B
    // Stacked planes each show in half the height: half the rows are enough.
    height = luma ? height : height / 2;
    static thread_local std::vector<int> pixels;
    const int cols = src.right - src.left;
    if (width <= 0 || height <= 0 || cols <= 0 || src.bottom <= src.top)
        return;
    // Every sample of every line counts. A plot narrower than the picture
    // counts each picture column into its plot column; a wider one shows
    // each picture column in the plot columns over it.
    const bool wide = width > cols;
    if (wide) {
        pixels.resize(size_t(width));
        for (int x = 0; x < width; ++x)
            pixels[size_t(x)] = src.left + int(int64_t(x) * cols / width);
    }
    // The spot of a level plane: all four are of one size.
    Plane levelPlane;
    levelPlane.width = width;
    levelPlane.height = height;
    int spotW, spotH;
    beamSpot(layout, planes, levelPlane, &spotW, &spotH);
    using Emit = decltype(emitFor(width, height, spotW, spotH));
    const Density<ChannelRows, Emit> d(
        src, wide ? width : cols, channels, width, height,
        ChannelRows{&f, &tablesOf<RgbReader>(src.matrix).t, src.left, wide ? pixels.data() : nullptr, luma},
        pool.size(), 1, emitFor(width, height, spotW, spotH), spotW / 2, &tablesOf<RgbCodes>(src.matrix));
    const StripWork work = d.work();
    runStrips(pool, &work, 1);
}

} // namespace

void drawChannelPlot(const ScopeSource &src, const Layout &layout, ThreadPool &pool, int width, int height,
                     std::vector<Plane> *out)
{
    const bool luma = layout.flags & DF_ONLY_LUMA;
    out->resize(luma ? 1 : 2);
    countChannels(src, layout, pool, width, height, [&](int w, int h, int spotW, int spotH) {
        for (Plane &p : *out)
            if (p.width != w || p.height != h || p.r16)
                p.resize(w, h, false);
        return ChannelColours{out, spotW, spotH, luma};
    });
}

void countChannelPlot(const ScopeSource &src, const Layout &layout, ThreadPool &pool, int width, int height,
                      std::vector<CellCounts> *out)
{
    out->assign(layout.flags & DF_ONLY_LUMA ? 1 : 4, CellCounts());
    std::vector<CellCounts *> planes;
    for (CellCounts &c : *out)
        planes.push_back(&c);
    countChannels(src, layout, pool, width, height, [&](int w, int h, int, int) {
        for (CellCounts &c : *out)
            c.resize(w, h);
        return WriteCounts{planes.data()};
    });
}

namespace {

class ChannelPlotKernel : public ScopeKernel {
public:
    explicit ChannelPlotKernel(const Layout &l) : m_layout(l) {}

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &, std::vector<Plane> *planes) const override
    {
        drawChannelPlot(src, m_layout, pool, m_layout.answerW, m_layout.answerH, planes);
    }

private:
    Layout m_layout;
};

} // namespace

ScopeKernelPtr channelPlotKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<ChannelPlotKernel>(l);
}

} // namespace felmar
