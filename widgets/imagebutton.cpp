#include "imagebutton.h"

#include "dim.h"
#include "kvColor.h"

#include <QPainter>

namespace {
const QColor kSelectedImageFace(35, 225, 215);
const QColor kFace(90, 90, 90);
const double kImageGlossOpacity = 0.5;
const int kRadius = 3;
const int kFitMargin = 7;     // a picture narrower than the width minus this fits
const int kScaleMargin = 8;   // a wider one is scaled to the width minus this
}

QImageButton::QImageButton(QString resource, QWidget *parent)
    : QPushButton(parent)
    , m_resource(std::move(resource))
    , m_picture(m_resource)
{
}

void QImageButton::setSelected(bool selected)
{
    // Owners set every button of a row at each change: only a button whose
    // state changes is painted, with the next paint pass.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QPixmap QImageButton::fittedPicture(bool *scaled) const
{
    QPixmap natural(m_resource);
    *scaled = !natural.isNull() && natural.width() >= width() - kFitMargin;
    if (!*scaled)
        return natural;
    return natural.scaledToWidth(qMax(width() - kScaleMargin, 1), Qt::FastTransformation);
}

void QImageButton::setResource(QString resource)
{
    m_resource = std::move(resource);
    bool scaled = false;
    m_picture = fittedPicture(&scaled);
    repaint();
}

void QImageButton::resizeEvent(QResizeEvent *)
{
    bool scaled = false;
    QPixmap fitted = fittedPicture(&scaled);
    if (scaled)
        m_picture = fitted;
}

void QImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (framed) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRect(1, 1, width() - 2, height() - 2), kRadius, kRadius);
        drawAeroButton(&painter, this, m_selected ? kSelectedImageFace : kFace, kImageGlossOpacity, true, kRadius);
    }
    if (!m_picture.isNull()) {
        if (greyed)
            painter.setOpacity(0.5);
        painter.drawPixmap((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2, m_picture);
    }
    if (!noDim)
        kvDrawDim(&painter, rect());
}
