#include "engine/beam.h"
#include "engine/density.h"
#include "engine/plots.h"
#include "engine/scopetables.h"
#include "engine/videoscope.h"

#include <algorithm>

namespace felmar {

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
    static thread_local std::vector<uint16_t> counts, beamScratch;
    for (Plane &p : levels)
        if (p.width != width || p.height != height || !p.r16)
            p.resize(width, height, true);
    const int cols = src.right - src.left;
    if (width <= 0 || height <= 0 || cols <= 0 || src.bottom <= src.top)
        return;
    const size_t cells = size_t(width) * height;
    if (counts.size() < size_t(channels) * cells)
        counts.resize(size_t(channels) * cells);
    // A distribution of levels per column: one picture column per plane
    // column and every fourth line are enough to show it, and each worker
    // owns a strip of columns, so nothing is merged.
    constexpr int kLineStep = 4;
    const RgbTables &t = tablesOf<RgbReader>(src.matrix).t;
    int rowOf[1024];
    for (int code = 0; code < 1024; ++code)
        rowOf[code] = (1023 - code) * height / 1024;
    const int lastChroma = f.chromaWidth() - 1;
    // The workers reach the calling thread's buffers through pointers.
    uint16_t *count = counts.data();
    pool.run(width, [&](unsigned, int a, int b) {
        // Each worker clears the counters of its own columns.
        for (size_t row = 0; row < size_t(channels) * size_t(height); ++row)
            std::fill(count + row * size_t(width) + a, count + row * size_t(width) + b, uint16_t(0));
        for (int r = src.top; r < src.bottom; r += kLineStep) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int x = a; x < b; ++x) {
                const int px = src.left + int(int64_t(x) * cols / width), c = std::min(px / 2, lastChroma);
                const int yy = std::min<int>(y[px], 1023), u = std::min<int>(cb[c], 1023),
                          v = std::min<int>(cr[c], 1023);
                ++count[size_t(rowOf[yy]) * width + x];
                if (luma)
                    continue;
                const int32_t base = t.y[yy], rgb[3] = {base + t.rCr[v], base + t.gCb[u] + t.gCr[v], base + t.bCb[u]};
                for (int k = 0; k < 3; ++k) {
                    const int code = std::clamp(64 + (rgb[k] * 876 + 2048) / 4096, 0, 1023);
                    ++count[size_t(k + 1) * cells + size_t(rowOf[code]) * width + x];
                }
            }
        }
    });
    const Gain gain((src.bottom - src.top + kLineStep - 1) / kLineStep, src.intensity);
    for (int k = 0; k < channels; ++k) {
        uint16_t *o = levels[k].r16Data();
        const uint16_t *in = counts.data() + size_t(k) * cells;
        pool.run(height, [&](unsigned, int r0, int r1) {
            for (size_t i = size_t(r0) * width; i < size_t(r1) * width; ++i)
                o[i] = gain(in[i]);
        });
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
