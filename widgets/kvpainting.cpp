// Glossy buttons and shaded frames shared by the widgets and the style.
#include "kvColor.h"
#include "qtwin.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QWidget>

namespace {

const QColor kFrameBase(75, 75, 75);
const QColor kFramePen(95, 95, 95);
const QColor kFrameCrPen(95, 95, 95, 120);
// The pen is centred on the path it strokes, so 0.875 pixel falls on either side.
const qreal kFramePenWidth = 1.75;
const qreal kFrameRadius = 8;
const qreal kShineRadius = 8;
// Subtracted from a button's opacity when composition is off, and subtracted once more for its
// highlight in either case.
const float kNoCompositionFade = 0.2f;

// Runs from the top-left corner of rect down its left edge or along its top edge. The end points
// are absolute, so rect must be in the same coordinates as the shape being filled.
QLinearGradient frameGradient(const QRect &rect, bool vertical, const QColor &start, const QColor &end)
{
    QLinearGradient gradient(rect.topLeft(), vertical ? rect.bottomLeft() : rect.topRight());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    return gradient;
}

// The grey frame gradient of fillFrameSq and fillFrame, at the given alpha.
QLinearGradient greyFrameGradient(const QRect &rect, bool vertical, int amount, int alpha)
{
    return frameGradient(rect, vertical, AlphaColor(Darken(kFrameBase, amount), alpha),
                         AlphaColor(Lighten(kFrameBase, amount), alpha));
}

// Replaces the caller's pixmap. The old one is deleted, so *pixmap must be null or a heap pixmap
// that nothing else still uses, and the caller owns the new one. A new QPixmap has undefined
// content, hence the transparent fill before painting.
QPixmap *newTransparentPixmap(QPixmap **pixmap, QSize size)
{
    delete *pixmap;
    *pixmap = new QPixmap(size);
    (*pixmap)->fill(Qt::transparent);
    return *pixmap;
}

} // namespace

// Takes only the width and height from rect and paints from (1, 1) in the painter's own
// coordinates. The clip, opacity and pen set here are undone by the final restore().
void drawAeroButton(QPainter *painter, QRect rect, QColor color, double opacity, bool noHighlight, int radius)
{
    painter->save();
    // An opacity of 1.0 without composition paints the face at 0.8 and the highlight at 0.6.
    // QPainter clamps a negative result to 0.
    if (!QtWin::isCompositionEnabled())
        opacity -= kNoCompositionFade;
    painter->setRenderHint(QPainter::Antialiasing);

    QLinearGradient gradient(0, 0, 0, rect.height());
    gradient.setSpread(QGradient::ReflectSpread);
    gradient.setColorAt(0, color);
    // For a height of 50 the black band covers y 20 to 30, with color fading in from both edges.
    gradient.setColorAt(0.4, Qt::black);
    gradient.setColorAt(0.6, Qt::black);
    gradient.setColorAt(1, color);
    painter->setBrush(gradient);
    painter->setPen(QPen(color, 2));

    const int w = rect.width();
    const int h = rect.height();
    QPainterPath face;
    face.addRoundedRect(QRectF(1, 1, w - 2, h - 2), radius, radius);
    // The 2-pixel pen is centred on the outline, so the clip keeps only its inner half. It also
    // holds the highlight inside the face.
    painter->setClipPath(face);
    painter->setOpacity(opacity);
    painter->drawPath(face);

    if (!noHighlight) {
        painter->setBrush(Qt::white);
        painter->setPen(QPen(Qt::white, 0.01));
        painter->setOpacity(opacity - kNoCompositionFade);
        // Covers the upper half only: a height of 30 gives a highlight 13 pixels tall.
        painter->drawRoundedRect(QRectF(1, 1, w - 2, h / 2 - 2), radius, radius);
    }
    painter->restore();
}

void drawAeroButton(QPainter *painter, QWidget *widget, QColor color, double opacity, bool noHighlight, int radius)
{
    drawAeroButton(painter, widget->rect(), color, opacity, noHighlight, radius);
}

void fillTexture(QPainter *painter, QRect rect, QString pixmapPath)
{
    const QPixmap tile(pixmapPath);
    // An image that fails to load must end here: its width and height are 0, so the loops below
    // would not advance.
    if (tile.isNull())
        return;
    // Tiles are drawn whole. A 64-pixel tile in a rect 100 wide starting at 0 is drawn at x 0 and
    // 64 and reaches 127, so the painter needs a clip where the overhang matters.
    for (int y = rect.top(); y <= rect.bottom(); y += tile.height())
        for (int x = rect.left(); x <= rect.right(); x += tile.width())
            painter->drawPixmap(x, y, tile);
}

// The shine is what remains of rect after an ellipse and a lower band are cut out of it. A
// highlight of 0 puts the band at two thirds of the height, so 90 pixels give 60.
void fillShine(QPainter *painter, QRect rect, int highlight, bool rounded)
{
    const int b = highlight ? highlight : rect.height() * 2 / 3;
    QPainterPath shine;
    if (rounded)
        shine.addRoundedRect(rect, kShineRadius, kShineRadius);
    else
        shine.addRect(rect);
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(QPointF(rect.left() - 12, rect.top() + 20),
                              QPointF(rect.right() + 24, rect.bottom() + 12)));
    QPainterPath band;
    band.addRect(QRectF(QPointF(rect.left(), 2 * rect.top() + b), QPointF(rect.right(), rect.bottom() + b)));
    shine = shine.subtracted(ellipse).subtracted(band);

    QLinearGradient gradient(0, rect.top(), 0, rect.bottom());
    gradient.setColorAt(0, QColor(225, 225, 225, 180));
    gradient.setColorAt(0.35, QColor(225, 225, 225, 60));
    gradient.setColorAt(1, QColor(225, 225, 225, 0));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawPath(shine);
    painter->restore();
}

void fillFrameSq(QPainter *painter, QWidget *widget, bool vertical, int amount, int alpha)
{
    const QRect rect = widget->rect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(greyFrameGradient(rect, vertical, amount, alpha));
    painter->setPen(QPen(AlphaColor(kFramePen, alpha), kFramePenWidth));
    painter->drawRect(rect);
    painter->restore();
}

// Paints the same frame into a fresh pixmap. The local painter ends on return, so the caller can
// draw the pixmap at once.
void fillFrameSq(QPixmap **pixmap, QWidget *widget, bool vertical, int amount, int alpha)
{
    QPainter painter(newTransparentPixmap(pixmap, widget->size()));
    fillFrameSq(&painter, widget, vertical, amount, alpha);
}

// Only the size of rect counts, because the pixmap has its own origin; everything below works in
// local.
void fillFrame(QPixmap **pixmap, QRect rect, bool vertical, int amount, int alpha, bool squareBottom)
{
    QPainter painter(newTransparentPixmap(pixmap, rect.size()));
    const QRect local(QPoint(0, 0), rect.size());
    QPainterPath frame;
    // The inset of 1 exceeds the pen's outer 0.875 pixel, so the outline is not cut at the
    // pixmap's edge.
    frame.addRoundedRect(QRectF(local).adjusted(1, 1, -1, -1), kFrameRadius, kFrameRadius);
    if (squareBottom) {
        QPainterPath lower;
        lower.addRect(QRectF(local).adjusted(1, local.height() / 2, -1, -1));
        // Uniting the shapes leaves one outline, so the pen draws no line across the middle. At
        // height 40 the added rectangle spans y 20 to 39 and squares both lower corners.
        frame = frame.united(lower);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(greyFrameGradient(local, vertical, amount, alpha));
    painter.setPen(QPen(AlphaColor(kFramePen, alpha), kFramePenWidth));
    painter.drawPath(frame);
}

void fillFrame(QPixmap **pixmap, QWidget *widget, bool vertical, int amount, int alpha, bool squareBottom)
{
    fillFrame(pixmap, widget->rect(), vertical, amount, alpha, squareBottom);
}

// With order set the gradient starts dark and ends light, otherwise the reverse. color affects
// only the fill; the pen keeps its fixed translucent grey.
void fillFrameCr(QPainter *painter, QRect rect, QColor color, bool vertical, bool order, int amount)
{
    const QColor light = Lighten(color, amount);
    const QColor dark = Darken(color, amount);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(frameGradient(rect, vertical, order ? dark : light, order ? light : dark));
    painter->setPen(QPen(kFrameCrPen, kFramePenWidth));
    painter->drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), kFrameRadius, kFrameRadius);
    painter->restore();
}

void fillFrameCr(QPainter *painter, QWidget *widget, QColor color, bool vertical, bool order, int amount)
{
    fillFrameCr(painter, widget->rect(), color, vertical, order, amount);
}

void fillFrameCr(QPixmap **pixmap, QWidget *widget, QColor color, bool vertical, bool order, int amount)
{
    QPainter painter(newTransparentPixmap(pixmap, widget->size()));
    fillFrameCr(&painter, widget->rect(), color, vertical, order, amount);
}

void fillInnerGlow(QPainter *painter, QRect rect, int radius, int alpha)
{
    const QPointF centre = QRectF(rect).center();
    // A rect of 200 by 30 gets radius 100 and a focal point 42 below the centre, which pulls the
    // glow downwards. Qt moves a focal point outside the circle back onto it.
    QRadialGradient gradient(centre, rect.width() / 2.0,
                             QPointF(centre.x(), centre.y() + rect.height() + 12));
    // Clamped because QColor treats a component outside 0 to 255 as invalid.
    gradient.setColorAt(0, QColor(230, 225, 200, qBound(0, alpha, 255)));
    gradient.setColorAt(1, QColor(230, 225, 200, 0));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    if (radius)
        painter->drawRoundedRect(rect, radius, radius);
    else
        painter->drawRect(rect);
    painter->restore();
}
