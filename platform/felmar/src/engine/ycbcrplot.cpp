#include "engine/density.h"
#include "engine/plots.h"
#include "engine/videoscope.h"

#include <algorithm>
#include <cstddef>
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

// Where a luma code and a chroma code count in a half of the counters:
// the luma's row counted from the centre line (black: the top half's last
// row and the bottom half's first; code * rows / 1024 never reaches the
// rows) and the chroma's column (a wide plane's counters keep a column per
// code).
struct CellMap {
    uint32_t rows, scale, across;
};

// Pixel pairs whose cells are worked out at a time: the counters are too
// large for the first-level cache, so each addition waits for its cell;
// the parts of a chunk's cells are worked out first, without a look-up, in
// loops of a fixed length that the compiler vectorises, and the additions
// then follow one another with little between them.
constexpr int kChunk = 64;
struct ChunkCells {
    uint32_t row[2 * kChunk]; // a luma sample's row, as an offset
    uint32_t column[kChunk];  // a pair's chroma column
};
// The luma codes a worker met.
struct LumaRange {
    uint16_t lo = 1023, hi = 0;
};

// The samples of a row's last pairs, too few for a chunk, with the rest
// of the chunk filled with the last pixel's (not counted): the chunk's
// loops keep their length, and the luma range stays that of the samples.
struct ChunkSamples {
    uint16_t y[2 * kChunk], chroma[kChunk];

    // n pairs, of the last one its first pixel alone when `oddEnd`.
    void take(const uint16_t *ys, const uint16_t *cs, int n, bool oddEnd)
    {
        const int lumas = 2 * n - (oddEnd ? 1 : 0);
        std::fill(std::copy_n(ys, lumas, y), y + 2 * kChunk, ys[lumas - 1]);
        std::fill(std::copy_n(cs, n, chroma), chroma + kChunk, cs[n - 1]);
    }
};

// The parts of the cells of kChunk pixel pairs (codes clamped to ten
// bits): each luma sample's row and each pair's chroma column.
__attribute__((target_clones("avx2", "default"))) void cellsOfChunk(const uint16_t *y, const uint16_t *chroma,
                                                                     const CellMap &m, ChunkCells *out,
                                                                     LumaRange *range)
{
    uint16_t lo = range->lo, hi = range->hi;
    for (int k = 0; k < 2 * kChunk; ++k) {
        const uint16_t luma = std::min<uint16_t>(y[k], 1023);
        lo = std::min(lo, luma);
        hi = std::max(hi, luma);
        out->row[k] = ((luma * m.rows) >> 10) * m.across;
    }
    range->lo = lo;
    range->hi = hi;
    for (int j = 0; j < kChunk; ++j)
        out->column[j] = (std::min<uint32_t>(chroma[j], 1023) * m.scale) >> 10;
}

// The first n pairs of a chunk counted into a half whose centre line's
// first cell is `centre` (the top half's rows go up from it, the bottom
// half's down), of the last pair only its first pixel when `oddEnd`.
template <bool Up> void countChunk(const ChunkCells &c, int n, bool oddEnd, uint32_t *centre)
{
    auto cell = [&](int j, uint32_t row) {
        return Up ? ptrdiff_t(c.column[j]) - ptrdiff_t(row) : ptrdiff_t(c.column[j] + row);
    };
    for (int j = 0; j < n; ++j) {
        ++centre[cell(j, c.row[2 * j])];
        if (j + 1 < n || !oddEnd)
            ++centre[cell(j, c.row[2 * j + 1])];
    }
}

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
        bool counted[2] = {false, false}; // per half
        int lo = 1024, hi = -1;
    };
    std::vector<Worker> workers(pool.size());
    // An odd right edge leaves a last pair of its first pixel alone (the
    // pairs before it have their second pixel in the source).
    const bool oddRight = std::max(c0, std::min(c1, src.right / 2)) < c1;
    const CellMap map{uint32_t(h), w > counted ? 1024u : uint32_t(w), uint32_t(counted)};
    // Lines [l0, l1) into one half of a worker's counters: luma against Cb
    // in the top half, against Cr in the bottom one.
    auto countHalf = [&](bool topHalf, int l0, int l1, uint32_t *acc, LumaRange *range) {
        uint32_t *centre = topHalf ? acc + size_t(h - 1) * counted : acc + cells;
        ChunkCells chunk;
        for (int r = src.top + l0; r < src.top + l1; ++r) {
            const uint16_t *y = f.row(r), *chroma = topHalf ? f.cbRow(r) : f.crRow(r);
            for (int c = c0; c < c1; c += kChunk) {
                const int n = std::min(kChunk, c1 - c);
                const bool oddEnd = oddRight && c + n == c1;
                if (n == kChunk && !oddEnd) {
                    cellsOfChunk(y + 2 * c, chroma + c, map, &chunk, range);
                } else {
                    ChunkSamples rest;
                    rest.take(y + 2 * c, chroma + c, n, oddEnd);
                    cellsOfChunk(rest.y, rest.chroma, map, &chunk, range);
                }
                if (topHalf)
                    countChunk<true>(chunk, n, oddEnd, centre);
                else
                    countChunk<false>(chunk, n, oddEnd, centre);
            }
        }
    };
    // The work is each half's lines: a worker counting one half for the
    // lines it takes adds into half a plane of counters, so that more of
    // them stay in its core's cache, at the cost of reading the lines'
    // samples once more than one counting both halves would.
    pool.run(2 * lines, kCountingParts, [&](unsigned worker, int i0, int i1) {
        Worker &k = workers[worker];
        k.acc = scratch.counters(worker);
        LumaRange range;
        for (int half = 0; half < 2; ++half) {
            const int l0 = std::max(i0 - half * lines, 0), l1 = std::min(i1 - half * lines, lines);
            if (l0 >= l1)
                continue;
            countHalf(half == 0, l0, l1, k.acc, &range);
            k.counted[half] = true;
        }
        if (range.lo <= range.hi) {
            k.lo = std::min(k.lo, int(range.lo));
            k.hi = std::max(k.hi, int(range.hi));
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
                if (k.counted[row < h ? 0 : 1] && k.hi >= 0 && rowBottom[k.lo] <= band && rowBottom[k.hi] >= band)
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
