/*
 * Turns left presses and drags into slider values, choosing at the press between two modes. A
 * press on the handle goes to QSlider and m_normalDrag stays true. A press elsewhere is consumed
 * by processMoveEvent, which centres the handle on the pointer; m_normalDrag then stays false, so
 * later moves take the same path until a release resets it. Positions become values through the
 * style's groove and handle rectangles, so the style sheet's sizes feed into the arithmetic.
 */
#include "customslider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

namespace {

const char *const kStyleSheet =
    "QSlider::horizontal { min-height: 20; min-width: 116; background: rgba(0,0,0,0); }\n"
    "QSlider::groove:horizontal { margin-left: 3px; background-image: url(:/image/grad_flat.png); }\n"
    "QSlider::handle:horizontal { width: 6px; height: 20px; background-image: url(:/image/slider_knob_flat.png); "
    "background-repeat: no-repeat; background-position: center; }\n"
    "QSlider::sub-page:horizontal { margin-left: 3px; background-image: url(:/image/grad_sub_flat.png); "
    "background-repeat: no-repeat; background-position: left; }";

const int kRepeatDelay = 500;
const int kRepeatTime = 50;

// Tool tips over the option panel read white on transparent.
void setToolTipLook()
{
    // QToolTip's palette is shared by the whole program, so creating one slider changes the tool
    // tips of other widgets too.
    QPalette palette = QToolTip::palette();
    const QColor clear(0, 0, 0, 0);
    const QColor white(255, 255, 255, 255);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button,
                                         QPalette::HighlightedText, QPalette::ToolTipBase})
            palette.setColor(group, role, clear);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                         QPalette::Highlight, QPalette::ToolTipText})
            palette.setColor(group, role, white);
    }
    QToolTip::setPalette(palette);
}

} // namespace

QCustomSlider::QCustomSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    setDefault();
}

QCustomSlider::QCustomSlider(QWidget *parent)
    : QSlider(parent)
{
    setDefault();
}

void QCustomSlider::setDefault()
{
    m_normalDrag = true;
    m_pressed = false;
    setMouseTracking(true);
    setToolTipLook();
    setStyleSheet(kStyleSheet);
}

void QCustomSlider::initStyleOption(QStyleOptionSlider *option) const
{
    if (!option)
        return;
    option->initFrom(this);
    option->subControls = QStyle::SC_None;
    option->activeSubControls = QStyle::SC_None;
    option->orientation = orientation();
    option->maximum = maximum();
    option->minimum = minimum();
    option->tickPosition = tickPosition();
    option->tickInterval = tickInterval();
    // Right-to-left layout is folded into upsideDown here, which is why direction is then fixed to
    // left-to-right; passing the real direction as well could mirror the slider twice.
    option->upsideDown = orientation() == Qt::Horizontal
        ? invertedAppearance() != (layoutDirection() == Qt::RightToLeft)
        : !invertedAppearance();
    option->direction = Qt::LeftToRight;
    option->sliderPosition = sliderPosition();
    option->sliderValue = value();
    option->singleStep = singleStep();
    option->pageStep = pageStep();
    if (orientation() == Qt::Horizontal)
        option->state |= QStyle::State_Horizontal;
}

// Takes the wanted position of the handle's left or top edge, not of the pointer. With a groove
// from 0 to 105 and a 6 pixel handle, the edge can travel from 0 to 100, so pixel 50 in a range of
// 0..100 gives 50. Pixels beyond either end give the value at that end.
int QCustomSlider::pixelPosToRangeValue(int pixel) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    int length, first, last;
    if (orientation() == Qt::Horizontal) {
        length = handle.width();
        first = groove.x();
        last = groove.right() - length + 1;
    } else {
        length = handle.height();
        first = groove.y();
        last = groove.bottom() - length + 1;
    }
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pixel - first, last - first, option.upsideDown);
}

// Returns false, leaving the event to QSlider, only when the pointer is on the handle and no jump
// drag is running. Otherwise it moves the handle and consumes the event.
bool QCustomSlider::processMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (handle.contains(pos) && m_normalDrag)
        return false;

    event->accept();
    const QPoint centre((handle.left() + handle.right()) / 2, (handle.top() + handle.bottom()) / 2);
    // Steps back from the pointer by half the handle so that its centre lands there: a handle
    // spanning 40..45 has its centre at 42, so a pointer at 60 asks for an edge at 58.
    const int along = orientation() == Qt::Horizontal ? pos.x() - (centre.x() - handle.left())
                                                      : pos.y() - (centre.y() - handle.top());
    setSliderPosition(pixelPosToRangeValue(along));
    // Commits the position as the value even when tracking is off.
    triggerAction(SliderMove);
    setRepeatAction(SliderNoAction, kRepeatDelay, kRepeatTime);
    // QSlider emits this itself only while its slider is down, and it never saw this press.
    emit sliderMoved(value());
    return true;
}

void QCustomSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    if (processMoveEvent(event)) {
        // From now on moves go to processMoveEvent even when the pointer is over the handle;
        // QSlider could not continue a drag it was not told about.
        m_normalDrag = false;
        return;
    }
    m_normalDrag = true;
    QSlider::mousePressEvent(event);
}

void QCustomSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_normalDrag)
        QSlider::mouseMoveEvent(event);
    else
        processMoveEvent(event);
}

void QCustomSlider::mouseReleaseEvent(QMouseEvent *event)
{
    m_normalDrag = true;
    m_pressed = false;
    QSlider::mouseReleaseEvent(event);
}

void QCustomSlider::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
}

void QCustomSlider::leaveEvent(QEvent *event)
{
    // A drag may carry the pointer outside the widget, so the tip stays up while the button is
    // held.
    if (!m_pressed)
        QToolTip::hideText();
    QWidget::leaveEvent(event);
}
