/*
 * Combines a line edit, two buttons, keys and the wheel into one bounded number. The text of the
 * edit is the only store of the value: value() reads it clamped, and validate() writes a limit
 * back into it. Buttons, arrow and page keys and the wheel all go through step(), which emits
 * valueChanged only for a real change. One event filter serves both the widget and its edit,
 * handling clicks for the edit and key releases and wheel turns for the widget.
 */
#include "lineselectedit.h"

#include "dim.h"
#include "kvColor.h"
#include "spinbutton.h"

#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include <limits>

namespace {

const int kButtonWidth = 16;
const int kLinePageStep = 10;
const int kShiftWheelStep = 5;
const int kAltWheelStep = 10;
const int kControlWheelStep = 25;
const QColor kBorder(100, 160, 245);

} // namespace

QLineSelectEdit::QLineSelectEdit(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_plus(new QSpinButton("+", this))
    , m_minus(new QSpinButton("-", this))
{
    installEventFilter(this);
    m_edit->installEventFilter(this);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setFocusPolicy(Qt::WheelFocus);
    m_edit->setValidator(new QIntValidator(m_minimum, m_maximum, m_edit));
    // The slots are overloaded; qOverload<>() picks the versions without an argument, which step
    // by one.
    connect(m_plus, &QSpinButton::clicked, this, qOverload<>(&QLineSelectEdit::increment));
    connect(m_minus, &QSpinButton::clicked, this, qOverload<>(&QLineSelectEdit::decrement));
}

// Empty or unreadable text counts as 0, which may lie outside the range.
int QLineSelectEdit::textValue() const
{
    return m_edit->text().toInt(nullptr, 10);
}

// The qMax() keeps the bounds ordered if the range is inverted: 5 to 2 yields 5.
int QLineSelectEdit::value() const
{
    // Text the user has typed but not committed may still lie outside the
    // range; the program never sees such a value.
    return qBound(m_minimum, textValue(), qMax(m_minimum, m_maximum));
}

// Returns false when the text had to be replaced by a limit. In a range of 0 to 100, "150" becomes
// "100". Empty text stays empty if 0 is within the range.
bool QLineSelectEdit::validate()
{
    const int v = textValue();
    if (v < m_minimum) {
        m_edit->setText(QString::number(m_minimum));
        return false;
    }
    if (v > m_maximum) {
        m_edit->setText(QString::number(m_maximum));
        return false;
    }
    return true;
}

// A narrower range can change the number at once. That is told only by the false result, as
// valueChanged is not emitted.
bool QLineSelectEdit::setRange(int min, int max)
{
    m_minimum = min;
    m_maximum = max;
    m_edit->setValidator(new QIntValidator(min, max, m_edit));
    return validate();
}

bool QLineSelectEdit::setValue(int value)
{
    m_edit->setText(QString::number(value));
    return validate();
}

// Starts from the clamped value and adds in 64 bits, so the sum cannot overflow before it is cut
// to int. With a maximum of 100, a step of 5 from 98 gives 100 and one signal; the next step emits
// nothing.
void QLineSelectEdit::step(int delta)
{
    const int old = value();
    const qint64 wanted = qint64(old) + delta;
    setValue(int(qBound<qint64>(std::numeric_limits<int>::min(), wanted, std::numeric_limits<int>::max())));
    if (value() != old) {
        emit valueChanged(value());
        m_edit->selectAll();
    }
}

void QLineSelectEdit::increment(int n)
{
    step(n);
}

void QLineSelectEdit::increment()
{
    step(1);
}

void QLineSelectEdit::decrement(int n)
{
    step(-n);
}

void QLineSelectEdit::decrement()
{
    step(-1);
}

// Nothing in this class calls this, so the owner has to after the dim level changes. A dim of 55
// gives an alpha of 200; 255 or more makes text and border transparent.
void QLineSelectEdit::updateDimness()
{
    const int visible = qBound(0, 255 - getDim(), 255);
    QString sheet;
    AppendStyle(sheet, "color", QColor(255, 255, 255, visible));
    AppendStyle(sheet, "background-color", QColor(0, 0, 0));
    AppendStyle(sheet, "border-color", AlphaColor(kBorder, visible));
    sheet += "font: 12pt \"Tahoma\";";
    m_edit->setStyleSheet(sheet);
}

// Turns "007" into "7" and "000" into "0". Other text returns early without the clamp, so a
// half-typed number survives: with a minimum of 10, the "5" of "50" is not rewritten.
void QLineSelectEdit::stripLeadingZeros()
{
    QString text = m_edit->text();
    if (!text.startsWith('0') || text.length() < 2)
        return;
    while (text.startsWith('0') && text.length() > 1)
        text.remove(0, 1);
    m_edit->setText(text);
    validate();
}

bool QLineSelectEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        // The application gives a click's focus before the press arrives:
        // the press that follows a focus by the mouse is that first click.
        if (event->type() == QEvent::FocusIn)
            m_focusedByClick = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
        else if (event->type() == QEvent::FocusOut)
            m_focusedByClick = false;
        else if (event->type() == QEvent::MouseButtonPress &&
                 static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                 (m_focusedByClick || !m_edit->hasFocus())) {
            takeFocusByClick();
            // The press is swallowed because the edit would otherwise place its cursor and lose
            // the selection just made.
            return true;
        }
    }
    if (watched != this)
        return QWidget::eventFilter(watched, event);

    // Handled on release, when a typed digit is already in the text that stripLeadingZeros()
    // examines.
    if (event->type() == QEvent::KeyRelease) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            validate();
            // Return commits, so the value is reported even if it has not changed.
            emit valueChanged(value());
            m_edit->selectAll();
            return true;
        case Qt::Key_Up: increment(1); break;
        case Qt::Key_Down: decrement(1); break;
        case Qt::Key_PageUp: increment(kLinePageStep); break;
        case Qt::Key_PageDown: decrement(kLinePageStep); break;
        default: stripLeadingZeros(); break;
        }
    } else if (event->type() == QEvent::Wheel && isEnabled()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const Qt::KeyboardModifiers mods = wheel->modifiers();
        int n = 1;
        // The first match wins, so Shift with Control steps by 5.
        if (mods & Qt::ShiftModifier)
            n = kShiftWheelStep;
        else if (mods & Qt::AltModifier)
            n = kAltWheelStep;
        else if (mods & Qt::ControlModifier)
            n = kControlWheelStep;
        // Alt turns the wheel horizontal on some desktops.
        const QPoint angle = wheel->angleDelta();
        const int delta = angle.y() != 0 ? angle.y() : angle.x();
        // Only the direction counts: a delta of 120 or 240 makes one step of n.
        if (delta < 1)
            decrement(n);
        else
            increment(n);
    }
    return QWidget::eventFilter(watched, event);
}

void QLineSelectEdit::takeFocusByClick()
{
    // A field left disabled while its feature is off still takes a number:
    // the keys typed next belong to it, not to the window's shortcuts.
    setEnabled(true);
    m_edit->setFocus(Qt::MouseFocusReason);
    // setFocus() above sends a FocusIn with the mouse reason, and the filter sets the flag again.
    // Clearing it afterwards lets the next click place the cursor normally.
    m_focusedByClick = false;
    m_edit->selectAll();
}

void QLineSelectEdit::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    const int half = (h + 1) / 2;
    m_edit->setGeometry(0, 0, qMax(w - kButtonWidth, 0), h);
    m_plus->setGeometry(w - kButtonWidth - 1, 0, kButtonWidth, half);
    // The buttons share one row, since half is rounded up. At height 21 half is 11: plus covers
    // rows 0 to 10 and minus rows 10 to 20, and raise() gives minus the shared row.
    m_minus->setGeometry(w - kButtonWidth - 1, half - 1, kButtonWidth, half);
    m_minus->raise();
}
