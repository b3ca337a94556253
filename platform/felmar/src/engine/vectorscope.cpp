#include "engine/density.h"
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/scopetables.h"
#include "engine/videoscope.h"

#include <memory>
#include <vector>

namespace felmar {

void vectorPosition(double cb, double cr, int size, double *x, double *y)
{
    *x = cb * size / 1024.0;
    *y = (1023.0 - cr) * size / 1024.0;
}

namespace {

// The chroma samples [first, end) under the source's columns. A frame of an
// odd width has no chroma sample for its last pixel: the count stops at the
// row's last sample rather than reading the next row's first.
std::pair<int, int> chromaColumns(const ScopeSource &src)
{
    return {src.left / 2, std::min((src.right + 1) / 2, src.frame->chromaWidth())};
}

// The chroma of a row after the vector's "Low Pass": [1 2 1] / 4 over the
// chroma samples [a, b) of a row `width` samples long.
const uint16_t *lowpassChroma(const uint16_t *row, int width, int a, int b, std::vector<uint16_t> *buf)
{
    if (buf->size() < size_t(width))
        buf->resize(size_t(width));
    binomialRow<1>(row, width, a, b, buf->data());
    return buf->data();
}

constexpr int kMostVectorCells = 32768;

// The lines that join successive samples of a vector, drawn into one
// worker's counters. A line between two positions recurs wherever a
// picture's edge runs over many lines (bars, graphics, titles), so the
// longer ones are counted first and each drawn once with its count.
class ConnectingLines {
public:
    ConnectingLines(uint32_t *acc, int size) : m_acc(acc), m_size(size)
    {
        for (Segment &s : m_segments)
            s.count = 0;
    }
    ConnectingLines(const ConnectingLines &) = delete;
    ConnectingLines &operator=(const ConnectingLines &) = delete;

    // The cells strictly between (px, py) and (nx, ny), two different cells.
    void add(int px, int py, int nx, int ny)
    {
        if (std::max(std::abs(nx - px), std::abs(ny - py)) < kShortest) {
            draw(px, py, nx, ny, 1);
            return;
        }
        const uint64_t key = uint64_t(px) | uint64_t(py) << 16 | uint64_t(nx) << 32 | uint64_t(ny) << 48;
        Segment &s = m_segments[(key * 0x9E3779B97F4A7C15ull) >> (64 - kSegmentBits)];
        if (s.count && s.key == key) {
            ++s.count;
            return;
        }
        if (s.count)
            drawSegment(s);
        s.key = key;
        s.count = 1;
    }
    // Draws the lines still counted.
    void flush()
    {
        for (Segment &s : m_segments)
            if (s.count) {
                drawSegment(s);
                s.count = 0;
            }
    }

private:
    static constexpr int kShortest = 8, kSegmentBits = 10;
    struct Segment {
        uint64_t key;
        uint32_t count;
    };

    void drawSegment(const Segment &s)
    {
        draw(int(s.key & 0xFFFF), int(s.key >> 16 & 0xFFFF), int(s.key >> 32 & 0xFFFF), int(s.key >> 48), s.count);
    }
    // 16.16 fixed-point steps: no division per cell; the half added keeps
    // the cells those of a rounded line. Truncated steps keep every cell
    // between the two ends (the error stays below one step per cell), and
    // the last step lands on (nx, ny), which is left out.
    void draw(int px, int py, int nx, int ny, uint32_t n)
    {
        const int steps = std::max(std::abs(nx - px), std::abs(ny - py));
        const int32_t dx = ((nx - px) * 65536) / steps, dy = ((ny - py) * 65536) / steps;
        int32_t fx = px * 65536 + 32768, fy = py * 65536 + 32768;
        for (int k = 1; k < steps; ++k) {
            fx += dx;
            fy += dy;
            m_acc[size_t(fy >> 16) * size_t(m_size) + size_t(fx >> 16)] += n;
        }
    }

    uint32_t *m_acc;
    int m_size;
    Segment m_segments[1 << kSegmentBits];
};

// The colour of every cell of a vector plane: the chroma it stands for at
// mid luma, at its brightest (the colour trace).
const std::vector<uint32_t> &vectorColours(int size, Matrix m)
{
    static thread_local std::vector<uint32_t> colours;
    static thread_local int madeSize = 0;
    static thread_local Matrix madeMatrix = Matrix::Bt709;
    if (madeSize == size && madeMatrix == m && !colours.empty())
        return colours;
    colours.assign(size_t(size) * size, 0);
    for (int cy = 0; cy < size; ++cy)
        for (int cx = 0; cx < size; ++cx) {
            const int cb = std::clamp(int((cx + 0.5) * 1024 / size), 0, 1023);
            const int cr = std::clamp(1023 - int((cy + 0.5) * 1024 / size), 0, 1023);
            double rgb[3];
            ycbcrToRgb(m, 502, cb, cr, rgb);
            const double peak = std::max({rgb[0], rgb[1], rgb[2], 1e-6});
            uint32_t c = 0;
            for (int k = 0; k < 3; ++k)
                c = c << 8 | uint32_t(std::lround(std::clamp(rgb[k] / peak, 0.0, 1.0) * 255));
            colours[size_t(cy) * size + cx] = c;
        }
    madeSize = size;
    madeMatrix = m;
    return colours;
}

} // namespace

namespace {

// The vectorscope of one option word and one plane size: the cell of every
// code and the row counter for the options are chosen here, once.
class VectorCounter {
public:
    VectorCounter(int32_t type, uint32_t flags, int width)
    {
        // The options are the vectorscope's (2).
        const uint32_t f = type == DT_VECTOR ? flags : 0;
        m_colour = f & DF_COLOR;
        // The lines' fixed-point steps hold a position of up to 32767 cells.
        m_size = std::min(width, kMostVectorCells);
        const bool eight = f & DF_8BIT_PROCESSING;
        for (int code = 0; code < 1024; ++code)
            m_posOf[code] = std::min(m_size - 1, (eight ? eightBit(code) : code) * m_size / 1024);
        const bool connect = f & DF_LINES, lowpass = f & DF_LOWPASS;
        m_count = connect ? (lowpass ? &VectorCounter::countRows<true, true> : &VectorCounter::countRows<true, false>)
                          : (lowpass ? &VectorCounter::countRows<false, true> : &VectorCounter::countRows<false, false>);
    }

    // An intensity plane, or with the colour trace a BGRA plane (resized here).
    bool colour() const { return m_colour; }
    int size() const { return m_size; }

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out) const
    {
        const int size = m_size;
        if (out->r16 == m_colour || out->width != size || out->height != size)
            out->resize(size, size, !m_colour);
        if (size <= 0)
            return;
        const auto [x0, x1] = chromaColumns(src);
        const Gain gain(double(src.bottom - src.top) * (x1 - x0) / (size / 8.0), src.intensity);
        const uint32_t *tint = m_colour ? vectorColours(size, src.matrix).data() : nullptr;
        count(src, pool, scratch, [&](int i, uint32_t sum) {
            if (!tint) {
                out->r16Data()[i] = gain(sum);
                return;
            }
            const uint32_t v = gain(sum) >> 8, c = tint[i];
            out->bgraData()[i] = sum ? bgra(int((c >> 16 & 0xFF) * v / 255), int((c >> 8 & 0xFF) * v / 255),
                                            int((c & 0xFF) * v / 255))
                                     : 0xFF000000u;
        });
    }

    // Every sample counted into the scratch's counters of the pool's
    // workers, then each cell's sum over them handed to `cell(i, sum)`,
    // the cells shared out over the pool.
    template <typename Cell> void count(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Cell cell) const
    {
        const size_t cells = size_t(m_size) * size_t(m_size);
        scratch.begin(pool.size(), cells);
        pool.run(src.bottom - src.top, [&](unsigned worker, int r0, int r1) {
            (this->*m_count)(src, src.top + r0, src.top + r1, scratch.counters(worker));
        });
        const std::vector<const uint32_t *> counted = scratch.counted();
        pool.run(int(cells), [&](unsigned, int a, int b) {
            for (int i = a; i < b; ++i) {
                uint32_t sum = 0;
                for (const uint32_t *c : counted)
                    sum += c[i];
                cell(i, sum);
            }
        });
    }

private:
    // Rows [r0, r1) of the frame into one worker's counters.
    template <bool Connect, bool Lowpass>
    void countRows(const ScopeSource &src, int r0, int r1, uint32_t *acc) const
    {
        const Frame &f = *src.frame;
        const int size = m_size;
        const int *posOf = m_posOf;
        const auto [x0, x1] = chromaColumns(src);
        if (x0 >= x1) // the source's one column is an odd width's last pixel
            return;
        std::unique_ptr<ConnectingLines> lines;
        if constexpr (Connect)
            lines = std::make_unique<ConnectingLines>(acc, size);
        std::vector<uint16_t> cbBuf, crBuf;
        for (int r = r0; r < r1; ++r) {
            const uint16_t *cb = f.cbRow(r), *cr = f.crRow(r);
            if constexpr (Lowpass) {
                cb = lowpassChroma(cb, f.chromaWidth(), x0, x1, &cbBuf);
                crBuf.resize(cbBuf.size());
                cr = lowpassChroma(cr, f.chromaWidth(), x0, x1, &crBuf);
            }
            // A run of samples in one cell is added at once: one addition
            // after another to the same counter would wait for each other.
            size_t cell = size_t(size - 1 - posOf[clampCode(cr[x0])]) * size + posOf[clampCode(cb[x0])];
            uint32_t run = 1;
            if constexpr (!Connect) {
                for (int x = x0 + 1; x < x1; ++x) {
                    const size_t next = size_t(size - 1 - posOf[clampCode(cr[x])]) * size + posOf[clampCode(cb[x])];
                    if (next == cell) {
                        ++run;
                        continue;
                    }
                    acc[cell] += run;
                    cell = next;
                    run = 1;
                }
                acc[cell] += run;
            } else {
                // Each sample joined to the one before it on the line: the
                // cells between the two are the line's, the sample's own
                // cell starts the next run.
                int px = int(cell % size), py = int(cell / size);
                for (int x = x0 + 1; x < x1; ++x) {
                    const int nx = posOf[clampCode(cb[x])], ny = size - 1 - posOf[clampCode(cr[x])];
                    if (nx == px && ny == py) {
                        ++run;
                        continue;
                    }
                    acc[cell] += run;
                    lines->add(px, py, nx, ny);
                    px = nx;
                    py = ny;
                    cell = size_t(py) * size + px;
                    run = 1;
                }
                acc[cell] += run;
            }
        }
        if constexpr (Connect)
            lines->flush();
    }

    using Count = void (VectorCounter::*)(const ScopeSource &, int, int, uint32_t *) const;
    bool m_colour = false;
    int m_size = 0;
    int m_posOf[1024];
    Count m_count;
};

// The vectorscopes of a panel: an intensity plane in green, or the colour
// trace's BGRA plane.
class VectorKernel : public ScopeKernel {
public:
    VectorKernel(int32_t type, uint32_t flags, const Layout &l) : m_counter(type, flags, l.vectorSize) {}

    void draw(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, std::vector<Plane> *planes) const override
    {
        planes->resize(1);
        Plane &p = (*planes)[0];
        if (!m_counter.colour())
            intensityPlane(&p, m_counter.size(), m_counter.size(), kTraceGreen);
        m_counter.draw(src, pool, scratch, &p);
    }

private:
    VectorCounter m_counter;
};

} // namespace

void drawVector(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *out)
{
    VectorCounter(src.type, src.flags, out->width).draw(src, pool, scratch, out);
}

void countVector(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, CellCounts *out)
{
    const VectorCounter counter(src.type, src.flags, out->width);
    out->resize(counter.size(), counter.size());
    if (counter.size() > 0)
        counter.count(src, pool, scratch, [out](int i, uint32_t sum) { out->n[size_t(i)] = sum; });
}

ScopeKernelPtr vectorKernel(int32_t type, uint32_t flags, const Layout &l)
{
    return std::make_unique<VectorKernel>(type, flags, l);
}

} // namespace felmar
