// Image checks the scope tests share: groups of lit pixels, and where
// FFmpeg's vectorscope points land on a square vectorscope panel of the board.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace scopeimages {

inline int brightest(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)});
}

// Centres of the groups of pixels at `level` or brighter (a pixel within
// `reach` of a group's first pixel joins it).
inline std::vector<QPoint> litSpots(const QImage &image, int level, int reach)
{
    std::vector<QPoint> spots;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (brightest(image.pixel(x, y)) < level)
                continue;
            const bool near = std::any_of(spots.begin(), spots.end(), [&](const QPoint &p) {
                return std::abs(p.x() - x) <= reach && std::abs(p.y() - y) <= reach;
            });
            if (!near)
                spots.emplace_back(x, y);
        }
    return spots;
}

// The reference's pixels in `area` at `level` or brighter that the shot
// shows at 60 % of their value or more, within a pixel of their place; and
// how many there are (bright, shown).
inline std::pair<int, int> brightShown(const QImage &shot, const QImage &reference, const QRect &area, int level)
{
    int bright = 0, shown = 0;
    const QRect inside = area & QRect(QPoint(0, 0), shot.size()) & QRect(QPoint(0, 0), reference.size());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int want = brightest(reference.pixel(x, y));
            if (want < level)
                continue;
            ++bright;
            int got = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (shot.valid(x + dx, y + dy))
                        got = std::max(got, brightest(shot.pixel(x + dx, y + dy)));
            shown += got * 10 >= want * 6;
        }
    return {bright, shown};
}

// FFmpeg's vectorscope of 10-bit input is a 1024 x 1024 plane, Cb to the
// right and Cr up; the board's vectorscope in a square panel of `side`
// pixels shows that plane in its trace area, 90 % of the side.
inline QPointF vectorPanelPoint(QPoint ffmpegPoint, int side)
{
    const double area = 0.9 * side;
    return QPointF((side - area) / 2.0 + (ffmpegPoint.x() + 0.5) * area / 1024.0,
                   (side - area) / 2.0 + (ffmpegPoint.y() + 0.5) * area / 1024.0);
}

// The marked points FFmpeg's vectorscope has that no lit spot lies within
// `reach` pixels of, on a vectorscope panel of `side` pixels.
inline std::vector<QPoint> unlitPoints(const std::vector<QPoint> &marked, const std::vector<QPoint> &lit, int side,
                                       double reach)
{
    std::vector<QPoint> unlit;
    for (const QPoint &m : marked) {
        const QPointF want = vectorPanelPoint(m, side);
        const bool found = std::any_of(lit.begin(), lit.end(), [&](const QPoint &p) {
            return std::abs(p.x() - want.x()) <= reach && std::abs(p.y() - want.y()) <= reach;
        });
        if (!found)
            unlit.push_back(m);
    }
    return unlit;
}

} // namespace scopeimages
