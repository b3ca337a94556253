/*
 * Flips on at each press and repaints before emitting clicked, so a receiver already reads the new
 * state.
 */
#include "imagetoggle.h"

#include "dim.h"

#include <QPainter>

namespace {

const QColor kToggleAccent(35, 225, 215);

} // namespace

QImageToggle::QImageToggle(QString resource, QWidget *parent) : QImageButton(resource, parent) {}

void QImageToggle::mousePressEvent(QMouseEvent *)
{
    on = !on;
    repaint();
    emit clicked(false);
}

void QImageToggle::paintEvent(QPaintEvent *event)
{
    QImageButton::paintEvent(event);
    QPainter painter(this);
    if (on && !greyed) {
        painter.setPen(kToggleAccent);
        painter.setBrush(Qt::NoBrush);
        // Qt's outline is one pixel larger than the size given, so this leaves the last row and
        // column free.
        painter.drawRect(0, 0, width() - 2, height() - 2);
    }
    kvDrawDim(&painter, rect());
}
