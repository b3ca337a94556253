// Synthetic frames and small helpers shared by the board-engine tests.
#pragma once

#include "engine/density.h"
#include "engine/plane.h"
#include "engine/threadpool.h"
#include "video/frame.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace felmartest {

// The pool the engine tests compute on (a few threads, whatever the machine).
inline felmar::ThreadPool &pool()
{
    static felmar::ThreadPool p(4);
    return p;
}

inline felmar::Frame solidFrame(int w, int h, uint16_t y, uint16_t cb, uint16_t cr)
{
    felmar::Frame f;
    f.allocate(w, h);
    std::fill(f.y.begin(), f.y.end(), y);
    std::fill(f.cb.begin(), f.cb.end(), cb);
    std::fill(f.cr.begin(), f.cr.end(), cr);
    f.contentId = felmar::newContentId();
    return f;
}

// Rows of a 16-bit plane that hold any light in a column range.
inline std::vector<int> litRows(const felmar::Plane &p, int x0 = 0, int x1 = -1)
{
    if (x1 < 0)
        x1 = p.width;
    std::vector<int> rows;
    for (int r = 0; r < p.height; ++r)
        for (int x = x0; x < x1; ++x)
            if (p.r16Data()[size_t(r) * p.width + x]) {
                rows.push_back(r);
                break;
            }
    return rows;
}

struct Point {
    int x, y;
};
inline std::vector<Point> litPoints(const felmar::Plane &p)
{
    std::vector<Point> pts;
    for (int r = 0; r < p.height; ++r)
        for (int x = 0; x < p.width; ++x)
            if (p.r16 ? p.r16Data()[size_t(r) * p.width + x] != 0
                      : (p.bgraData()[size_t(r) * p.width + x] & 0xFFFFFF) != 0)
                pts.push_back({x, r});
    return pts;
}

// The intensities a density scope shows for the counts of its cells.
inline std::vector<uint16_t> shownLevels(const felmar::CellCounts &counts, const felmar::Gain &gain)
{
    std::vector<uint16_t> levels(counts.n.size());
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = gain(counts.n[i]);
    return levels;
}

inline std::vector<uint16_t> levelsOf(const felmar::Plane &p)
{
    return std::vector<uint16_t>(p.r16Data(), p.r16Data() + size_t(p.width) * p.height);
}

// The first cell where two planes of cells differ, "" where none does:
// a failure names the cell and both values.
template <typename T> std::string firstDifference(const std::vector<T> &got, const std::vector<T> &want, int width)
{
    if (got.size() != want.size())
        return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return "row " + std::to_string(i / size_t(width)) + " column " + std::to_string(i % size_t(width)) +
                   ": " + std::to_string(got[i]) + ", not " + std::to_string(want[i]);
    return "";
}

} // namespace felmartest
