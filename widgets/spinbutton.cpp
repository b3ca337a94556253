/*
 * Paints a button and tracks its press without the base class: the mouse handlers do not call
 * QPushButton's, so m_pressed alone decides the colours and whether a release emits clicked. A
 * press sets it; a release, or cancel() on leaving, clears it, and a release after that is
 * ignored.
 */
#include "spinbutton.h"

#include "dim.h"

#include <QMouseEvent>
#include <QPainter>

QSpinButton::QSpinButton(QString label, QWidget *parent)
    : QPushButton(QString(), parent)
    , m_label(std::move(label))
{
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
}

void QSpinButton::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
    repaint();
}

void QSpinButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    repaint();
    // The window system reports leaving only after the release while a
    // button is held, so the release position decides as well.
    if (rect().contains(event->pos()))
        emit clicked(false);
}

void QSpinButton::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && !rect().contains(event->pos()))
        cancel();
}

void QSpinButton::leaveEvent(QEvent *)
{
    cancel();
}

void QSpinButton::cancel()
{
    if (!m_pressed)
        return;
    m_pressed = false;
    repaint();
}

void QSpinButton::paintEvent(QPaintEvent *)
{
    // Used as the alpha of white, which must stay within 0 to 255: a dim of 55 gives 200, one of
    // 300 gives 0.
    const int visible = qBound(0, 255 - getDim(), 255);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), m_pressed ? QColor(255, 255, 255, visible) : QColor(Qt::black));
    painter.setPen(m_pressed ? QColor(Qt::black) : QColor(255, 255, 255, visible));
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}
