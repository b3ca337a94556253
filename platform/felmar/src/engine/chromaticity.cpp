#include "engine/beam.h"
#include "engine/density.h"
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/videoscope.h"
#include "engine/scopetables.h"

#include <algorithm>
#include <cstdint>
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

} // namespace

void drawChromaticity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out, int spot)
{
    const Frame &f = *src.frame;
    // Every pixel is written below.
    if (out->width != kCieSize || out->height != kCieSize || out->r16)
        out->resize(kCieSize, kCieSize, false);
    constexpr int kGrid = kCieSize / 2, kChunk = 64;
    scratch.begin(pool.size(), size_t(kGrid) * kGrid);
    // Linear light of a R'G'B' value in 1/4096 steps over -0.5 .. 1.5.
    static thread_local std::vector<float> linear;
    static thread_local int32_t linearTransfer = -1;
    if (linearTransfer != src.transfer || linear.empty()) {
        linear.resize(8192);
        for (int i = 0; i < 8192; ++i)
            linear[size_t(i)] = float(toLinear(src.transfer, (i - 2048) / 4096.0));
        linearTransfer = src.transfer;
    }
    float k[9];
    for (int i = 0; i < 3; ++i) {
        double unit[3] = {0, 0, 0}, xyz[3];
        unit[i] = 1;
        linearToXyz(src.matrix, unit, xyz);
        for (int j = 0; j < 3; ++j)
            k[3 * j + i] = float(xyz[j]);
    }
    const RgbReader &rd = tablesOf<RgbReader>(src.matrix);
    const float *lin = linear.data();
    const int lastChroma = f.chromaWidth() - 1;
    std::vector<CountedCells> workers(pool.size());
    // The calling thread's lists, one per worker (named here: in the
    // workers a thread_local's name would be their own).
    static thread_local std::vector<std::vector<uint32_t>> litLists;
    std::vector<std::vector<uint32_t>> &litCells = litLists;
    litCells.resize(pool.size());
    // Every other line: a distribution, not a picture, and half the work.
    const int lines = (src.bottom - src.top + 1) / 2;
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
        // Each chunk's runs as the line before counted them: a chunk whose
        // samples equal those two lines up (bars, graphics, a picture's
        // vertical edges) lights the same cells, counted again from these.
        static thread_local std::vector<int> chunkCells;
        static thread_local std::vector<uint32_t> chunkLengths;
        static thread_local std::vector<int> chunkRuns;
        const size_t chunks = size_t((src.right - src.left + kChunk - 1) / kChunk);
        if (chunkRuns.size() < chunks) {
            chunkRuns.resize(chunks);
            chunkCells.resize(chunks * kChunk);
            chunkLengths.resize(chunks * kChunk);
        }
        const uint16_t *yUp = nullptr, *cbUp = nullptr, *crUp = nullptr;
        for (int r = src.top + 2 * l0; r < src.top + 2 * l1 && r < src.bottom; r += 2) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            // In chunks: each pixel's codes, then the table look-ups of the
            // codes that differ from the pixel before (flat areas and
            // graphics repeat them; a run is converted once and counted
            // with its length), then the arithmetic over the chunk, which
            // the compiler vectorises.
            for (int x0 = src.left; x0 < src.right; x0 += kChunk) {
                const int n = std::min(kChunk, src.right - x0);
                const size_t chunk = size_t(x0 - src.left) / kChunk;
                int *runCells = chunkCells.data() + chunk * kChunk;
                uint32_t *runLengths = chunkLengths.data() + chunk * kChunk;
                if (yUp) {
                    // The chroma samples the chunk's pixels read.
                    const int c0 = std::min(x0 / 2, lastChroma), c1 = std::min((x0 + n - 1) / 2 + 1, lastChroma);
                    uint32_t differ = 0;
                    for (int j = 0; j < n; ++j)
                        differ |= uint32_t(y[x0 + j] ^ yUp[x0 + j]);
                    for (int j = c0; j <= c1; ++j)
                        differ |= uint32_t(cb[j] ^ cbUp[j]) | uint32_t(cr[j] ^ crUp[j]);
                    if (!differ) {
                        for (int i = 0; i < chunkRuns[chunk]; ++i)
                            if (runCells[i] >= 0)
                                counted.add(uint32_t(runCells[i]), runLengths[i]);
                        continue;
                    }
                }
                float lr[kChunk], lg[kChunk], lb[kChunk];
                int cell[kChunk], start[kChunk + 1];
                uint32_t codes[kChunk], pixel[kChunk];
                // Co-sited chroma: odd pixels take the mean of their
                // neighbours, so edges show the colours a display makes of
                // them. An odd width's last pixel takes the row's last sample.
                auto codeOf = [&](int x) {
                    const int c0 = std::min(x / 2, lastChroma), c1 = (x & 1) ? std::min(c0 + 1, lastChroma) : c0;
                    return uint32_t(y[x] & 1023) | uint32_t(((cb[c0] & 1023) + (cb[c1] & 1023) + 1) / 2) << 10 |
                           uint32_t(((cr[c0] & 1023) + (cr[c1] & 1023) + 1) / 2) << 20;
                };
                // A chunk of whole pairs of one colour (most chunks of a
                // picture with flat areas) is one run, told from its samples.
                const int c = x0 / 2, pairs = std::min(n / 2, lastChroma - c);
                const uint16_t *yp = y + x0, *cbp = cb + c, *crp = cr + c;
                int m = 0;
                if (!(x0 & 1) && !(n & 1) && pairs == n / 2) {
                    uint32_t differ = 0;
                    for (int j = 0; j < n; ++j)
                        differ |= uint32_t(yp[j] ^ yp[0]);
                    for (int j = 0; j <= pairs; ++j)
                        differ |= uint32_t(cbp[j] ^ cbp[0]) | uint32_t(crp[j] ^ crp[0]);
                    if (!differ) {
                        codes[0] = codeOf(x0);
                        start[0] = 0;
                        m = 1;
                    }
                }
                if (!m) {
                    // Whole pairs whose next chroma sample exists, without a
                    // branch per pixel so that the compiler vectorises them.
                    int i = 0;
                    if (!(x0 & 1)) {
                        for (int j = 0; j < pairs; ++j) {
                            const uint32_t u = cbp[j] & 1023, v = crp[j] & 1023, un = cbp[j + 1] & 1023,
                                           vn = crp[j + 1] & 1023;
                            pixel[2 * j] = uint32_t(yp[2 * j] & 1023) | u << 10 | v << 20;
                            pixel[2 * j + 1] = uint32_t(yp[2 * j + 1] & 1023) | ((u + un + 1) >> 1) << 10 |
                                               ((v + vn + 1) >> 1) << 20;
                        }
                        i = 2 * std::max(pairs, 0);
                    }
                    for (; i < n; ++i)
                        pixel[i] = codeOf(x0 + i);
                    // The runs' codes and first pixels, without a branch:
                    // each pixel is written to the next free place, which
                    // only a new code keeps (a run's length in memory,
                    // counted up pixel by pixel, would make each pixel wait
                    // for the one before).
                    uint32_t last = ~0u;
                    for (i = 0; i < n; ++i) {
                        codes[m] = pixel[i];
                        start[m] = i;
                        m += pixel[i] != last;
                        last = pixel[i];
                    }
                }
                start[m] = n;
                for (int i = 0; i < m; ++i) {
                    int32_t R, G, B;
                    rd.read(int(codes[i] & 1023), int(codes[i] >> 10 & 1023), int(codes[i] >> 20), &R, &G, &B);
                    lr[i] = lin[std::clamp(R + 2048, 0, 8191)];
                    lg[i] = lin[std::clamp(G + 2048, 0, 8191)];
                    lb[i] = lin[std::clamp(B + 2048, 0, 8191)];
                }
                for (int i = 0; i < m; ++i) {
                    const float X = k[0] * lr[i] + k[1] * lg[i] + k[2] * lb[i],
                                Y = k[3] * lr[i] + k[4] * lg[i] + k[5] * lb[i],
                                Z = k[6] * lr[i] + k[7] * lg[i] + k[8] * lb[i], sum = X + Y + Z;
                    const float inv = 1.0f / sum;
                    const float fx = X * inv * (kGrid / float(kCieXRange)),
                                fy = (1.0f - Y * inv * float(1 / kCieYRange)) * kGrid;
                    // Range checked before the conversion to int: black gives
                    // infinities or NaN here, whose conversion is undefined.
                    // Selects, not branches, so that the loop vectorises: -1
                    // outside, and a box that takes in no cell.
                    const bool inside = (sum > 1e-9f) & (fx > -1.0f) & (fx < float(kGrid)) &
                                        (fy > -1.0f) & (fy < float(kGrid));
                    const int gx = inside ? int(fx) : 0, gy = inside ? int(fy) : 0;
                    cell[i] = inside ? gy * kGrid + gx : -1;
                }
                chunkRuns[chunk] = m;
                for (int i = 0; i < m; ++i) {
                    runCells[i] = cell[i];
                    runLengths[i] = uint32_t(start[i + 1] - start[i]);
                }
                for (int i = 0; i < m; ++i)
                    if (cell[i] >= 0)
                        counted.add(uint32_t(cell[i]), runLengths[i]);
            }
            yUp = y;
            cbUp = cb;
            crUp = cr;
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
    const Gain gain(double(src.bottom - src.top) * (src.right - src.left) / kGrid, src.intensity);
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
    if (reach > 0 && any)
        across.assign(size_t(boxW) * boxH, 0);
    for (size_t i = 0; total && i < total->count; ++i) {
        const uint32_t at = total->lit[i];
        const int bx = int(at % kGrid) - ax0, by = int(at / kGrid) - ay0;
        const uint16_t v = gain(total->acc[at]);
        total->acc[at] = 0;
        if (!reach) {
            level[size_t(by) * boxW + bx] = v;
            continue;
        }
        // Along the row from the lit cells alone (a small part of the box).
        uint16_t *row = across.data() + size_t(by) * boxW;
        for (int x = std::max(0, bx - reach), e = std::min(boxW - 1, bx + reach); x <= e; ++x)
            row[x] = std::max(row[x], v);
    }
    if (reach > 0 && any)
        spreadDown(across.data(), boxW, boxH, reach, level);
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
    pool.run(kGrid, [&](unsigned, int a, int b) {
        for (int gy = a; gy < b; ++gy)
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
        drawChromaticity(src, pool, scratch, &(*planes)[0], m_spot);
    }

private:
    int m_spot;
};

} // namespace

ScopeKernelPtr chromaticityKernel(int32_t, uint32_t, const Layout &l)
{
    return std::make_unique<ChromaticityKernel>(l);
}

} // namespace felmar
