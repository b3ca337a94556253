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
    const RgbCodes *codes;
    const int *pixelOf;
    bool luma;

    template <typename T> void operator()(int r, const Strip<T> &strip) const
    {
        const Frame &f = *frame;
        const RgbTables &t = *tables;
        const RgbCodes &code = *codes;
        const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
        const int lastChroma = f.chromaWidth() - 1;
        for (int x = strip.first; x < strip.last; ++x) {
            const int px = pixelOf[x], c = std::min(px / 2, lastChroma);
            const int yy = std::min<int>(y[px], 1023);
            strip.add(0, yy, x);
            if (luma)
                continue;
            const int u = std::min<int>(cb[c], 1023), v = std::min<int>(cr[c], 1023);
            const int32_t base = t.y[yy];
            strip.add(1, code(base + t.rCr[v]), x);
            strip.add(2, code(base + t.gCb[u] + t.gCr[v]), x);
            strip.add(3, code(base + t.bCb[u]), x);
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
    static thread_local Plane levels[4];
    static thread_local std::vector<uint16_t> beamScratch;
    static thread_local std::vector<int> pixels;
    for (Plane &p : levels)
        if (p.width != width || p.height != height || !p.r16)
            p.resize(width, height, true);
    const int cols = src.right - src.left;
    if (width <= 0 || height <= 0 || cols <= 0 || src.bottom <= src.top)
        return;
    pixels.resize(size_t(width));
    for (int x = 0; x < width; ++x)
        pixels[size_t(x)] = src.left + int(int64_t(x) * cols / width);
    // A distribution of levels per column: one picture column per plane
    // column and every fourth line are enough to show it.
    constexpr int kLineStep = 4;
    Plane *const level[4] = {&levels[0], &levels[1], &levels[2], &levels[3]};
    const Density<ChannelRows> d(src, width, channels, level,
                                 ChannelRows{&f, &tablesOf<RgbReader>(src.matrix).t, &tablesOf<RgbCodes>(src.matrix),
                                             pixels.data(), luma},
                                 pool.size(), kLineStep);
    const StripWork work = d.work();
    runStrips(pool, &work, 1);
    for (int k = 0; k < channels; ++k) {
        int sw, sh;
        beamSpot(layout, planes, levels[k], &sw, &sh);
        spreadBeam(&levels[k], sw, sh, pool, &beamScratch);
    }
    auto colour = [&](Plane *dst, const Plane *r, const Plane *g, const Plane *b) {
        if (dst->width != width || dst->height != height || dst->r16)
            dst->resize(width, height, false);
        uint32_t *o = dst->bgraData();
        pool.run(height, [&](unsigned, int r0, int r1) {
            for (size_t i = size_t(r0) * width; i < size_t(r1) * width; ++i)
                o[i] = bgra(r ? r->r16Data()[i] >> 8 : 0, g ? g->r16Data()[i] >> 8 : 0, b ? b->r16Data()[i] >> 8 : 0);
        });
    };
    // Stacked planes: the last on top, so the R'G'B' plane comes last.
    colour(&(*out)[0], nullptr, &levels[0], nullptr);
    if (!luma)
        colour(&(*out)[1], &levels[1], &levels[2], &levels[3]);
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
