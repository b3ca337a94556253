// Image checks the scope tests share: groups of lit pixels, where FFmpeg's
// vectorscope points land on a square vectorscope panel of the board, and a
// panel's pan-free zoom applied to a reference image.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// A panel zoomed by `zoom` without pan scales its trace about the centre of
// the rectangle it draws the trace in (the GL viewport, in panel pixels
// from the top-left corner) and shows nothing of it outside that rectangle:
// screen pixel p shows the unzoomed pixel centre + (p - centre) / zoom.
// Pixels outside `area` come out black.
inline QImage zoomedAbout(const QImage &image, const QRectF &area, double zoom)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    const QPointF c = area.center();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            if (!area.contains(QPointF(x + 0.5, y + 0.5)))
                continue;
            const int sx = int(std::floor(c.x() + (x + 0.5 - c.x()) / zoom));
            const int sy = int(std::floor(c.y() + (y + 0.5 - c.y()) / zoom));
            if (image.valid(sx, sy))
                out.setPixel(x, y, image.pixel(sx, sy));
        }
    return out;
}

} // namespace scopeimages
