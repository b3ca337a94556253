#include "engine/density.h"
#include "engine/plots.h"
#include "engine/videoscope.h"
#include "engine/ycbcrcells.h"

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

// A half of counters of four bytes per cell up to this many cells (a
// small or medium panel's) stays in a core's second-level cache, where
// the additions find them soonest; a larger half (the widest panels')
// counts in two bytes per cell, half the memory, at the cost of a test for
// a wrap on every addition: a counter that wraps carries into a spill
// counter of its own, read only for the bands that carried.
constexpr size_t kMostWideCells = size_t(1) << 18;

// One worker's counters of one half: a counter per cell and, where they
// are narrow, the carries of those that wrapped.
template <typename Count> struct HalfCounters {
    static constexpr bool kNarrow = sizeof(Count) < sizeof(uint32_t);
    Count *count;
    uint32_t *spill;  // carries per cell, of the bands marked in `spilled`
    uint8_t *spilled; // per band
    uint32_t across;

    void add(const uint32_t *cell, int n)
    {
        for (int k = 0; k < n; ++k) {
            if constexpr (kNarrow) {
                if (__builtin_expect(++count[cell[k]] == 0, 0)) {
                    ++spill[cell[k]];
                    spilled[cell[k] / across] = 1;
                }
            } else {
                ++count[cell[k]];
            }
        }
    }
};

// Where a worker's counters of both halves lie in its scratch: the
// counters, then (narrow ones) their carries and the bands of each half
// that carried.
template <typename Count> struct ScratchLayout {
    size_t cells; // of a half
    int bands;
    uint32_t across;

    size_t countWords() const { return (2 * cells * sizeof(Count) + 3) / 4; }
    size_t words() const
    {
        return HalfCounters<Count>::kNarrow ? countWords() + 2 * cells + (2 * size_t(bands) + 3) / 4 : countWords();
    }
    HalfCounters<Count> half(uint32_t *words, int i) const
    {
        uint32_t *spill = words + countWords();
        return {reinterpret_cast<Count *>(words) + i * cells, spill + i * cells,
                reinterpret_cast<uint8_t *>(spill + 2 * cells) + i * bands, across};
    }
};

// The two halves counted in counters of `Count`, then drawn.
template <typename Count>
void countAndDraw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *top, Plane *bottom)
{
    constexpr bool kNarrow = HalfCounters<Count>::kNarrow;
    const Frame &f = *src.frame;
    const int w = top->width, h = top->height;
    // A plane wider than the codes lights one column per chroma code: the
    // counters keep a column per code there and the columns between them
    // stay dark, which halves the counters of the widest panels.
    const int counted = std::min(w, 1024);
    const size_t cells = size_t(counted) * h;
    const ScratchLayout<Count> layout{cells, h, uint32_t(counted)};
    scratch.begin(pool.size(), layout.words());
    // The band of a luma code in each half counted from the centre line
    // (black: the top plane's last row and the bottom plane's first), and
    // the plane column of each counter column.
    int rowBottom[1024], planeX[1024];
    for (int code = 0; code < 1024; ++code) {
        const int x = std::min(w - 1, code * w / 1024);
        planeX[w > counted ? code : x] = x;
        rowBottom[code] = std::min(h - 1, code * h / 1024);
    }
    // Every luma sample of every line with its pixel pair's Cb and Cr.
    // Each worker notes the luma codes it met: the bands outside them stay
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
    const YcbcrCells cellsOf(uint32_t(h), w > counted ? 1024u : uint32_t(w), uint32_t(counted));
    // Lines [l0, l1) into one half of a worker's counters: luma against Cb
    // in the top half, against Cr in the bottom one.
    auto countHalf = [&](bool topHalf, int l0, int l1, HalfCounters<Count> half, LumaRange *range) {
        uint32_t cell[2 * kYcbcrChunk];
        for (int r = src.top + l0; r < src.top + l1; ++r) {
            const uint16_t *y = f.row(r), *chroma = topHalf ? f.cbRow(r) : f.crRow(r);
            for (int c = c0; c < c1; c += kYcbcrChunk) {
                const int n = std::min(kYcbcrChunk, c1 - c);
                half.add(cell, cellsOf.chunk(y + 2 * c, chroma + c, n, oddRight && c + n == c1, cell, range));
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
            countHalf(half == 0, l0, l1, layout.half(k.acc, half), &range);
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
        struct Lit {
            Count *count;
            uint32_t *spill; // null where the band carried nothing
        };
        std::vector<Lit> lit;
        lit.reserve(workers.size());
        for (int row = a; row < b; ++row) {
            // The luma codes of the row: decreasing down the top half,
            // increasing down the bottom one.
            const int i = row < h ? 0 : 1;
            const int band = row < h ? h - 1 - row : row - h;
            uint16_t *o = row < h ? top->r16Data() + size_t(row) * w : bottom->r16Data() + size_t(row - h) * w;
            lit.clear();
            for (const Worker &k : workers)
                if (k.counted[i] && k.hi >= 0 && rowBottom[k.lo] <= band && rowBottom[k.hi] >= band) {
                    const HalfCounters<Count> c = layout.half(k.acc, i);
                    const size_t first = size_t(band) * counted;
                    uint32_t *spill = nullptr;
                    if constexpr (kNarrow) {
                        if (c.spilled[band])
                            spill = c.spill + first;
                        c.spilled[band] = 0;
                    }
                    lit.push_back({c.count + first, spill});
                }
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
                for (const Lit &c : lit) {
                    for (int x = i0; x < i1; ++x)
                        any |= c.count[x];
                    if (c.spill)
                        for (int x = i0; x < i1; ++x)
                            any |= c.spill[x];
                }
                if (!any) {
                    if (counted == w)
                        std::fill(o + i0, o + i1, uint16_t(0));
                    continue;
                }
                uint32_t sum[kBlock] = {};
                for (const Lit &c : lit) {
                    for (int x = i0; x < i1; ++x) {
                        sum[x - i0] += c.count[x];
                        c.count[x] = 0;
                    }
                    if constexpr (kNarrow)
                        if (c.spill)
                            for (int x = i0; x < i1; ++x) {
                                sum[x - i0] += c.spill[x] << (8 * sizeof(Count));
                                c.spill[x] = 0;
                            }
                }
                for (int x = i0; x < i1; ++x)
                    o[planeX[x]] = gain(sum[x - i0]);
            }
        }
    });
    for (size_t k = 0; k < workers.size(); ++k)
        if (workers[k].acc)
            scratch.zeroed(unsigned(k));
}

} // namespace

void drawYcbcrPlot(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *top, Plane *bottom)
{
    const int w = top->width, h = top->height;
    if (w <= 0 || h <= 0 || src.right <= src.left || src.bottom <= src.top)
        return;
    if (size_t(std::min(w, 1024)) * size_t(h) > kMostWideCells)
        countAndDraw<uint16_t>(src, pool, scratch, top, bottom);
    else
        countAndDraw<uint32_t>(src, pool, scratch, top, bottom);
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
