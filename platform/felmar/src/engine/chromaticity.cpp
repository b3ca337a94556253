#include "engine/beam.h"
#include "engine/density.h"
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/videoscope.h"
#include "engine/scopetables.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <type_traits>
#include <vector>

namespace felmar {

namespace {

// "Black" off: the diagram's background shows, dimmed, the colour of each
// chromaticity inside the spectral locus (BT.709 display colours).
const std::vector<uint32_t> &locusColours(int grid)
{
    static const std::vector<uint32_t> colours = [grid] {
        std::vector<uint32_t> c(size_t(grid) * grid, 0xFF000000u);
        for (int gy = 0; gy < grid; ++gy)
            for (int gx = 0; gx < grid; ++gx) {
                const double x = (gx + 0.5) / grid * kCieXRange, y = (1 - (gy + 0.5) / grid) * kCieYRange;
                if (!insideLocus(x, y) || y <= 0)
                    continue;
                const double X = x / y, Z = (1 - x - y) / y;
                double rgb[3] = {3.2406 * X - 1.5372 - 0.4986 * Z, -0.9689 * X + 1.8758 + 0.0415 * Z,
                                 0.0557 * X - 0.2040 + 1.0570 * Z};
                const double peak = std::max({rgb[0], rgb[1], rgb[2], 1e-6});
                int v[3];
                for (int k = 0; k < 3; ++k)
                    v[k] = int(std::lround(0.35 * 255 * std::pow(std::clamp(rgb[k] / peak, 0.0, 1.0), 1 / 2.2)));
                c[size_t(gy) * grid + gx] = bgra(v[0], v[1], v[2]);
            }
        return c;
    }();
    return colours;
}

// The light display's background: white, and the diagram's colours
// lightened keeping their hues.
const std::vector<uint32_t> &lightLocusColours(int grid)
{
    static const std::vector<uint32_t> colours = [grid] {
        std::vector<uint32_t> c = locusColours(grid);
        for (uint32_t &px : c)
            px = (px & 0xFFFFFFu) == 0 ? 0xFFFFFFFFu : px + 0x00A6A6A6u; // each channel is at most 0x59
        return c;
    }();
    return colours;
}

// The cells one worker counted into: its counters, and each cell it lit,
// noted once when its counter leaves zero (a diagram lights a few thousand
// of its quarter million cells, so the sum, the box and the clearing go
// over these alone).
struct CountedCells {
    uint32_t *acc = nullptr, *lit = nullptr;
    size_t count = 0;
    // Counts `at` by `n`.
    void add(uint32_t at, uint32_t n)
    {
        lit[count] = at;
        count += acc[at] == 0;
        acc[at] += n;
    }
};

// Each row y of `out` (`w` x `h`) the brightest of rows y - reach .. y +
// reach of `in` (clipped at its ends), in a few passes whatever the reach:
// over blocks of the window's height, the brightest from each block's start
// down to each row and from each row to the block's end; a window spans at
// most two blocks, so each output row is the larger of two. Rows past the
// ends count as dark.
void spreadDown(const uint16_t *in, int w, int h, int reach, uint16_t *out)
{
    const int k = 2 * reach + 1, rows = h + 2 * reach;
    static thread_local std::vector<uint16_t> dark, fromStart, toEnd;
    dark.assign(size_t(w), 0);
    fromStart.resize(size_t(rows) * w);
    toEnd.resize(size_t(rows) * w);
    auto padded = [&](int i) { return i < reach || i >= h + reach ? dark.data() : in + size_t(i - reach) * w; };
    for (int b = 0; b < rows; b += k) {
        const int e = std::min(rows, b + k);
        uint16_t *g = fromStart.data() + size_t(b) * w;
        std::copy(padded(b), padded(b) + w, g);
        for (int i = b + 1; i < e; ++i, g += w) {
            const uint16_t *p = padded(i);
            for (int x = 0; x < w; ++x)
                g[x + w] = std::max(g[x], p[x]);
        }
        uint16_t *t = toEnd.data() + size_t(e - 1) * w;
        std::copy(padded(e - 1), padded(e - 1) + w, t);
        for (int i = e - 2; i >= b; --i, t -= w) {
            const uint16_t *p = padded(i);
            for (int x = 0; x < w; ++x)
                t[x - w] = std::max(t[x], p[x]);
        }
    }
    for (int y = 0; y < h; ++y) {
        const uint16_t *a = toEnd.data() + size_t(y) * w, *b = fromStart.data() + size_t(y + k - 1) * w;
        uint16_t *o = out + size_t(y) * w;
        for (int x = 0; x < w; ++x)
            o[x] = std::max(a[x], b[x]);
    }
}

// The diagram's cells: one per 2 x 2 pixels of its plane.
constexpr int kGrid = kCieSize / 2;
// Pixels converted at a time: a chunk's values stay in the first-level
// cache.
constexpr int kChunk = 64;
// Every kLineStep-th line is counted.
constexpr int kLineStep = 4;

// A pixel's R'G'B' in 1/4096 of full scale from its codes: the luma part,
// then a chroma code's two parts (R' or B', and G'), read as one pair.
struct ChromaPart {
    int16_t rb, g;
};
struct PixelParts {
    int32_t y[1024];
    ChromaPart cb[1024], cr[1024];
    explicit PixelParts(Matrix m)
    {
        const RgbTables &t = tablesOf<RgbReader>(m).t;
        std::copy(t.y, t.y + 1024, y);
        for (int c = 0; c < 1024; ++c) {
            cb[c] = {int16_t(t.bCb[c]), int16_t(t.gCb[c])};
            cr[c] = {int16_t(t.rCr[c]), int16_t(t.gCr[c])};
        }
    }
};

// The R'G'B' values that parts of any matrix sum to: [first, first + count).
struct PartSums {
    int32_t first = 0, count = 0;
    PartSums()
    {
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (Matrix m : {Matrix::Bt601, Matrix::Bt709, Matrix::Bt2020}) {
            const PixelParts &p = tablesOf<PixelParts>(m);
            // Lowest and highest of the luma part, a Cr code's R' part, a
            // Cb code's B' part, and the two G' parts.
            int32_t low[5], high[5];
            std::fill(low, low + 5, INT32_MAX);
            std::fill(high, high + 5, INT32_MIN);
            for (int c = 0; c < 1024; ++c) {
                const int32_t v[5] = {p.y[c], p.cr[c].rb, p.cb[c].rb, p.cb[c].g, p.cr[c].g};
                for (int i = 0; i < 5; ++i) {
                    low[i] = std::min(low[i], v[i]);
                    high[i] = std::max(high[i], v[i]);
                }
            }
            lo = std::min({lo, low[0] + low[1], low[0] + low[2], low[0] + low[3] + low[4]});
            hi = std::max({hi, high[0] + high[1], high[0] + high[2], high[0] + high[3] + high[4]});
        }
        first = lo;
        count = hi - lo + 1;
    }
};

// Linear light of every R'G'B' value the parts can sum to, so that a value
// is looked up without a clamp: the light of 0 below black, of 1 above
// white.
struct LinearLight {
    int32_t transfer = -1;
    std::vector<float> table;
    const float *at = nullptr; // at[v]: the light of value v
    void follow(int32_t t)
    {
        if (transfer == t && at)
            return;
        static const PartSums sums;
        table.resize(size_t(sums.count));
        for (int i = 0; i < sums.count; ++i)
            table[size_t(i)] = float(toLinear(t, (i + sums.first) / 4096.0));
        at = table.data() - sums.first;
        transfer = t;
    }
};

// A chunk's pixels as linear light.
struct ChunkLight {
    float r[kChunk], g[kChunk], b[kChunk];
};

// Each pixel's cell, -1 outside the diagram. One loop of a fixed length
// over arrays, which the compiler vectorises (eight pixels at a time where
// the processor has AVX2).
__attribute__((target_clones("avx2", "default"))) void cellsOf(const float *k, const ChunkLight &l, int32_t *cell)
{
    for (int i = 0; i < kChunk; ++i) {
        const float X = k[0] * l.r[i] + k[1] * l.g[i] + k[2] * l.b[i],
                    Y = k[3] * l.r[i] + k[4] * l.g[i] + k[5] * l.b[i],
                    Z = k[6] * l.r[i] + k[7] * l.g[i] + k[8] * l.b[i], sum = X + Y + Z;
        const float inv = 1.0f / sum;
        const float fx = X * inv * (kGrid / float(kCieXRange)), fy = (1.0f - Y * inv * float(1 / kCieYRange)) * kGrid;
        // Range checked before the conversion to int: black gives
        // infinities or NaN here, whose conversion is undefined. Selects,
        // not branches, so that the loop vectorises: -1 outside.
        const bool inside =
            (sum > 1e-9f) & (fx > -1.0f) & (fx < float(kGrid)) & (fy > -1.0f) & (fy < float(kGrid));
        const int gx = inside ? int(fx) : 0, gy = inside ? int(fy) : 0;
        cell[i] = inside ? gy * kGrid + gx : -1;
    }
}

} // namespace

bool DiagramMemory::plainSince(const Plane &plane, uint32_t plain, int *first, int *last) const
{
    const uint32_t *px = plane.bgraData();
    const size_t n = size_t(kCieSize) * kCieSize;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Drawing &d : m_drawings)
        if (d.data == plane.data.data() && d.plain == plain && plane.data.size() == 4 * n && px[0] == plain &&
            px[n - 1] == plain) {
            *first = d.first;
            *last = d.last;
            return true;
        }
    return false;
}

void DiagramMemory::drew(const Plane &plane, uint32_t plain, int first, int last)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Drawing *slot = nullptr;
    for (Drawing &d : m_drawings)
        if (d.data == plane.data.data())
            slot = &d;
    if (!slot)
        slot = &m_drawings[m_next++ % m_drawings.size()];
    *slot = {plane.data.data(), plain, first, last};
}

void drawChromaticity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out, int spot,
                      DiagramMemory *memory)
{
    const Frame &f = *src.frame;
    // Every pixel is written below, or holds what it shows.
    if (out->width != kCieSize || out->height != kCieSize || out->r16)
        out->resize(kCieSize, kCieSize, false);
    scratch.begin(pool.size(), size_t(kGrid) * kGrid);
    float k[9];
    for (int i = 0; i < 3; ++i) {
        double unit[3] = {0, 0, 0}, xyz[3];
        unit[i] = 1;
        linearToXyz(src.matrix, unit, xyz);
        for (int j = 0; j < 3; ++j)
            k[3 * j + i] = float(xyz[j]);
    }
    const PixelParts &parts = tablesOf<PixelParts>(src.matrix);
    // Counted: every kLineStep-th line, on each the pixels of one column
    // parity, alternating from line to line (a quincunx sampling): the even
    // pixels show a chroma sample of their own, the odd ones the mean of
    // their neighbours, the colours a display makes of an edge. A line of
    // parity p counts pixels 2j + p for the chroma samples j of
    // [first, last).
    struct Columns {
        int first, last;
    };
    const int lastChroma = f.chromaWidth() - 1;
    const Columns columns[2] = {{(src.left + 1) / 2, std::min((src.right + 1) / 2, lastChroma + 1)},
                                {src.left / 2, std::min(src.right / 2, lastChroma + 1)}};
    std::vector<CountedCells> workers(pool.size());
    // The calling thread's lists, one per worker (named here: in the
    // workers a thread_local's name would be their own).
    static thread_local std::vector<std::vector<uint32_t>> litLists;
    std::vector<std::vector<uint32_t>> &litCells = litLists;
    litCells.resize(pool.size());
    // A distribution, not a picture: a 1080-line picture's counted pixels
    // are a sampling of 480 x 270.
    const int lines = (src.bottom - src.top + kLineStep - 1) / kLineStep;
    pool.run(lines, kCountingParts, [&](unsigned worker, int l0, int l1) {
        // Counted in a copy, written back at the end, so that the workers'
        // neighbouring entries share no cache line while they count.
        CountedCells counted = workers[worker];
        if (!counted.acc) {
            counted.acc = scratch.counters(worker);
            // Room for every cell (each is noted once) and one more: a
            // cell's note is written before it is known to be new.
            litCells[worker].resize(size_t(kGrid) * kGrid + 1);
            counted.lit = litCells[worker].data();
        }
        static thread_local LinearLight linear;
        linear.follow(src.transfer);
        const float *lin = linear.at;
        // Per parity, each chunk's runs as the last counted line of that
        // parity counted them: a chunk whose samples equal that line's
        // (bars, graphics, a picture's vertical edges) lights the same
        // cells, counted again from these.
        struct ChunkMemory {
            std::vector<int> cells, runs;
            std::vector<uint32_t> lengths;
            const uint16_t *y, *cb, *cr; // the line's rows
        };
        static thread_local ChunkMemory memories[2];
        for (int p = 0; p < 2; ++p) {
            ChunkMemory &mem = memories[p];
            const size_t chunks = size_t(std::max(0, columns[p].last - columns[p].first) + kChunk - 1) / kChunk;
            if (mem.runs.size() < chunks) {
                mem.runs.resize(chunks);
                mem.cells.resize(chunks * kChunk);
                mem.lengths.resize(chunks * kChunk);
            }
            mem.y = nullptr;
        }
        for (int line = l0; line < l1; ++line) {
            const int r = src.top + kLineStep * line, parity = line & 1;
            if (r >= src.bottom)
                break;
            ChunkMemory &mem = memories[parity];
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int c0 = columns[parity].first; c0 < columns[parity].last; c0 += kChunk) {
                const int n = std::min(kChunk, columns[parity].last - c0);
                const size_t chunk = size_t(c0 - columns[parity].first) / kChunk;
                int *runCells = mem.cells.data() + chunk * kChunk;
                uint32_t *runLengths = mem.lengths.data() + chunk * kChunk;
                if (mem.y) {
                    // The chunk's span of each plane, whole (the other
                    // parity's luma too, so that the loops run over
                    // contiguous samples).
                    uint32_t differ = 0;
                    for (int x = 2 * c0 + parity; x < 2 * (c0 + n) - 1 + parity; ++x)
                        differ |= uint32_t(y[x] ^ mem.y[x]);
                    for (int j = c0, e = std::min(c0 + n + parity, lastChroma + 1); j < e; ++j)
                        differ |= uint32_t(cb[j] ^ mem.cb[j]) | uint32_t(cr[j] ^ mem.cr[j]);
                    if (!differ) {
                        const int runs = mem.runs[chunk];
                        if (runs < 0) {
                            for (int i = 0; i < -runs; ++i)
                                if (runCells[i] >= 0)
                                    counted.add(uint32_t(runCells[i]), 1);
                        } else {
                            for (int i = 0; i < runs; ++i)
                                if (runCells[i] >= 0)
                                    counted.add(uint32_t(runCells[i]), runLengths[i]);
                        }
                        continue;
                    }
                }
                // Each pixel's light: its codes (an odd pixel's chroma the
                // mean of its neighbours', the last sample's own at the
                // row's end), three look-ups for its parts, three for the
                // light of its R', G' and B'; the chunk's unused places are
                // black (no cell).
                ChunkLight light;
                auto lightOf = [&](auto odd) {
                    for (int i = 0; i < n; ++i) {
                        const int j = c0 + i;
                        int u = cb[j] & 1023, v = cr[j] & 1023;
                        if constexpr (odd()) {
                            const int next = std::min(j + 1, lastChroma);
                            u = (u + (cb[next] & 1023) + 1) >> 1;
                            v = (v + (cr[next] & 1023) + 1) >> 1;
                        }
                        const int32_t yy = parts.y[y[2 * j + odd()] & 1023];
                        const ChromaPart pu = parts.cb[u], pv = parts.cr[v];
                        light.r[i] = lin[yy + pv.rb];
                        light.g[i] = lin[yy + pu.g + pv.g];
                        light.b[i] = lin[yy + pu.rb];
                    }
                };
                if (parity)
                    lightOf(std::true_type());
                else
                    lightOf(std::false_type());
                std::fill(light.r + n, light.r + kChunk, 0.0f);
                std::fill(light.g + n, light.g + kChunk, 0.0f);
                std::fill(light.b + n, light.b + kChunk, 0.0f);
                int32_t cell[kChunk];
                cellsOf(k, light, cell);
                // A busy chunk (noise, fine detail) is counted pixel by
                // pixel, and kept as it is (a negative count of runs of one
                // pixel each).
                int changes = 0;
                for (int i = 1; i < n; ++i)
                    changes += cell[i] != cell[i - 1];
                if (changes >= n / 4) {
                    std::copy(cell, cell + n, runCells);
                    mem.runs[chunk] = -n;
                    for (int i = 0; i < n; ++i)
                        if (cell[i] >= 0)
                            counted.add(uint32_t(cell[i]), 1);
                    continue;
                }
                // The runs of one cell, without a branch: each pixel's cell
                // is written to the next free place, which only a new cell
                // keeps (two additions to one counter in a row would wait
                // for each other).
                int start[kChunk + 1], m = 0;
                int32_t last = INT32_MIN;
                for (int i = 0; i < n; ++i) {
                    runCells[m] = cell[i];
                    start[m] = i;
                    m += cell[i] != last;
                    last = cell[i];
                }
                start[m] = n;
                mem.runs[chunk] = m;
                for (int i = 0; i < m; ++i) {
                    runLengths[i] = uint32_t(start[i + 1] - start[i]);
                    if (runCells[i] >= 0)
                        counted.add(uint32_t(runCells[i]), runLengths[i]);
                }
            }
            mem.y = y;
            mem.cb = cb;
            mem.cr = cr;
        }
        workers[worker] = counted;
    });
    // Every worker's counts summed into the first's, the others' set back
    // to zero; then the box of the lit cells.
    CountedCells *total = nullptr;
    for (CountedCells &w : workers) {
        if (!w.acc)
            continue;
        if (!total) {
            total = &w;
            continue;
        }
        for (size_t i = 0; i < w.count; ++i) {
            const uint32_t at = w.lit[i];
            total->add(at, w.acc[at]);
            w.acc[at] = 0;
        }
    }
    int lx0 = kGrid, lx1 = -1, ly0 = kGrid, ly1 = -1;
    for (size_t i = 0; total && i < total->count; ++i) {
        const int gx = int(total->lit[i] % kGrid), gy = int(total->lit[i] / kGrid);
        lx0 = std::min(lx0, gx);
        lx1 = std::max(lx1, gx);
        ly0 = std::min(ly0, gy);
        ly1 = std::max(ly1, gy);
    }
    // A cell's brightness follows its share of the counted pixels, whatever
    // the region's size and the sampling.
    const double countedPixels = double((lines + 1) / 2) * std::max(0, columns[0].last - columns[0].first) +
                                 double(lines / 2) * std::max(0, columns[1].last - columns[1].first);
    const Gain gain(2 * countedPixels / kGrid, src.intensity);
    uint32_t *dst = out->bgraData();
    const bool options = src.type == DT_CHROMATICITY;
    const bool locus = options && (src.flags & DF_CHROMA_NOT_BLACK);
    // "Invert" is the light display: a dark trace on white, the diagram's
    // colours (Black off) lightened but keeping their hues.
    const bool invert = options && (src.flags & DF_CHROMA_INVERT);
    const uint32_t *background =
        locus ? (invert ? lightLocusColours(kGrid) : locusColours(kGrid)).data() : nullptr;
    const uint32_t plain = invert ? 0xFFFFFFFFu : 0xFF000000u;
    // The light display widens each lit cell to twice the spot: where the
    // panel shows the diagram smaller than its plane, a screen pixel shows
    // the lightest of the cells it covers, which would eat a dark point's
    // edges and let the white around a lone point win.
    const int cells = std::max(1, spot) | 1;
    const int reach = invert ? cells / 2 : 0;
    // The intensities of the lit box and the reach around it; every cell
    // outside is dark.
    const bool any = lx1 >= 0;
    const int ax0 = any ? std::max(0, lx0 - reach) : 0, ax1 = any ? std::min(kGrid - 1, lx1 + reach) : -1,
              ay0 = any ? std::max(0, ly0 - reach) : 0, ay1 = any ? std::min(kGrid - 1, ly1 + reach) : -1;
    const int boxW = ax1 - ax0 + 1;
    // The intensities of the box: its lit cells', the counters set back to
    // zero on the way; on the light display each widened by the spot.
    static thread_local Plane cellLevels;
    const int boxH = ay1 - ay0 + 1;
    if (any)
        cellLevels.resize(boxW, boxH, true);
    uint16_t *level = cellLevels.r16Data();
    static thread_local std::vector<uint16_t> across;
    static thread_local std::vector<uint8_t> litRows;
    if (reach > 0 && any) {
        across.assign(size_t(boxW) * boxH, 0);
        litRows.assign(size_t(boxH), 0);
    }
    for (size_t i = 0; total && i < total->count; ++i) {
        const uint32_t at = total->lit[i];
        const int bx = int(at % kGrid) - ax0, by = int(at / kGrid) - ay0;
        level[size_t(by) * boxW + bx] = gain(total->acc[at]);
        total->acc[at] = 0;
        if (reach > 0)
            litRows[size_t(by)] = 1;
    }
    if (reach > 0 && any) {
        // Along the rows that hold a lit cell (the others stay dark), then
        // down the columns.
        for (int by = 0; by < boxH; ++by)
            if (litRows[size_t(by)])
                spreadRow(level + size_t(by) * boxW, boxW, reach, across.data() + size_t(by) * boxW);
        spreadDown(across.data(), boxW, boxH, reach, level);
    }
    // A pair of the plane's rows: the background, then the lit cells.
    // The two rows are one block of memory: a plain background is copied
    // into it whole from a block of its colour.
    static thread_local std::vector<uint32_t> plainRows;
    if (!background && (plainRows.empty() || plainRows[0] != plain))
        plainRows.assign(2 * kCieSize, plain);
    const uint32_t *plainBlock = plainRows.data();
    auto planeRows = [&](int gy) {
        uint32_t *row = dst + size_t(2 * gy) * kCieSize, *below = row + kCieSize;
        if (background) {
            const uint32_t *b = background + size_t(gy) * kGrid;
            for (int gx = 0; gx < kGrid; ++gx)
                row[2 * gx] = row[2 * gx + 1] = b[gx];
            std::copy(row, row + kCieSize, below);
        } else {
            std::copy(plainBlock, plainBlock + 2 * kCieSize, row);
        }
        if (gy >= ay0 && gy <= ay1) {
            const uint16_t *l = level + size_t(gy - ay0) * boxW;
            for (int i = 0; i < boxW; ++i) {
                if (!l[i])
                    continue;
                // On white a faint cell still shows as a grey.
                const int v = l[i] >> 8, dark = std::max(v, 96);
                const uint32_t px = invert ? bgra(255 - dark, 255 - dark, 255 - dark) : bgra(v, v, v);
                const size_t x = 2 * size_t(ax0 + i);
                row[x] = row[x + 1] = below[x] = below[x + 1] = px;
            }
        }
    };
    // On a plain background only the rows the last drawing into the same
    // buffer lit and the rows lit now need writing: the others hold the
    // background still.
    int first = 0, last = kGrid - 1;
    if (memory && !background && memory->plainSince(*out, plain, &first, &last) && any) {
        first = std::min(first, ay0);
        last = std::max(last, ay1);
    }
    if (memory)
        memory->drew(*out, background ? 0 : plain, any ? ay0 : 0, any ? ay1 : -1);
    // In a few parts: the pass writes up to 4 MB, which a few threads do
    // as fast as all of them, and each woken thread costs time of its own.
    pool.runAtLeast(last - first + 1, kGrid / 4, [&](unsigned, int a, int b) {
        for (int gy = first + a; gy < first + b; ++gy)
            planeRows(gy);
    });
    for (size_t w = 0; w < workers.size(); ++w)
        if (workers[w].acc)
            scratch.zeroed(unsigned(w));
}

namespace {

// The diagram of a panel: its trace's spot follows the panel's size.
class ChromaticityKernel : public ScopeKernel {
public:
    explicit ChromaticityKernel(const Layout &l) : m_spot(diagramSpot(l)) {}

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        planes->resize(1);
        drawChromaticity(src, pool, scratch, &(*planes)[0], m_spot, &m_memory);
    }

private:
    int m_spot;
    // The panel's planes are drawn by this kernel alone while it lives.
    mutable DiagramMemory m_memory;
};

} // namespace

ScopeKernelPtr chromaticityKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<ChromaticityKernel>(l);
}

} // namespace felmar
