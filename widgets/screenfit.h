#pragma once

// Windows placed within the screens' available areas: a stored or last
// geometry moved onto a screen, or a size centred on one, so that no
// window opens off screen or larger than its screen.

#include <QList>
#include <QRect>
#include <QSize>

class QScreen;

// A stored window geometry fitted to the screens' available areas (the
// first is the primary): no larger than the screen it lies most on (the
// primary when it lies on none) and moved onto it. An empty or invalid
// rectangle becomes fallback's size centred on the primary screen.
QRect fitToScreens(const QRect &stored, const QList<QRect> &available, const QSize &fallback);
// The screens' available areas, `first`'s (the primary screen's when null
// or not a screen) in front.
QList<QRect> availableScreenAreas(const QScreen *first = nullptr);
