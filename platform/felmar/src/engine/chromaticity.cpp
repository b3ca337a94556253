#include "engine/beam.h"
#include "engine/chromaticitycells.h"
#include "engine/density.h"
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/videoscope.h"
#include "engine/scopetables.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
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

// The cells one worker counts into: its counters, each a cell's at the
// cell's number plus one, so that the runs outside the diagram (cell -1)
// count at 0 with no test; and marks of the blocks of counters it counted
// in (a diagram lights a few of its cells, so handing over and clearing go
// over these blocks alone). A block is marked as it is counted in, not
// when a counter leaves zero: that test would make every count wait for
// the counter's value. Marks are not bytes: a byte's store may alias
// anything, which would have every count read its pointers again.
struct CountedCells {
    static constexpr int kBlockBits = 6, kBlock = 1 << kBlockBits;
    static constexpr size_t kPlaces = size_t(kCieGrid) * kCieGrid + 1, kBlocks = (kPlaces + kBlock - 1) / kBlock;
    uint32_t *acc = nullptr;
    uint16_t *marks = nullptr;
    void add(int32_t cell, uint32_t n)
    {
        const uint32_t at = uint32_t(cell + 1);
        acc[at] += n;
        marks[at >> kBlockBits] = 1;
    }
};

// A worker's counts of the cells it lit: their places (cells plus one) and
// counts, the first `size` of the lists (which only grow, so that handing
// over writes no more than it hands over). A cache line each: the workers
// hand over at about the same time.
struct alignas(64) HandedCounts {
    std::vector<uint32_t> places, counts;
    size_t size = 0;
    // Counters [first, end) of `acc` handed over.
    void take(uint32_t *acc, uint32_t first, uint32_t end)
    {
        const size_t room = size + (end - first) + kCieHandOverSlack;
        if (places.size() < room) {
            places.resize(2 * room);
            counts.resize(2 * room);
        }
        size += size_t(CieCells::handOver(acc, first, end, places.data() + size, counts.data() + size));
    }
};

// The cells a diagram's counting lit, in the order they were first lit,
// and the count of every cell (zero where none is lit).
struct LitCells {
    std::vector<uint32_t> lit, totals;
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

// Whether a[0, n) equals b[0, n), in blocks of sixteen: a picture with
// noise differs in the first block, and the others are not read.
bool sameSamples(const uint16_t *a, const uint16_t *b, int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        uint32_t differ = 0;
        for (int j = i; j < i + 16; ++j)
            differ |= uint32_t(a[j] ^ b[j]);
        if (differ)
            return false;
    }
    uint32_t differ = 0;
    for (; i < n; ++i)
        differ |= uint32_t(a[i] ^ b[i]);
    return !differ;
}

// The diagram's cells counted: every pixel of the region into the cell of
// its chromaticity. `counts` holds no count on entry (its lit cells' counts
// set back to zero since the last counting); it is left with the cells lit
// and their counts.
void countCells(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, LitCells *counts)
{
    const Frame &f = *src.frame;
    scratch.begin(pool.size(), CountedCells::kPlaces);
    // The cells of the frame's matrix and transfer (their table of light
    // made again only when either changes).
    static thread_local std::unique_ptr<CieCells> madeCells;
    if (!madeCells || madeCells->matrix() != src.matrix || madeCells->transfer() != src.transfer)
        madeCells = std::make_unique<CieCells>(src.matrix, src.transfer);
    const CieCells &cieCells = *madeCells;
    // Counted: every pixel of the region, in the pairs that share a chroma
    // sample: the even pixel shows that sample, the odd one the mean of it
    // and the next (the colours a display makes of an edge), the row's
    // last sample alone at its end (an odd width's last pixel too). The
    // pairs [firstPair, endPair) hold the region's pixels.
    const int chromaWidth = f.chromaWidth(), lastChroma = chromaWidth - 1;
    const int firstPair = src.left / 2, endPair = (src.right + 1) / 2;
    const int chunks = chromaWidth > 0 ? std::max(0, endPair - firstPair + kCiePairs - 1) / kCiePairs : 0;
    // Each worker's counts of the cells it lit, handed over at the end of
    // each of its parts (the calling thread's, named here: in the workers
    // a thread_local's name would be their own).
    static thread_local std::vector<HandedCounts> handedCounts;
    std::vector<HandedCounts> &workerCounts = handedCounts;
    workerCounts.resize(pool.size());
    for (HandedCounts &w : workerCounts)
        w.size = 0;
    std::vector<uint8_t> counting(pool.size(), 0);
    // On every worker, unlike the scopes that sum whole planes of counters:
    // finding each pixel's cell is most of the work, which the panel waits
    // for (at two parts the default view's GUI thread waited on it). Each
    // worker hands over only the cells it lit and sets its counters back
    // to zero itself: its counters stay in its own cache, and the calling
    // thread reads a short list from each, not their counters.
    pool.run(src.bottom - src.top, pool.size(), [&](unsigned worker, int l0, int l1) {
        static thread_local std::vector<uint16_t> blockMarks;
        blockMarks.resize(CountedCells::kBlocks);
        CountedCells counted{scratch.counters(worker), blockMarks.data()};
        counting[worker] = 1;
        // Each chunk's runs as the line above counted them: a chunk whose
        // samples equal that line's (bars, graphics, a picture's vertical
        // edges) lights the same cells, counted again from these.
        static thread_local std::vector<int32_t> chunkCells;
        static thread_local std::vector<int> chunkRuns;
        static thread_local std::vector<uint32_t> chunkLengths;
        if (chunkRuns.size() < size_t(chunks)) {
            chunkRuns.resize(size_t(chunks));
            chunkCells.resize(size_t(chunks) * kCieChunk);
            chunkLengths.resize(size_t(chunks) * kCieChunk);
        }
        // A chunk's runs are counted once the next chunk's cells are found:
        // the counting then waits for no cell just found, and runs beside
        // the finding.
        int waiting = -1;
        auto count = [&](int chunk) {
            if (waiting >= 0) {
                const int runs = chunkRuns[size_t(waiting)];
                const int32_t *runCells = chunkCells.data() + size_t(waiting) * kCieChunk;
                const uint32_t *runLengths = chunkLengths.data() + size_t(waiting) * kCieChunk;
                for (int i = 0; i < runs; ++i)
                    counted.add(runCells[i], runLengths[i]);
            }
            waiting = chunk;
        };
        const uint16_t *yUp = nullptr, *cbUp = nullptr, *crUp = nullptr;
        for (int r = src.top + l0; r < src.top + l1; ++r) {
            const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
            for (int chunk = 0; chunk < chunks; ++chunk) {
                const int k0 = firstPair + chunk * kCiePairs, n = std::min(kCiePairs, endPair - k0);
                int32_t *runCells = chunkCells.data() + size_t(chunk) * kCieChunk;
                uint32_t *runLengths = chunkLengths.data() + size_t(chunk) * kCieChunk;
                // The samples the chunk reads.
                const int lumaEnd = std::min(2 * (k0 + n), f.width), chromaEnd = std::min(k0 + n, lastChroma) + 1;
                if (yUp && sameSamples(y + 2 * k0, yUp + 2 * k0, lumaEnd - 2 * k0) &&
                    sameSamples(cb + k0, cbUp + k0, chromaEnd - k0) && sameSamples(cr + k0, crUp + k0, chromaEnd - k0)) {
                    count(chunk);
                    continue;
                }
                // A chunk of whole pairs inside the region and the row
                // (most of them) is read straight from the row.
                const bool whole = n == kCiePairs && 2 * k0 >= src.left && 2 * (k0 + n) <= src.right;
                if (whole && k0 + kCiePairs <= lastChroma) {
                    chunkRuns[size_t(chunk)] = cieCells.pairRuns(y + 2 * k0, cb + k0, cr + k0, runCells, runLengths);
                    count(chunk);
                    continue;
                }
                CieChunk codes;
                if (k0 + kCiePairs <= lastChroma) {
                    cieChunkOf(y + 2 * k0, cb + k0, cr + k0, &codes);
                } else {
                    // At the row's end: its samples, luma past it black and
                    // chroma past it the last sample's.
                    uint16_t rowY[kCieChunk], rowCb[kCiePairs + 1], rowCr[kCiePairs + 1];
                    for (int i = 0; i < kCieChunk; ++i)
                        rowY[i] = 2 * k0 + i < f.width ? y[2 * k0 + i] : 0;
                    for (int i = 0; i <= kCiePairs; ++i) {
                        const int j = std::min(k0 + i, lastChroma);
                        rowCb[i] = cb[j];
                        rowCr[i] = cr[j];
                    }
                    cieChunkOf(rowY, rowCb, rowCr, &codes);
                }
                // The pairs past the region, and the halves of its end
                // pairs outside it, hold no pixel.
                for (int i = n; i < kCiePairs; ++i) {
                    codes.blacken(i);
                    codes.blacken(kCiePairs + i);
                }
                if (2 * k0 < src.left)
                    codes.blacken(0);
                if (2 * (k0 + n) > src.right)
                    codes.blacken(kCiePairs + n - 1);
                chunkRuns[size_t(chunk)] = cieCells.runs(codes, runCells, runLengths);
                count(chunk);
            }
            yUp = y;
            cbUp = cb;
            crUp = cr;
        }
        count(-1);
        // The lit cells handed over, their counters set back to zero
        // (outside the diagram, place 0, is not a cell).
        HandedCounts &handed = workerCounts[worker];
        counted.acc[0] = 0;
        // Each stretch of marked blocks at once.
        for (uint32_t b = 0; b < CountedCells::kBlocks;) {
            if (!counted.marks[b]) {
                ++b;
                continue;
            }
            uint32_t e = b;
            while (e < CountedCells::kBlocks && counted.marks[e])
                counted.marks[e++] = 0;
            handed.take(counted.acc, b * CountedCells::kBlock,
                        std::min(uint32_t(CountedCells::kPlaces), e * CountedCells::kBlock));
            b = e;
        }
    });
    // The workers' counts summed, and the cells they lit.
    std::vector<uint32_t> &totals = counts->totals;
    totals.resize(size_t(kCieGrid) * kCieGrid);
    counts->lit.clear();
    for (const HandedCounts &w : workerCounts)
        for (size_t i = 0; i < w.size; ++i) {
            const uint32_t cell = w.places[i] - 1;
            if (!totals[cell])
                counts->lit.push_back(cell);
            totals[cell] += w.counts[i];
        }
    for (size_t w = 0; w < counting.size(); ++w)
        if (counting[w])
            scratch.zeroed(unsigned(w));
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
    // Every pixel is written below, or holds what it shows.
    if (out->width != kCieSize || out->height != kCieSize || out->r16)
        out->resize(kCieSize, kCieSize, false);
    // The cells' counts, each lit one's set back to zero below as it is
    // drawn (the next frame needs no clearing).
    static thread_local LitCells counts;
    countCells(src, pool, scratch, &counts);
    const std::vector<uint32_t> &litCells = counts.lit;
    std::vector<uint32_t> &totals = counts.totals;
    int lx0 = kCieGrid, lx1 = -1, ly0 = kCieGrid, ly1 = -1;
    for (const uint32_t at : litCells) {
        const int gx = int(at % kCieGrid), gy = int(at / kCieGrid);
        lx0 = std::min(lx0, gx);
        lx1 = std::max(lx1, gx);
        ly0 = std::min(ly0, gy);
        ly1 = std::max(ly1, gy);
    }
    // A cell's brightness follows its share of the counted pixels, whatever
    // the region's size.
    const double countedPixels = src.frame->chromaWidth() > 0
                                     ? double(std::max(0, src.right - src.left)) * std::max(0, src.bottom - src.top)
                                     : 0;
    const Gain gain(2 * countedPixels / kCieGrid, src.intensity);
    uint32_t *dst = out->bgraData();
    const bool options = src.type == DT_CHROMATICITY;
    const bool locus = options && (src.flags & DF_CHROMA_NOT_BLACK);
    // "Invert" is the light display: a dark trace on white, the diagram's
    // colours (Black off) lightened but keeping their hues.
    const bool invert = options && (src.flags & DF_CHROMA_INVERT);
    const uint32_t *background =
        locus ? (invert ? lightLocusColours(kCieGrid) : locusColours(kCieGrid)).data() : nullptr;
    const uint32_t plain = invert ? 0xFFFFFFFFu : 0xFF000000u;
    // The light display widens each lit cell to twice the spot: where the
    // panel shows the diagram smaller than its plane, a screen pixel shows
    // the lightest of the cells it covers, which would eat a dark point's
    // edges and let the white around a lone point win. On the dark display's
    // coloured diagram a point is drawn in a black surround of that size:
    // a grey trace on the diagram's colours (as bright as the trace's faint
    // cells) would not show, and the surround keeps the trace's own levels.
    const int cells = std::max(1, spot) | 1;
    const bool surround = background && !invert;
    const int reach = invert || surround ? cells / 2 : 0;
    // The intensities of the lit box and the reach around it; every cell
    // outside is dark.
    const bool any = lx1 >= 0;
    const int ax0 = any ? std::max(0, lx0 - reach) : 0, ax1 = any ? std::min(kCieGrid - 1, lx1 + reach) : -1,
              ay0 = any ? std::max(0, ly0 - reach) : 0, ay1 = any ? std::min(kCieGrid - 1, ly1 + reach) : -1;
    const int boxW = ax1 - ax0 + 1;
    // The intensities of the box: its lit cells', the counters set back to
    // zero on the way; on the light display each widened by the spot.
    static thread_local Plane cellLevels, spotLevels;
    const int boxH = ay1 - ay0 + 1;
    if (any) {
        cellLevels.resize(boxW, boxH, true);
        if (surround)
            spotLevels.resize(boxW, boxH, true);
    }
    uint16_t *level = cellLevels.r16Data();
    // Where the spots lie: the light display's are its levels themselves.
    uint16_t *spots = surround ? spotLevels.r16Data() : level;
    static thread_local std::vector<uint16_t> across;
    static thread_local std::vector<uint8_t> litRows;
    if (reach > 0 && any) {
        across.assign(size_t(boxW) * boxH, 0);
        litRows.assign(size_t(boxH), 0);
    }
    for (const uint32_t at : litCells) {
        const int bx = int(at % kCieGrid) - ax0, by = int(at / kCieGrid) - ay0;
        level[size_t(by) * boxW + bx] = gain(totals[at]);
        totals[at] = 0;
        if (reach > 0)
            litRows[size_t(by)] = 1;
    }
    if (reach > 0 && any) {
        // Along the rows that hold a lit cell (the others stay dark), then
        // down the columns.
        for (int by = 0; by < boxH; ++by)
            if (litRows[size_t(by)])
                spreadRow(level + size_t(by) * boxW, boxW, reach, across.data() + size_t(by) * boxW);
        spreadDown(across.data(), boxW, boxH, reach, spots);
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
            const uint32_t *b = background + size_t(gy) * kCieGrid;
            for (int gx = 0; gx < kCieGrid; ++gx)
                row[2 * gx] = row[2 * gx + 1] = b[gx];
            std::copy(row, row + kCieSize, below);
        } else {
            std::copy(plainBlock, plainBlock + 2 * kCieSize, row);
        }
        if (gy >= ay0 && gy <= ay1) {
            const uint16_t *l = level + size_t(gy - ay0) * boxW, *inSpot = spots + size_t(gy - ay0) * boxW;
            for (int i = 0; i < boxW; ++i) {
                if (!inSpot[i])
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
    int first = 0, last = kCieGrid - 1;
    if (memory && !background && memory->plainSince(*out, plain, &first, &last) && any) {
        first = std::min(first, ay0);
        last = std::max(last, ay1);
    }
    if (memory)
        memory->drew(*out, background ? 0 : plain, any ? ay0 : 0, any ? ay1 : -1);
    // In a few parts: the pass writes up to 4 MB, which a few threads do
    // as fast as all of them, and each woken thread costs time of its own.
    pool.runAtLeast(last - first + 1, kCieGrid / 4, [&](unsigned, int a, int b) {
        for (int gy = first + a; gy < first + b; ++gy)
            planeRows(gy);
    });
}

void countChromaticity(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, CellCounts *out)
{
    LitCells counts;
    countCells(src, pool, scratch, &counts);
    out->width = out->height = kCieGrid;
    out->n = std::move(counts.totals);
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
