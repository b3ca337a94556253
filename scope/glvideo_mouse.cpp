// GLVideo: the mouse and the wheel: pan and zoom, crosshair gestures, the
// selection drag, freeze on Ctrl+double-click, and the line-select reports
// with the pixel tooltip.
#include "glvideo_private.h"

#include "mediacmdblock.h"
#include "overlayrules.h"

#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <GL/gl.h>

#include <cmath>

using namespace panel;

namespace {

constexpr int kLinkedResetMs = 750;
constexpr uint32_t kFreezeMask = MCMD_MASK_VALUE | MCMD_VALID_INDEX;

QPoint rounded(const QMouseEvent *event)
{
    return event->localPos().toPoint();
}

kvVector2 *crosshair(int type, QPoint a, QPoint b)
{
    return new kvVector2{type, a.x(), a.y(), b.x(), b.y()};
}

} // namespace

void GLVideo::setLineSelect(bool on)
{
    m_lineSelect = on;
}

void GLVideo::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = rounded(event);
    if (m_lineSelect) {
        m_buttonDown = true;
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier, ctrl = mods & Qt::ControlModifier;
    switch (event->button()) {
    case Qt::LeftButton:
        m_buttonDown = true;
        if (shift || alt || ctrl) {
            int shape = -1;
            if (shift && !alt && !ctrl)
                addCrosshair(crosshair(0, point, QPoint(0, 0)));
            else if (shift && ctrl && !alt)
                shape = 1;
            else if (shift && alt && ctrl)
                shape = 2;
            else if (shift && alt && !ctrl)
                undoCrosshair();
            else if (ctrl && alt && !shift)
                shape = 3;
            if (shape >= 0) {
                m_crosshairDrag = true;
                addCrosshair(crosshair(shape, point, point));
            }
        } else if (m_selectionMode) {
            startInnerZoom(point);
        } else {
            m_lastPoint = point;
            m_transitionMode = TransitionPan;
        }
        break;
    case Qt::RightButton:
        if (shift) {
            removeAllCrosshairs();
            break;
        }
        m_linkedTransition = true;
        resetTransition();
        if (parentWidget())
            QTimer::singleShot(kLinkedResetMs, parentWidget(), SLOT(onResetTransitions()));
        break;
    case Qt::MiddleButton:
        if (m_graticuleClass == GRAT_NONE)
            oneToOne();
        break;
    default:
        break;
    }
}

void GLVideo::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = rounded(event);
    if (m_selectionMode) {
        if (m_buttonDown)
            modInnerZoom(point);
        return;
    }
    if (m_lineSelect) {
        updateToolTip(event);
        return;
    }
    if (!m_buttonDown) {
        setFocus(Qt::OtherFocusReason);
        if (m_drawType == DT_VECTOR)
            m_vectorTracking = true;
        return;
    }
    if (m_crosshairDrag && !m_crosshairs.isEmpty()) {
        kvVector2 *newest = m_crosshairs.last();
        newest->x2 = point.x();
        newest->y2 = point.y();
        update();
    } else if (m_transitionMode == TransitionPan) {
        processTransition(point, 0, Qt::NoModifier);
    }
}

void GLVideo::mouseReleaseEvent(QMouseEvent *event)
{
    m_buttonDown = false;
    m_linkedTransition = false;
    if (m_selectionMode)
        setInnerRect();
    if (event->button() != Qt::LeftButton)
        return;
    m_crosshairDrag = false;
    if (m_lineSelect && m_viewWidth != 0 && m_viewHeight != 0) {
        const QPoint p = rounded(event);
        const QPoint video(int(double(p.x()) / m_viewWidth * m_videoWidth),
                           int(double(p.y()) / m_viewHeight * m_videoHeight));
        m_selectedLine = video.y();
        emit clicked(video);
    }
}

void GLVideo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (event->modifiers() & Qt::ControlModifier)
        toggleFreeze();
    else
        emit doubleClick();
}

void GLVideo::toggleFreeze()
{
    MEDIACMD cmd = mediaCmdGet(MCV_FREEZE, kFreezeMask);
    cmd.index = m_index;
    if (SetMode(&cmd) == 0)
        return;
    const bool frozen = cmd.value != 0;
    cmd.command = MCMD_SET_VALUE;
    cmd.value = frozen ? 0 : 1;
    SetMode(&cmd);
}

void GLVideo::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (m_lineSelect) {
        if (event->modifiers() & Qt::ControlModifier)
            processPixelScroll(delta, event->modifiers());
        else
            processLineScroll(delta, event->modifiers());
        return;
    }
    if (m_buttonDown || m_selectionMode)
        return;
    m_transitionMode = TransitionZoom;
    processTransition(event->position().toPoint(), delta, event->modifiers());
}

void GLVideo::leaveEvent(QEvent *event)
{
    m_vectorTracking = false;
    QOpenGLWidget::leaveEvent(event);
}

void GLVideo::processTransition(QPoint point, int delta, Qt::KeyboardModifiers modifiers)
{
    if ((m_transitionMode != TransitionPan && m_transitionMode != TransitionZoom) || !m_channel) {
        m_lastPoint = QPoint(-1, -1);
        return;
    }
    if (m_lastPoint == QPoint(-1, -1))
        m_lastPoint = point;
    if (m_lockPanZoom)
        return;
    if (!isPanZoomLocked(m_drawType)) {
        if (m_transitionMode == TransitionPan) {
            m_panX += point.x() - m_lastPoint.x();
            m_panY -= point.y() - m_lastPoint.y();
            m_lastPoint = point;
        } else {
            const Zoom z = zoomStep(Zoom{m_zoomX, m_zoomY}, delta, int(modifiers), m_drawType);
            m_zoomX = z.x;
            m_zoomY = z.y;
        }
    }
    update();
}

void GLVideo::processPixelScroll(int delta, Qt::KeyboardModifiers modifiers)
{
    emit pixelChange(delta < 0, modifiers);
}

void GLVideo::processLineScroll(int delta, Qt::KeyboardModifiers modifiers)
{
    emit lineChange(delta < 0, modifiers);
}

void GLVideo::onVectorWaveTracking()
{
    if (m_vectorTracking)
        update();
}

void GLVideo::updateToolTip(QMouseEvent *event)
{
    if (m_viewWidth == 0 || m_viewHeight == 0)
        return;
    const QPoint p = rounded(event);
    const int line = int(double(p.y()) / m_viewHeight * m_videoHeight);
    const int pixel = int(double(p.x()) / m_viewWidth * m_videoWidth);
    if (line < 0 || line > int(m_videoHeight) || pixel < 0 || pixel > int(m_videoWidth))
        return;
    if (m_buttonDown) {
        m_selectedLine = line;
        emit clicked(QPoint(pixel, line));
    }
    QToolTip::showText(event->globalPos(), pixelToolTip(pixel, line, getPixel(p)), this);
}

QColor GLVideo::getPixel(QPoint point)
{
    // The panel draws into its own framebuffer object: read the pixel there,
    // never the window's front buffer, and touch no texture.
    PanelContext current(this);
    if (!current.ok())
        return QColor(0, 0, 0);
    const qreal ratio = devicePixelRatioF();
    const int x = int(point.x() * ratio), y = int((height() - 1 - point.y()) * ratio);
    const int fw = int(width() * ratio), fh = int(height() * ratio);
    if (x < 0 || y < 0 || x >= fw || y >= fh)
        return QColor(0, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    GLubyte rgba[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GL_CHECK("getPixel", "glReadPixels");
    return QColor(rgba[0], rgba[1], rgba[2]);
}
