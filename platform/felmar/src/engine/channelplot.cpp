#include "engine/beam.h"
#include "engine/densitystrips.h"
#include "engine/plots.h"
#include "engine/scopetables.h"
#include "engine/videoscope.h"

#include <algorithm>

namespace felmar {

namespace {

// The samples of a channel plot: plane column x shows picture column
// pixelOf[x] alone (one column is enough to show a column's levels); the
// luma into plane 0, with the R'G'B' levels R, G and B into planes 1 to 3.
struct ChannelRows {
    const Frame *frame;
    const RgbTables *tables;
    const int *pixelOf;
    bool luma;

    template <typename T> void operator()(int r, const Strip<T> &strip) const
    {
        const Frame &f = *frame;
        const RgbTables &t = *tables;
        const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
        const int lastChroma = f.chromaWidth() - 1;
        const size_t cells = strip.cells;
        if (luma) {
            for (int x = strip.first; x < strip.last; ++x)
                strip.add(0, std::min<int>(y[pixelOf[x]], 1023), x);
            return;
        }
        for (int x = strip.first; x < strip.last; ++x) {
            const int px = pixelOf[x], c = std::min(px >> 1, lastChroma);
            const int yy = std::min<int>(y[px], 1023);
            T *n = strip.counters + (strip.column[x] - strip.left);
            n[strip.level[yy]] += 1;
            const int u = std::min<int>(cb[c], 1023), v = std::min<int>(cr[c], 1023);
            const int32_t base = t.y[yy];
            const int *at = strip.valueLevel;
            n[cells + size_t(at[base + t.rCr[v]])] += 1;
            n[2 * cells + size_t(at[base + t.gCb[u] + t.gCr[v]])] += 1;
            n[3 * cells + size_t(at[base + t.bCb[u]])] += 1;
        }
    }
    template <typename T> void prefetch(int r, const Strip<T> &strip) const
    {
        if (strip.first >= strip.last)
            return;
        const Frame &f = *frame;
        const int a = pixelOf[strip.first], b = pixelOf[strip.last - 1] + 1;
        prefetchSamples(f.row(r), a, b);
        if (luma)
            return;
        const int last = f.chromaWidth();
        prefetchSamples(f.cbRow(r), std::min(a / 2, last - 1), std::min((b + 1) / 2, last));
        prefetchSamples(f.crRow(r), std::min(a / 2, last - 1), std::min((b + 1) / 2, last));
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

} // namespace

void drawChannelPlot(const ScopeSource &src, const Layout &layout, ThreadPool &pool, int width, int height,
                     std::vector<Plane> *out)
{
    const Frame &f = *src.frame;
    const bool luma = layout.flags & DF_ONLY_LUMA;
    const int planes = luma ? 1 : 2, channels = luma ? 1 : 4; // Y, then R, G, B
    out->resize(size_t(planes));
    // Stacked planes each show in half the height: half the rows are enough.
    height = luma ? height : height / 2;
    static thread_local std::vector<int> pixels;
    const int cols = src.right - src.left;
    if (width <= 0 || height <= 0 || cols <= 0 || src.bottom <= src.top)
        return;
    for (Plane &p : *out)
        if (p.width != width || p.height != height || p.r16)
            p.resize(width, height, false);
    pixels.resize(size_t(width));
    for (int x = 0; x < width; ++x)
        pixels[size_t(x)] = src.left + int(int64_t(x) * cols / width);
    // The spot of a level plane: all four are of one size.
    Plane levelPlane;
    levelPlane.width = width;
    levelPlane.height = height;
    int spotW, spotH;
    beamSpot(layout, planes, levelPlane, &spotW, &spotH);
    // A distribution of levels per column: one picture column per plane
    // column and every fourth line are enough to show it.
    constexpr int kLineStep = 4;
    const Density<ChannelRows, ChannelColours> d(
        src, width, channels, width, height,
        ChannelRows{&f, &tablesOf<RgbReader>(src.matrix).t, pixels.data(), luma},
        pool.size(), kLineStep, ChannelColours{out, spotW, spotH, luma}, spotW / 2, &tablesOf<RgbCodes>(src.matrix));
    const StripWork work = d.work();
    runStrips(pool, &work, 1);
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
