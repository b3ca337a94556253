// Column x level density of a frame in strips of output columns whose
// counters stay in a core's cache: the waveform family's counting.
#pragma once

#include "engine/density.h"
#include "engine/plane.h"
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/scopetables.h"
#include "engine/threadpool.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

namespace felmar {

// The counters of one strip of output columns: small enough to stay in a
// core's second-level cache while the strip's samples are counted, and
// wide enough that the strip reads whole cache lines of each source row.
constexpr size_t kStripBytes = 256 * 1024;
// A strip's width in output columns is a multiple of this, so that strips
// start on a cache line of a plane's row wherever the row starts on one
// (32 columns are 64 bytes of 16-bit intensities, 128 of BGRA pixels): two
// threads writing neighbouring strips then do not write into one line.
constexpr int kStripAlign = 32;
// A code plus an R'G'B' component's chroma part stays this far inside
// 0..1023 for every matrix, so the level map takes it unclamped.
constexpr int kLevelMargin = 1024;

// Rows ahead of the one being counted whose samples are fetched early.
constexpr int kRowsAhead = 16;

// Asks for the cache line of p. GCC takes __builtin_prefetch for a call
// without effect and drops a function that does nothing else (the loop of
// prefetchSamples() went whole), so on x86 the instruction is written out.
inline void prefetchLine(const void *p)
{
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char *>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// Asks for the cache lines of samples [a, b) of a row.
inline void prefetchSamples(const uint16_t *row, int a, int b)
{
    constexpr int kPerLine = 64 / int(sizeof(uint16_t));
    if (a >= b)
        return;
    for (int x = a; x < b; x += kPerLine)
        prefetchLine(row + x);
    prefetchLine(row + b - 1);
}

template <typename T> T *stripCounters(size_t cells)
{
    static thread_local std::vector<T> counters;
    if (counters.size() < cells)
        counters.resize(cells);
    std::fill_n(counters.data(), cells, T(0));
    return counters.data();
}

// One strip being counted: planes of `cells` counters, `width` per level
// row; level[code] is the offset of the code's row (codes
// below 0 and above 1023 are those ends) and column[x] the output column of
// source column x. With a map of R'G'B' values to codes, valueLevel[v] is
// the offset of value v's code's row.
template <typename T> struct Strip {
    T *counters;
    size_t cells;
    int first, last; // source columns
    int left;        // output column of the strip's counter column 0
    const int *level;
    const int *column;
    const int *valueLevel;

    inline void add(int plane, int code, int x, T n = 1) const
    {
        counters[size_t(plane) * cells + size_t(level[code] + column[x] - left)] += n;
    }
    // Two neighbouring samples: one addition of two where they fall in one
    // cell, as flat areas mostly do (two additions to one counter in a row
    // would wait for each other).
    inline void addTwo(int plane, int code0, int code1, int x) const
    {
        if (code0 == code1 && column[x] == column[x + 1]) {
            add(plane, code0, x, 2);
        } else {
            add(plane, code0, x);
            add(plane, code1, x + 1);
        }
    }
};

// A piece of work split into strips that the pool shares out; several
// pieces go in one run, so that the threads finishing one piece's strips
// take the next piece's instead of waiting for the slowest.
struct StripWork {
    int strips = 0;
    std::function<void(int)> strip;
};

inline void runStrips(ThreadPool &pool, const StripWork *work, int count)
{
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += work[i].strips;
    pool.run(total, unsigned(std::max(total, 1)), [&](unsigned, int s0, int s1) {
        for (int s = s0; s < s1; ++s) {
            int i = 0, first = 0;
            while (s - first >= work[i].strips)
                first += work[i++].strips;
            work[i].strip(s - first);
        }
    });
}

// The counts of one strip once its rows are counted, for the strip's
// emitter: counter columns [0, width) of each of `planes` planes of `rows`
// level rows (row 0 at the top of the plane) stand for output columns
// [left, left + width). The strip's own output columns are [first, last);
// the others are a halo its neighbours own, counted for emitters that look
// at a column's neighbours. take() turns one level row into intensities,
// takePlaneHigh() a whole plane into their high bytes.
template <typename T> struct StripCounts {
    T *counters;
    size_t cells; // per plane
    int planes, rows, stride, left, width, first, last;
    const uint16_t *intensity; // by count, for 16-bit counters
    const Gain *gain;          // for 32-bit ones

    void take(int plane, int row, uint16_t *out) const
    {
        convert(counters + size_t(plane) * cells + size_t(row) * size_t(stride), width, out);
    }
    // The counts of the strip's own columns of one level row, as they are.
    void takeOwnCounts(int plane, int row, uint32_t *out) const
    {
        const T *n = counters + size_t(plane) * cells + size_t(row) * size_t(stride) + size_t(first - left);
        std::copy(n, n + (last - first), out);
    }
    // Every level row of a plane into `out`, `width` a row, as the high
    // bytes of their intensities.
    void takePlaneHigh(int plane, uint8_t *out) const
    {
        T *n = counters + size_t(plane) * cells;
        if (width == stride) {
            convertHigh(n, rows * width, out); // the rows lie end to end
            return;
        }
        for (int r = 0; r < rows; ++r)
            convertHigh(n + size_t(r) * size_t(stride), width, out + size_t(r) * size_t(width));
    }

private:
    void convertHigh(const T *n, int count, uint8_t *out) const
    {
        if constexpr (sizeof(T) == sizeof(uint16_t)) {
            // Most cells of a level plane are empty: eight counters at a
            // time, looked up only where one of them counted.
            int x = 0;
            for (; x + 8 <= count; x += 8) {
                uint64_t a, b;
                std::memcpy(&a, n + x, sizeof a);
                std::memcpy(&b, n + x + 4, sizeof b);
                if ((a | b) == 0) {
                    std::memset(out + x, 0, 8);
                    continue;
                }
                for (int k = x; k < x + 8; ++k)
                    out[k] = uint8_t(intensity[n[k]] >> 8);
            }
            for (; x < count; ++x)
                out[x] = uint8_t(intensity[n[x]] >> 8);
        } else {
            for (int x = 0; x < count; ++x)
                out[x] = uint8_t((*gain)(n[x]) >> 8);
        }
    }
    void convert(const T *n, int count, uint16_t *out) const
    {
        if constexpr (sizeof(T) == sizeof(uint16_t))
            for (int x = 0; x < count; ++x)
                out[x] = intensity[n[x]];
        else
            for (int x = 0; x < count; ++x)
                out[x] = (*gain)(n[x]);
    }
};

// The emitter of the waveforms: each plane's intensities into the strip's
// columns of its intensity plane.
struct WriteIntensities {
    Plane *const *out;

    template <typename T> void operator()(const StripCounts<T> &s) const
    {
        for (int p = 0; p < s.planes; ++p) {
            Plane &plane = *out[p];
            for (int r = 0; r < s.rows; ++r)
                s.take(p, r, plane.r16Data() + size_t(r) * size_t(plane.width) + s.left);
        }
    }
};

// The emitter of the counts as they are, into counts of the planes' size.
struct WriteCounts {
    CellCounts *const *out;

    template <typename T> void operator()(const StripCounts<T> &s) const
    {
        for (int p = 0; p < s.planes; ++p) {
            CellCounts &c = *out[p];
            for (int r = 0; r < s.rows; ++r)
                s.takeOwnCounts(p, r, c.n.data() + size_t(r) * size_t(c.width) + s.first);
        }
    }
};

// The emitter of a waveform's strips into its intensity planes, or into
// the counts those are made of.
template <typename Target>
using EmitInto = std::conditional_t<std::is_same_v<Target, CellCounts>, WriteCounts, WriteIntensities>;

// Column x level density of one or more planes of one size, from `sw`
// source columns. countRow(r, strip) adds frame row r's samples of the
// strip's source columns; every `rowStep`th row from the top is counted.
// The output columns go in strips whose counters stay in the cache; the
// counters are 16-bit where no cell can count more (twice the columns per
// strip). Each strip's counts go to `Emit` while they are in the cache.
template <typename CountRow, typename Emit = WriteIntensities> class Density {
public:
    // Into the intensity planes or counts `out` (of one size) that the
    // emitter writes. `threads`: the pool's, each of which should find a
    // few strips to take.
    template <typename Target>
    Density(const ScopeSource &src, int sw, int planes, Target *const *out, CountRow countRow, unsigned threads,
            int rowStep = 1)
        : Density(src, sw, planes, out[0]->width, out[0]->height, std::move(countRow), threads, rowStep, Emit{out}, 0)
    {
    }

    // Planes of `ow` x `oh` through an emitter of the caller's, each strip
    // counting `halo` output columns beyond its own on either side; with
    // `values`, strips also count R'G'B' values of the map's range.
    Density(const ScopeSource &src, int sw, int planes, int ow, int oh, CountRow countRow, unsigned threads,
            int rowStep, Emit emit, int halo, const RgbCodes *values = nullptr)
        : m_src(src), m_sw(sw), m_planes(planes), m_ow(ow), m_oh(oh), m_countRow(std::move(countRow)),
          m_emit(std::move(emit)), m_rowStep(std::max(rowStep, 1)),
          m_rows((src.bottom - src.top + m_rowStep - 1) / m_rowStep), m_halo(std::max(halo, 0)),
          m_gain(double(m_rows) * sw / std::max(ow, 1), src.intensity)
    {
        if (ow <= 0 || oh <= 0 || sw <= 0)
            return; // no strips
        // The most samples one cell can get: every counted row's source columns of one output column.
        const int64_t most = int64_t(m_rows) * ((sw + ow - 1) / ow);
        m_narrow = most <= 65535;
        const size_t cellBytes = m_narrow ? sizeof(uint16_t) : sizeof(uint32_t);
        // Codes that the scale does not show are counted in a row past the plane.
        const int rowsCounted = oh + 1;
        const int widest = std::clamp(int(kStripBytes / (cellBytes * size_t(planes) * size_t(rowsCounted))) - 2 * m_halo,
                                      1, ow);
        m_strips = std::max((ow + widest - 1) / widest, std::min(ow, 2 * int(threads)));
        m_width = (ow + m_strips - 1) / m_strips;
        m_width = (m_width + kStripAlign - 1) / kStripAlign * kStripAlign;
        m_strips = (ow + m_width - 1) / m_width;
        m_stride = m_width + 2 * m_halo;
        const std::vector<int> rows = levelRows(src.type, src.flags, oh, oh);
        m_level.resize(1024 + 2 * kLevelMargin);
        for (int i = 0; i < int(m_level.size()); ++i)
            m_level[size_t(i)] = rows[size_t(clampCode(i - kLevelMargin))] * m_stride;
        if (values) {
            m_valueFirst = values->first;
            m_valueLevel.resize(values->codes.size());
            for (size_t i = 0; i < m_valueLevel.size(); ++i)
                m_valueLevel[i] = m_level[size_t(values->codes[i] + kLevelMargin)];
        }
        m_column.resize(size_t(sw) + 1);
        for (int x = 0; x <= sw; ++x)
            m_column[size_t(x)] = int(int64_t(x) * ow / sw);
        // The intensity of every count a 16-bit cell can hold, looked up.
        if (m_narrow) {
            m_intensity.resize(size_t(most) + 1);
            for (size_t n = 0; n < m_intensity.size(); ++n)
                m_intensity[n] = m_gain(uint32_t(n));
        }
    }

    StripWork work() const
    {
        return {m_strips, [this](int s) {
                    if (m_narrow)
                        count<uint16_t>(s);
                    else
                        count<uint32_t>(s);
                }};
    }

private:
    template <typename T> void count(int s) const
    {
        const int a = s * m_width, b = std::min(m_ow, a + m_width);
        const int left = std::max(0, a - m_halo), right = std::min(m_ow, b + m_halo);
        Strip<T> strip;
        strip.cells = size_t(m_stride) * size_t(m_oh + 1);
        strip.counters = stripCounters<T>(strip.cells * size_t(m_planes));
        columnRange(left, right, m_sw, m_ow, &strip.first, &strip.last);
        strip.left = left;
        strip.level = m_level.data() + kLevelMargin;
        strip.column = m_column.data();
        // The map's first value is below 0 (luma code 0 is below black's
        // value 0), so value 0 lies inside the map.
        strip.valueLevel = m_valueLevel.data() - m_valueFirst;
        // A strip reads a few cache lines of each row, a row apart: too far
        // for the hardware's prefetch to follow, so the rows a few ahead are
        // asked for while this one is counted.
        const int step = m_rowStep, ahead = kRowsAhead * step;
        for (int r = m_src.top; r < m_src.bottom; r += step) {
            if (r + ahead < m_src.bottom)
                m_countRow.prefetch(r + ahead, strip);
            m_countRow(r, strip);
        }
        m_emit(StripCounts<T>{strip.counters, strip.cells, m_planes, m_oh, m_stride, left, right - left, a, b,
                              m_intensity.data(), &m_gain});
    }

    const ScopeSource &m_src;
    int m_sw, m_planes, m_ow, m_oh;
    CountRow m_countRow;
    Emit m_emit;
    int m_rowStep, m_rows; // rows counted
    int m_halo;
    Gain m_gain;
    bool m_narrow = false;
    int m_strips = 0, m_width = 1, m_stride = 1;
    std::vector<int> m_level, m_column, m_valueLevel;
    int32_t m_valueFirst = 0;
    std::vector<uint16_t> m_intensity;
};

} // namespace felmar
