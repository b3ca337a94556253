#include "engine/density.h"
#include "engine/plots.h"
#include "engine/videoscope.h"

#include <algorithm>
#include <cstdint>

namespace felmar {

void drawYcbcrPlot(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *top, Plane *bottom)
{
    const Frame &f = *src.frame;
    const int w = top->width, h = top->height;
    if (w <= 0 || h <= 0 || src.right <= src.left || src.bottom <= src.top)
        return;
    // A plane wider than the codes lights one column per chroma code: the
    // counters keep a column per code there and the columns between them
    // stay dark, which halves the counters of the widest panels.
    const int counted = std::min(w, 1024);
    const size_t cells = size_t(counted) * h;
    scratch.begin(pool.size(), 2 * cells);
    // Cells of a code across (chroma) and along each half (luma; black at
    // the centre line, the top plane's last row and the bottom plane's
    // first); the counter column each plane column shows (-1: none).
    int column[1024], rowTop[1024], rowBottom[1024];
    static thread_local std::vector<int> shown;
    shown.assign(size_t(w), -1);
    for (int code = 0; code < 1024; ++code) {
        const int x = std::min(w - 1, code * w / 1024);
        column[code] = w > counted ? code : x;
        shown[size_t(x)] = column[code];
        rowBottom[code] = std::min(h - 1, code * h / 1024);
        rowTop[code] = h - 1 - rowBottom[code];
    }
    // A distribution, not a picture: every other line, each pixel pair
    // once with its mean luma (the pair shares its Cb and Cr).
    const int c0 = src.left / 2, c1 = std::min((src.right + 1) / 2, f.chromaWidth());
    const int lines = (src.bottom - src.top + 1) / 2;
    pool.run(lines, kCountingParts, [&](unsigned worker, int l0, int l1) {
        uint32_t *up = scratch.counters(worker), *down = up + cells;
        for (int r = src.top + 2 * l0; r < src.top + 2 * l1 && r < src.bottom; r += 2) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            // Runs of pairs in the same two cells are added at once.
            size_t cellUp = SIZE_MAX, cellDown = SIZE_MAX;
            uint32_t run = 0;
            for (int c = c0; c < c1; ++c) {
                const int x = 2 * c, next = std::min(x + 1, src.right - 1);
                const int luma = std::min((y[x] + y[next] + 1) >> 1, 1023);
                const size_t u = size_t(rowTop[luma]) * counted + column[std::min<int>(cb[c], 1023)],
                             d = size_t(rowBottom[luma]) * counted + column[std::min<int>(cr[c], 1023)];
                if (u == cellUp && d == cellDown) {
                    ++run;
                    continue;
                }
                if (run) {
                    up[cellUp] += run;
                    down[cellDown] += run;
                }
                cellUp = u;
                cellDown = d;
                run = 1;
            }
            if (run) {
                up[cellUp] += run;
                down[cellDown] += run;
            }
        }
    });
    // Each half spreads the pairs of every other line over a plane twice as
    // wide as high: brighter per count than the vectorscope.
    const Gain gain(double(lines) * (c1 - c0) / (w / 4.0), src.intensity);
    const std::vector<const uint32_t *> parts = scratch.counted();
    const int *source = shown.data();
    pool.run(2 * h, [&](unsigned, int a, int b) {
        for (int row = a; row < b; ++row) {
            const size_t first = size_t(row) * counted;
            uint16_t *o = row < h ? top->r16Data() + size_t(row) * w : bottom->r16Data() + size_t(row - h) * w;
            for (int x = 0; x < w; ++x) {
                const int k = source[x];
                uint32_t sum = 0;
                if (k >= 0)
                    for (const uint32_t *part : parts)
                        sum += part[first + size_t(k)];
                o[x] = gain(sum);
            }
        }
    });
}

namespace {

// Two stacked planes share the trace's height.
class YcbcrPlotKernel : public ScopeKernel {
public:
    explicit YcbcrPlotKernel(const Layout &l) : m_w(l.answerW), m_h(l.answerH / 2) {}

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        std::vector<Plane> &ps = *planes;
        ps.resize(2);
        intensityPlane(&ps[0], m_w, m_h, kTraceGreen);
        intensityPlane(&ps[1], m_w, m_h, kTraceGreen);
        drawYcbcrPlot(src, pool, scratch, &ps[1], &ps[0]);
    }

private:
    int m_w, m_h;
};

} // namespace

ScopeKernelPtr ycbcrPlotKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<YcbcrPlotKernel>(l);
}

} // namespace felmar
