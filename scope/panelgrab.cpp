/*
 * Grabs the widget, then paints the framebuffers of its visible GL panels at their places in that
 * picture.
 */
#include "panelgrab.h"

#include "GLVideo.h"

#include <QPainter>
#include <QPixmap>

QImage grabWithPanels(QWidget *widget)
{
    QImage picture = widget->grab().toImage();
    // A hidden widget gets its plain grab back, without panels.
    if (picture.isNull() || !widget->isVisible())
        return picture;
    QPainter painter(&picture);
    for (GLVideo *panel : widget->findChildren<GLVideo *>()) {
        if (!panel->isVisibleTo(widget))
            continue;
        const QImage shot = panel->grabFramebuffer();
        if (!shot.isNull())
            painter.drawImage(panel->mapTo(widget, QPoint(0, 0)), shot);
    }
    return picture;
}
