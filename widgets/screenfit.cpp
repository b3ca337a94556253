/*
 * Brings a stored window rectangle back onto a screen: the one sharing the largest area is chosen,
 * then the size is cut and the position shifted to fit. The first area is the fallback, so
 * availableScreenAreas() lists the preferred screen first.
 */
#include "screenfit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QRect fitToScreens(const QRect &stored, const QList<QRect> &available, const QSize &fallback)
{
    if (available.isEmpty())
        return stored.isValid() ? stored : QRect(QPoint(0, 0), fallback);
    QRect screen = available.first();
    if (!stored.isValid() || stored.isEmpty()) {
        const QSize size = fallback.boundedTo(screen.size());
        return QRect(screen.left() + (screen.width() - size.width()) / 2,
                     screen.top() + (screen.height() - size.height()) / 2, size.width(), size.height());
    }
    long long best = 0;
    for (const QRect &area : available) {
        const QRect common = area.intersected(stored);
        const long long shared = common.isEmpty() ? 0 : (long long)common.width() * common.height();
        // A tie keeps the earlier area.
        if (shared > best) {
            best = shared;
            screen = area;
        }
    }
    const QSize size = stored.size().boundedTo(screen.size());
    // The size is bounded first because std::clamp needs an upper limit not below the lower. On a
    // screen 1920 wide from 0, an 800-wide window at 1500 moves to 1120.
    const int x = std::clamp(stored.x(), screen.left(), screen.left() + screen.width() - size.width());
    const int y = std::clamp(stored.y(), screen.top(), screen.top() + screen.height() - size.height());
    return QRect(QPoint(x, y), size);
}

QList<QRect> availableScreenAreas(const QScreen *first)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The pointer is only compared until it is found in the list, so a null or removed screen
    // becomes the primary one.
    if (std::find(screens.begin(), screens.end(), first) == screens.end())
        first = QGuiApplication::primaryScreen();
    QList<QRect> areas;
    if (first)
        areas.append(first->availableGeometry());
    for (const QScreen *screen : screens)
        if (screen != first)
            areas.append(screen->availableGeometry());
    return areas;
}
