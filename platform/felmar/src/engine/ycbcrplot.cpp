#include "engine/density.h"
#include "engine/plots.h"
#include "engine/videoscope.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace felmar {

namespace {

// Gain() of every count up to the first that reaches full scale, a
// look-up in place of the floating-point scaling of every cell; at most
// `most` counts (a fraction of the cells, so that the table never costs
// more than it saves), the rest worked out.
class GainTable {
public:
    GainTable(const Gain &gain, size_t most) : m_gain(gain)
    {
        m_levels.reserve(std::min<size_t>(most, 1024));
        for (uint32_t c = 0; c < std::max<size_t>(most, 1); ++c) {
            m_levels.push_back(gain(c));
            if (m_levels.back() == 65535) {
                m_full = true;
                break;
            }
        }
        m_last = uint32_t(m_levels.size() - 1);
    }
    uint16_t operator()(uint32_t count) const
    {
        if (count <= m_last)
            return m_levels[count];
        return m_full ? 65535 : m_gain(count);
    }

private:
    Gain m_gain;
    std::vector<uint16_t> m_levels;
    uint32_t m_last = 0;
    bool m_full = false;
};

} // namespace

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
    // The row of a luma code in each half counted from the centre line
    // (black: the top plane's last row and the bottom plane's first), and
    // the plane column of each counter column.
    int rowBottom[1024], planeX[1024];
    for (int code = 0; code < 1024; ++code) {
        const int x = std::min(w - 1, code * w / 1024);
        planeX[w > counted ? code : x] = x;
        rowBottom[code] = std::min(h - 1, code * h / 1024);
    }
    // Every luma sample of every line with its pixel pair's Cb and Cr.
    // Each worker notes the luma codes it met: the rows outside them stay
    // dark.
    const int c0 = src.left / 2, c1 = std::min((src.right + 1) / 2, f.chromaWidth());
    const int lines = src.bottom - src.top;
    struct Worker {
        uint32_t *acc = nullptr;
        int lo = 1024, hi = -1;
    };
    std::vector<Worker> workers(pool.size());
    // The cell of a luma code's row in each half (code * size / 1024 never
    // reaches the size) and the column of a chroma code, looked up: a
    // pair's cells are then two sums. A wide plane's counters keep a
    // column per code.
    const uint32_t uh = uint32_t(h), scale = w > counted ? 1024 : uint32_t(w), across = uint32_t(counted);
    uint32_t rowUp[1024], rowDown[1024], column[1024];
    for (uint32_t code = 0; code < 1024; ++code) {
        const uint32_t offset = ((code * uh) >> 10) * across;
        rowUp[code] = uint32_t(h - 1) * across - offset;
        rowDown[code] = uint32_t(cells) + offset;
        column[code] = (code * scale) >> 10;
    }
    // The pairs whose second pixel lies in the source; an odd right edge
    // leaves one pair of its first pixel alone.
    const int whole = std::max(c0, std::min(c1, src.right / 2));
    pool.run(lines, kCountingParts, [&](unsigned worker, int l0, int l1) {
        uint32_t *acc = workers[worker].acc = scratch.counters(worker);
        uint16_t lo = 1023, hi = 0;
        // Runs of pairs in the same two cells are added at once.
        uint32_t cellUp = 0, cellDown = 0, run = 0;
        auto add = [&](uint32_t luma, uint32_t u, uint32_t v) {
            const uint32_t up = rowUp[luma] + column[u], down = rowDown[luma] + column[v];
            if (up == cellUp && down == cellDown) {
                ++run;
                return;
            }
            acc[cellUp] += run;
            acc[cellDown] += run;
            cellUp = up;
            cellDown = down;
            run = 1;
        };
        // A chunk's lumas and chroma codes (clamped to ten bits) in a loop
        // the compiler vectorises, then its cells.
        constexpr int kChunk = 64;
        uint16_t lumas[2 * kChunk], us[kChunk], vs[kChunk];
        for (int r = src.top + l0; r < src.top + l1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int c = c0; c < whole; c += kChunk) {
                const int n = std::min(kChunk, whole - c);
                const uint16_t *yp = y + 2 * c, *cbp = cb + c, *crp = cr + c;
                for (int j = 0; j < 2 * n; ++j) {
                    const uint16_t luma = std::min<uint16_t>(yp[j], 1023);
                    lo = std::min(lo, luma);
                    hi = std::max(hi, luma);
                    lumas[j] = luma;
                }
                for (int j = 0; j < n; ++j) {
                    us[j] = std::min<uint16_t>(cbp[j], 1023);
                    vs[j] = std::min<uint16_t>(crp[j], 1023);
                }
                for (int j = 0; j < n; ++j) {
                    add(lumas[2 * j], us[j], vs[j]);
                    add(lumas[2 * j + 1], us[j], vs[j]);
                }
            }
            if (whole < c1) { // the odd edge's pair
                const uint16_t luma = std::min<uint16_t>(y[2 * whole], 1023);
                lo = std::min(lo, luma);
                hi = std::max(hi, luma);
                add(luma, std::min<uint16_t>(cb[whole], 1023), std::min<uint16_t>(cr[whole], 1023));
            }
        }
        acc[cellUp] += run;
        acc[cellDown] += run;
        if (lo <= hi) {
            workers[worker].lo = std::min(workers[worker].lo, int(lo));
            workers[worker].hi = std::max(workers[worker].hi, int(hi));
        }
    });
    // Each half spreads the picture's samples over a plane twice as wide as
    // high: brighter per count than the vectorscope.
    const GainTable gain(Gain(double(lines) * (src.right - src.left) / (w / 4.0), src.intensity), cells / 4);
    // A row of a half: the workers' counters of the row summed and set
    // back to zero (the next frame needs no clearing), then the intensities.
    poolFor(pool, 2 * cells).run(2 * h, [&](unsigned, int a, int b) {
        std::vector<uint32_t *> lit;
        lit.reserve(workers.size());
        for (int row = a; row < b; ++row) {
            // The luma codes of the row: decreasing down the top half,
            // increasing down the bottom one.
            const int band = row < h ? h - 1 - row : row - h;
            uint16_t *o = row < h ? top->r16Data() + size_t(row) * w : bottom->r16Data() + size_t(row - h) * w;
            const size_t first = row < h ? size_t(row) * counted : cells + size_t(row - h) * counted;
            lit.clear();
            for (const Worker &k : workers)
                if (k.acc && k.hi >= 0 && rowBottom[k.lo] <= band && rowBottom[k.hi] >= band)
                    lit.push_back(k.acc + first);
            if (counted < w || lit.empty())
                std::fill(o, o + w, uint16_t(0));
            if (lit.empty())
                continue;
            // A trace lights few cells of a row: blocks of dark cells are
            // told at once, and only lit blocks are written back to zero.
            constexpr int kBlock = 16;
            for (int i0 = 0; i0 < counted; i0 += kBlock) {
                const int i1 = std::min(counted, i0 + kBlock);
                uint32_t any = 0;
                for (const uint32_t *c : lit)
                    for (int i = i0; i < i1; ++i)
                        any |= c[i];
                if (!any) {
                    if (counted == w)
                        std::fill(o + i0, o + i1, uint16_t(0));
                    continue;
                }
                uint32_t sum[kBlock] = {};
                for (uint32_t *c : lit)
                    for (int i = i0; i < i1; ++i) {
                        sum[i - i0] += c[i];
                        c[i] = 0;
                    }
                for (int i = i0; i < i1; ++i)
                    o[planeX[i]] = gain(sum[i - i0]);
            }
        }
    });
    for (size_t k = 0; k < workers.size(); ++k)
        if (workers[k].acc)
            scratch.zeroed(unsigned(k));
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
