#include "engine/density.h"
#include "engine/plots.h"
#include "engine/videoscope.h"
#include "engine/ycbcrcells.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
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

// A worker's counters of one half: a counter per cell and, where they are
// narrow, the carries of those that wrapped (and the bands that carried).
template <typename Count> struct HalfCounters {
    static constexpr bool kNarrow = sizeof(Count) < sizeof(uint32_t);
    static size_t countWords(size_t cells) { return (cells * sizeof(Count) + 3) / 4; }
    Count *count;
    uint32_t *spill;
    uint8_t *spilled;
    uint32_t across;

    // Scratch words for `cells` counters of `bands` bands.
    static size_t words(size_t cells, int bands)
    {
        return kNarrow ? countWords(cells) + cells + (size_t(bands) + 3) / 4 : countWords(cells);
    }
    HalfCounters(uint32_t *scratch, size_t cells, uint32_t across)
        : count(reinterpret_cast<Count *>(scratch)), spill(kNarrow ? scratch + countWords(cells) : nullptr),
          spilled(kNarrow ? reinterpret_cast<uint8_t *>(spill + cells) : nullptr), across(across)
    {
    }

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

// A row of the intensities of a plane or of the counts they are made of.
uint16_t *rowOf(Plane *plane, int row)
{
    return plane->r16Data() + size_t(row) * size_t(plane->width);
}
uint32_t *rowOf(CellCounts *counts, int row)
{
    return counts->n.data() + size_t(row) * size_t(counts->width);
}

// The two halves counted in counters of `Count`, then drawn into intensity
// planes or written as the counts those are made of (Target Plane or
// CellCounts).
template <typename Count, typename Target>
void countAndDraw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Target *top, Target *bottom)
{
    constexpr bool kCounts = std::is_same_v<Target, CellCounts>;
    constexpr bool kNarrow = HalfCounters<Count>::kNarrow;
    const Frame &f = *src.frame;
    const int w = top->width, h = top->height;
    // A plane wider than the codes lights one column per chroma code: the
    // counters keep a column per code there and the columns between them
    // stay dark, which halves the counters of the widest panels.
    const int counted = std::min(w, 1024);
    const size_t cells = size_t(counted) * h;
    scratch.begin(pool.size(), HalfCounters<Count>::words(cells, h));
    // The band of a luma code in each half counted from the centre line
    // (black: the top plane's last row and the bottom plane's first), and
    // the plane column of each counter column.
    int rowBottom[1024], planeX[1024];
    for (int code = 0; code < 1024; ++code) {
        const int x = std::min(w - 1, code * w / 1024);
        planeX[w > counted ? code : x] = x;
        rowBottom[code] = std::min(h - 1, code * h / 1024);
    }
    const int c0 = src.left / 2, c1 = std::min((src.right + 1) / 2, f.chromaWidth());
    const int lines = src.bottom - src.top;
    // An odd right edge leaves a last pair of its first pixel alone (the
    // pairs before it have their second pixel in the source).
    const bool oddRight = std::max(c0, std::min(c1, src.right / 2)) < c1;
    const YcbcrCells cellsOf(uint32_t(h), w > counted ? 1024u : uint32_t(w), uint32_t(counted));
    // Every luma sample of every line with its pixel pair's chroma: luma
    // against Cb in the top half, against Cr in the bottom one. Notes the
    // luma codes met: the bands outside them stay dark.
    auto countHalf = [&](bool topHalf, HalfCounters<Count> half, LumaRange *range) {
        uint32_t cell[2 * kYcbcrChunk];
        for (int r = src.top; r < src.bottom; ++r) {
            const uint16_t *y = f.row(r), *chroma = topHalf ? f.cbRow(r) : f.crRow(r);
            for (int c = c0; c < c1; c += kYcbcrChunk) {
                const int n = std::min(kYcbcrChunk, c1 - c);
                half.add(cell, cellsOf.chunk(y + 2 * c, chroma + c, n, oddRight && c + n == c1, cell, range));
            }
        }
    };
    // Each half spreads the picture's samples over a plane twice as wide as
    // high: brighter per count than the vectorscope.
    const GainTable gain(Gain(double(lines) * (src.right - src.left) / (w / 4.0), src.intensity), cells / 4);
    // A half's counters to its plane's intensities, each set back to zero
    // (the next frame needs no clearing).
    auto drawHalf = [&](bool topHalf, HalfCounters<Count> half, const LumaRange &range) {
        Target *plane = topHalf ? top : bottom;
        for (int row = 0; row < h; ++row) {
            // The luma codes of the row: decreasing down the top half,
            // increasing down the bottom one.
            const int band = topHalf ? h - 1 - row : row;
            auto *o = rowOf(plane, row);
            const bool lit = range.lo <= range.hi && rowBottom[range.lo] <= band && rowBottom[range.hi] >= band;
            if (counted < w || !lit)
                std::fill(o, o + w, 0);
            if (!lit)
                continue;
            Count *count = half.count + size_t(band) * counted;
            uint32_t *spill = nullptr;
            if constexpr (kNarrow) {
                if (half.spilled[band])
                    spill = half.spill + size_t(band) * counted;
                half.spilled[band] = 0;
            }
            // A trace lights few cells of a row: blocks of dark cells are
            // told at once, and only lit blocks are written back to zero.
            // Whole blocks have a fixed length, which the compiler
            // vectorises.
            constexpr int kBlock = 16;
            auto block = [&](int i0, auto n) {
                uint32_t any = 0;
                for (int x = 0; x < n; ++x)
                    any |= count[i0 + x];
                if (spill)
                    for (int x = 0; x < n; ++x)
                        any |= spill[i0 + x];
                if (!any) {
                    if (counted == w)
                        std::fill(o + i0, o + i0 + n, 0);
                    return;
                }
                uint32_t sum[kBlock];
                for (int x = 0; x < n; ++x) {
                    sum[x] = count[i0 + x];
                    count[i0 + x] = 0;
                }
                if constexpr (kNarrow)
                    if (spill)
                        for (int x = 0; x < n; ++x) {
                            sum[x] += spill[i0 + x] << (8 * sizeof(Count));
                            spill[i0 + x] = 0;
                        }
                for (int x = 0; x < n; ++x) {
                    if constexpr (kCounts)
                        o[planeX[i0 + x]] = sum[x];
                    else
                        o[planeX[i0 + x]] = gain(sum[x]);
                }
            };
            int i0 = 0;
            for (; i0 + kBlock <= counted; i0 += kBlock)
                block(i0, std::integral_constant<int, kBlock>());
            if (i0 < counted)
                block(i0, counted - i0);
        }
    };
    // Each half is one part of the loop: the worker that counts it draws
    // it too, from counters still in its core's cache, and no two workers'
    // counters are summed. A worker that takes both halves counts the
    // second in the counters the first left at zero.
    std::vector<uint8_t> used(pool.size(), 0);
    constexpr int kHalves = 2;
    pool.run(kHalves, kHalves, [&](unsigned worker, int first, int last) {
        const HalfCounters<Count> half(scratch.counters(worker), cells, uint32_t(counted));
        used[worker] = 1;
        for (int i = first; i < last; ++i) {
            LumaRange range;
            countHalf(i == 0, half, &range);
            drawHalf(i == 0, half, range);
        }
    });
    for (size_t k = 0; k < used.size(); ++k)
        if (used[k])
            scratch.zeroed(unsigned(k));
}

template <typename Target>
void ycbcrPlot(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Target *top, Target *bottom)
{
    const int w = top->width, h = top->height;
    if (w <= 0 || h <= 0 || src.right <= src.left || src.bottom <= src.top)
        return;
    if (size_t(std::min(w, 1024)) * size_t(h) > kMostWideCells)
        countAndDraw<uint16_t>(src, pool, scratch, top, bottom);
    else
        countAndDraw<uint32_t>(src, pool, scratch, top, bottom);
}

} // namespace

void drawYcbcrPlot(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *top, Plane *bottom)
{
    ycbcrPlot(src, pool, scratch, top, bottom);
}

void countYcbcrPlot(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, CellCounts *top,
                    CellCounts *bottom)
{
    ycbcrPlot(src, pool, scratch, top, bottom);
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
