// GLVideo: the mouse and the wheel as PanelGestures reads them, carried out
// on the panel: crosshairs, the selection, pan and zoom, freeze on
// Ctrl+double-click, and the line-select reports with the pixel tooltip.
#include "glvideo_private.h"

#include "mediacmdblock.h"
#include "overlayrules.h"

#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

using namespace panel;

namespace {

// How long the parent's onResetTransitions waits after this panel has reset its own view.
constexpr int kLinkedResetMs = 750;
constexpr uint32_t kFreezeMask = MCMD_MASK_VALUE | MCMD_VALID_INDEX;

// Rounds to the nearest whole pixel in the widget's own logical coordinates; getPixel scales them
// to device pixels itself.
QPoint rounded(const QMouseEvent *event)
{
    return event->localPos().toPoint();
}

} // namespace

void GLVideo::setLineSelect(bool on)
{
    m_gestures.setLineSelect(on);
}

void GLVideo::mousePressEvent(QMouseEvent *event)
{
    const QPoint point = rounded(event);
    const PanelGestures::Press press = m_gestures.press(point, event->button(), event->modifiers());
    switch (press.kind) {
    case PanelGestures::Press::Crosshair:
        // From here mouseMoveEvent pulls the end of the newest record along, until the left
        // button's release, an undo or a removal clears the flag.
        if (press.dragged())
            m_crosshairDrag = true;
        // The list owns the record from here on and deletes it. A dragged shape starts with both
        // ends at the press point; one that is not dragged leaves its second point at 0, 0.
        addCrosshair(new kvVector2{press.shape, point.x(), point.y(), press.dragged() ? point.x() : 0,
                                   press.dragged() ? point.y() : 0});
        break;
    case PanelGestures::Press::UndoCrosshair:
        undoCrosshair();
        break;
    case PanelGestures::Press::RemoveCrosshairs:
        removeAllCrosshairs();
        break;
    case PanelGestures::Press::StartSelection:
        update();
        break;
    case PanelGestures::Press::LinkedReset:
        resetTransition();
        // With the parent as the timer's context, the call is dropped if the parent is destroyed
        // within the wait. The slot is looked up by name at run time, so renaming it breaks this
        // without a compile error.
        if (parentWidget())
            QTimer::singleShot(kLinkedResetMs, parentWidget(), SLOT(onResetTransitions()));
        break;
    case PanelGestures::Press::OneToOne:
        if (m_graticuleClass == GRAT_NONE)
            oneToOne();
        break;
    case PanelGestures::Press::None:
        break;
    }
}

void GLVideo::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = rounded(event);
    switch (m_gestures.move(point, m_drawType)) {
    case PanelGestures::Move::ExtendSelection:
        update();
        break;
    case PanelGestures::Move::LineTip:
        updateToolTip(event);
        break;
    case PanelGestures::Move::Hover:
        setFocus(Qt::OtherFocusReason);
        // Starting a running timer would begin its interval anew, so steady mouse movement could
        // hold off the tick for ever.
        if (m_gestures.vectorTracking() && m_trackingTimer && !m_trackingTimer->isActive())
            m_trackingTimer->start();
        break;
    case PanelGestures::Move::Drag:
        // A crosshair being drawn takes the drag before panning does.
        if (m_crosshairDrag && !m_crosshairs.isEmpty()) {
            kvVector2 *newest = m_crosshairs.last();
            newest->x2 = point.x();
            newest->y2 = point.y();
            update();
        } else if (m_gestures.panning()) {
            // A delta of 0 marks a drag, as opposed to a wheel turn, which comes through
            // wheelEvent with its own delta.
            processTransition(point, 0, Qt::NoModifier);
        }
        break;
    case PanelGestures::Move::None:
        break;
    }
}

void GLVideo::mouseReleaseEvent(QMouseEvent *event)
{
    const PanelGestures::Release release = m_gestures.release(event->button());
    // Done before the test for the left button, so whether a selection is applied rests on the
    // gesture's verdict alone.
    if (release.applySelection)
        setInnerRect();
    if (!release.left)
        return;
    m_crosshairDrag = false;
    const QSize view{int(m_viewWidth), int(m_viewHeight)}, video = videoSize();
    if (const std::optional<QPoint> at = m_gestures.lineClick(rounded(event), view, video))
        emit clicked(*at);
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so that press
// starts no gesture unless this handler passes it on.
void GLVideo::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (event->modifiers() & Qt::ControlModifier)
        toggleFreeze();
    else
        emit doubleClick();
}

// Asks for the present freeze state first and then sends its opposite, so a freeze set elsewhere
// is toggled correctly. SetMode answers in the same block; a result of 0 ends the toggle with
// nothing changed.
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
    // A wheel turn can arrive on the horizontal axis, as Qt reports it on some platforms while Alt
    // is held. An angle of (120, 0) thus gives 120, and the vertical axis wins when both are set.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    switch (m_gestures.wheel(event->modifiers())) {
    case PanelGestures::Wheel::PixelStep:
        processPixelScroll(delta, event->modifiers());
        break;
    case PanelGestures::Wheel::LineStep:
        processLineScroll(delta, event->modifiers());
        break;
    case PanelGestures::Wheel::Zoom:
        processTransition(event->position().toPoint(), delta, event->modifiers());
        break;
    case PanelGestures::Wheel::Ignore:
        break;
    }
}

void GLVideo::leaveEvent(QEvent *event)
{
    m_gestures.leave();
    if (m_trackingTimer)
        m_trackingTimer->stop();
    QWidget::leaveEvent(event);
}

// Serves both panning and wheel zoom. The gesture code works on a copy of the view, which is
// stored only when it reports a change; otherwise zoom and pan stay as they were and no paint is
// asked for.
void GLVideo::processTransition(QPoint point, int delta, Qt::KeyboardModifiers modifiers)
{
    PanelGestures::View view{m_zoomX, m_zoomY, m_panX, m_panY};
    if (!m_gestures.transition(point, delta, modifiers, m_channel != nullptr, m_drawType, view))
        return;
    m_zoomX = view.zoomX;
    m_zoomY = view.zoomY;
    m_panX = view.panX;
    m_panY = view.panY;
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

// Stops the timer once tracking is off; the next hover with tracking on starts it again.
void GLVideo::onVectorWaveTracking()
{
    if (m_gestures.vectorTracking())
        update();
    else if (m_trackingTimer)
        m_trackingTimer->stop();
}

bool GLVideo::trackingTicks() const
{
    return m_trackingTimer && m_trackingTimer->isActive();
}

void GLVideo::updateToolTip(QMouseEvent *event)
{
    const QPoint p = rounded(event);
    const QSize view{int(m_viewWidth), int(m_viewHeight)}, video = videoSize();
    // No value means there is no picture position to report, and the tooltip is left as it is.
    const std::optional<QPoint> at = m_gestures.lineTip(p, view, video);
    if (!at)
        return;
    // With a button held, each move that yields a position is reported like a click, so listeners
    // follow the drag.
    if (m_gestures.buttonDown())
        emit clicked(*at);
    // The position shown is in picture coordinates, while the colour is read at the widget point
    // p.
    QToolTip::showText(event->globalPos(), pixelToolTip(at->x(), at->y(), getPixel(p)), this);
}

QColor GLVideo::getPixel(QPoint point)
{
    // The panel's picture as a paint draws it: never the window's front
    // buffer, which the window system may have covered.
    const QImage shot = grabFramebuffer();
    // The grabbed image is in device pixels: at a ratio of 1.5 the point (10, 20) is read at (15,
    // 30). A point outside the image gives black.
    const qreal ratio = devicePixelRatioF();
    const QPoint at(int(point.x() * ratio), int(point.y() * ratio));
    return shot.valid(at) ? QColor(shot.pixel(at)) : QColor(0, 0, 0);
}
