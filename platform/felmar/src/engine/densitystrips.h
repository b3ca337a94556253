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
#include <functional>
#include <vector>

namespace felmar {

// The counters of one strip of output columns: small enough to stay in a
// core's second-level cache while the strip's samples are counted, and
// wide enough that the strip reads whole cache lines of each source row.
constexpr size_t kStripBytes = 256 * 1024;
// A code plus an R'G'B' component's chroma part stays this far inside
// 0..1023 for every matrix, so the level map takes it unclamped.
constexpr int kLevelMargin = 1024;

// Rows ahead of the one being counted whose samples are fetched early.
constexpr int kRowsAhead = 4;

// Asks for the cache lines of samples [a, b) of a row.
inline void prefetchSamples(const uint16_t *row, int a, int b)
{
    constexpr int kPerLine = 64 / int(sizeof(uint16_t));
    if (a >= b)
        return;
    for (int x = a; x < b; x += kPerLine)
        __builtin_prefetch(row + x);
    __builtin_prefetch(row + b - 1);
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
// source column x.
template <typename T> struct Strip {
    T *counters;
    size_t cells;
    int first, last; // source columns
    int left;        // output column of the strip's counter column 0
    const int *level;
    const int *column;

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

// Column x level density of one or more planes of one size, from `sw`
// source columns. countRow(r, strip) adds frame row r's samples of the
// strip's source columns; every `rowStep`th row from the top is counted.
// The output columns go in strips whose counters stay in the cache; the
// counters are 16-bit where no cell can count more (twice the columns per
// strip).
template <typename CountRow> class Density {
public:
    // `threads`: the pool's, each of which should find a few strips to take.
    Density(const ScopeSource &src, int sw, int planes, Plane *const *out, CountRow countRow, unsigned threads,
            int rowStep = 1)
        : m_src(src), m_sw(sw), m_planes(planes), m_out(out), m_countRow(std::move(countRow)),
          m_rowStep(std::max(rowStep, 1)), m_rows((src.bottom - src.top + m_rowStep - 1) / m_rowStep),
          m_gain(double(m_rows) * sw / out[0]->width, src.intensity)
    {
        const int ow = out[0]->width, oh = out[0]->height;
        if (ow <= 0 || oh <= 0 || sw <= 0)
            return; // no strips
        // The most samples one cell can get: every counted row's source columns of one output column.
        const int64_t most = int64_t(m_rows) * ((sw + ow - 1) / ow);
        m_narrow = most <= 65535;
        const size_t cellBytes = m_narrow ? sizeof(uint16_t) : sizeof(uint32_t);
        // Codes that the scale does not show are counted in a row past the plane.
        const int rowsCounted = oh + 1;
        const int widest = std::clamp(int(kStripBytes / (cellBytes * size_t(planes) * size_t(rowsCounted))), 1, ow);
        m_strips = std::max((ow + widest - 1) / widest, std::min(ow, 2 * int(threads)));
        m_width = (ow + m_strips - 1) / m_strips;
        m_strips = (ow + m_width - 1) / m_width;
        const std::vector<int> rows = levelRows(src.type, src.flags, oh, oh);
        m_level.resize(1024 + 2 * kLevelMargin);
        for (int i = 0; i < int(m_level.size()); ++i)
            m_level[size_t(i)] = rows[size_t(clampCode(i - kLevelMargin))] * m_width;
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
        const int ow = m_out[0]->width, oh = m_out[0]->height, width = m_width;
        const int a = s * width, b = std::min(ow, a + width);
        Strip<T> strip;
        strip.cells = size_t(width) * size_t(oh + 1);
        strip.counters = stripCounters<T>(strip.cells * size_t(m_planes));
        columnRange(a, b, m_sw, ow, &strip.first, &strip.last);
        strip.left = a;
        strip.level = m_level.data() + kLevelMargin;
        strip.column = m_column.data();
        // A strip reads a few cache lines of each row, a row apart: too far
        // for the hardware's prefetch to follow, so the rows a few ahead are
        // asked for while this one is counted.
        const int step = m_rowStep, ahead = kRowsAhead * step;
        for (int r = m_src.top; r < m_src.bottom; r += step) {
            if (r + ahead < m_src.bottom)
                m_countRow.prefetch(r + ahead, strip);
            m_countRow(r, strip);
        }
        for (int p = 0; p < m_planes; ++p) {
            uint16_t *dst = m_out[p]->r16Data();
            const T *c = strip.counters + size_t(p) * strip.cells;
            for (int r = 0; r < oh; ++r) {
                uint16_t *d = dst + size_t(r) * ow + a;
                const T *n = c + size_t(r) * width;
                if (m_narrow)
                    for (int x = 0; x < b - a; ++x)
                        d[x] = m_intensity[n[x]];
                else
                    for (int x = 0; x < b - a; ++x)
                        d[x] = m_gain(n[x]);
            }
        }
    }

    const ScopeSource &m_src;
    int m_sw, m_planes;
    Plane *const *m_out;
    CountRow m_countRow;
    int m_rowStep, m_rows; // rows counted
    Gain m_gain;
    bool m_narrow = false;
    int m_strips = 0, m_width = 1;
    std::vector<int> m_level, m_column;
    std::vector<uint16_t> m_intensity;
};


} // namespace felmar
