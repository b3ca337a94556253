/*
 * Joins four line edits into one address entry. An event filter sees each key press before the
 * field does: handleKey() moves the focus or fills an empty field, and the key then still reaches
 * the field. signalTextChanged is queued, so slotTextChanged() runs once the field has taken the
 * key, and it moves on from a finished octet and emits addressChanged. A focus that leaves all
 * four fields emits processReturn.
 */
#include "lineaddress.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// A decimal octet without leading zeros.
const char *const kOctetPattern = "^(0|[1-9]|[1-9][0-9]|1[0-9][0-9]|2([0-4][0-9]|5[0-5]))$";
const char *const kDefaultAddress = "1.0.0.0";
const char *const kEmptyUnicast[] = {"1", "0", "0", "0"};
const char *const kEmptyMulticast[] = {"239", "0", "0", "0"};
const int kSideMargin = 40;
const int kOctetDigits = 3;

void fillIfEmpty(QLineEdit *field)
{
    if (field->text().isEmpty())
        field->setText("0");
}

} // namespace

QLineAddress::QLineAddress(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    layout->setSpacing(0);

    const QRegularExpression octet(kOctetPattern);
    for (int i = 0; i < kFields; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(".", this), 0);
        auto *field = new QLineEdit(this);
        field->installEventFilter(this);
        layout->addWidget(field, 1);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        QFont font = field->font();
        font.setStyleHint(QFont::Monospace, QFont::PreferDevice);
        font.setFixedPitch(true);
        field->setFont(font);
        // The validator refuses "256" or "01" as it is typed, but an empty field passes as
        // unfinished input. That is why the jumps call fillIfEmpty().
        field->setValidator(new QRegularExpressionValidator(octet, field));
        m_fields[i] = field;
    }

    setAddress(kDefaultAddress);
    // The connection must stay queued: the signal is emitted from the event filter, when the field
    // does not yet hold the typed digit.
    connect(this, &QLineAddress::signalTextChanged, this, &QLineAddress::slotTextChanged, Qt::QueuedConnection);
}

QString QLineAddress::address() const
{
    QStringList parts;
    for (const QLineEdit *field : m_fields)
        parts << field->text();
    return parts.join('.');
}

void QLineAddress::setAddress(QString address)
{
    if (address.isEmpty()) {
        const char *const *octets = m_rangeType == Multicast ? kEmptyMulticast : kEmptyUnicast;
        for (int i = 0; i < kFields; ++i)
            m_fields[i]->setText(octets[i]);
        return;
    }
    const QStringList parts = address.split('.', Qt::KeepEmptyParts);
    for (int i = 0; i < kFields && i < parts.size(); ++i)
        m_fields[i]->setText(parts[i]);
}

// QWidget::setFont() is not virtual, so the loop over the fields runs only when the call is made
// through this type.
void QLineAddress::setFont(QFont const &font)
{
    for (QLineEdit *field : m_fields)
        field->setFont(font);
    QFrame::setFont(font);
}

// Needs an index from 0 to 3, which both callers check. Selecting the whole octet lets the next
// digit replace it.
void QLineAddress::focusField(int index)
{
    QLineEdit *field = m_fields[index];
    field->setFocus(Qt::OtherFocusReason);
    field->setCursorPosition(0);
    field->selectAll();
}

void QLineAddress::moveNextLineEdit(int index)
{
    if (index >= 0 && index < kFields - 1)
        focusField(index + 1);
}

void QLineAddress::movePrevLineEdit(int index)
{
    if (index > 0 && index < kFields)
        focusField(index - 1);
}

void QLineAddress::slotTextChanged(QLineEdit *field)
{
    const int i = indexOf(field);
    if (i >= 0 && i < kFields - 1) {
        const QString text = field->text();
        // The cursor must be at the end, so changing a digit inside a full octet does not jump
        // away. Typing "255" moves on after the last 5, while "25" stays.
        const bool full = text.length() == kOctetDigits && field->cursorPosition() == text.length();
        if (full || text == "0") {
            m_fields[i + 1]->setFocus(Qt::OtherFocusReason);
            m_fields[i + 1]->selectAll();
        }
    }
    // Sent for the last field too, and also when the key left the text as it was.
    emit addressChanged();
}

// Returns -1 for an object that is not one of the fields, including null when nothing has the
// focus.
int QLineAddress::indexOf(QObject *object) const
{
    for (int i = 0; i < kFields; ++i)
        if (m_fields[i] == object)
            return i;
    return -1;
}

bool QLineAddress::handleKey(int i, QKeyEvent *event)
{
    QLineEdit *field = m_fields[i];
    const QString text = field->text();
    switch (event->key()) {
    case Qt::Key_Period:
    case Qt::Key_Comma:
        fillIfEmpty(field);
        moveNextLineEdit(i);
        break;
    case Qt::Key_0:
        if (text.isEmpty() || text == "0") {
            // The field still receives this key afterwards. With "0" already set, the second zero
            // would make "00", which the validator refuses, so a single "0" remains.
            field->setText("0");
            moveNextLineEdit(i);
        }
        emit signalTextChanged(field);
        break;
    case Qt::Key_Backspace:
        if (text.isEmpty() || field->cursorPosition() == 0) {
            fillIfEmpty(field);
            movePrevLineEdit(i);
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        fillIfEmpty(field);
        // Being queued, this leads to addressChanged only after the focus change below has emitted
        // processReturn.
        emit signalTextChanged(field);
        // Handing the focus away makes the field's focus-out report the commit.
        if (parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
        else
            field->clearFocus();
        break;
    case Qt::Key_Left:
        if (field->cursorPosition() == 0 || field->selectedText() == text) {
            fillIfEmpty(field);
            movePrevLineEdit(i);
        }
        break;
    case Qt::Key_Right:
        // A fully selected octet has its cursor at the end, so Right leaves it at once.
        if (text.isEmpty() || field->cursorPosition() == text.length()) {
            fillIfEmpty(field);
            moveNextLineEdit(i);
        }
        break;
    default:
        emit signalTextChanged(field);
        break;
    }
    // False lets the key go on to the field it was pressed in, even when the focus has moved. A
    // dot or comma is then refused by that field's validator.
    return false;
}

bool QLineAddress::eventFilter(QObject *watched, QEvent *event)
{
    const int i = indexOf(watched);
    if (i >= 0) {
        switch (event->type()) {
        case QEvent::KeyPress:
            handleKey(i, static_cast<QKeyEvent *>(event));
            break;
        // Done on release because the field's own handling of the press, which comes after this
        // filter, would drop the selection.
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_fields[i]->setFocus(Qt::OtherFocusReason);
                m_fields[i]->selectAll();
            }
            break;
        case QEvent::FocusOut: {
            // The application already names the new focus widget here. Going from field 0 to field
            // 1 gives 1 and stays silent; leaving for another widget gives -1 and reports the
            // commit.
            const int focused = indexOf(QApplication::focusWidget());
            if (focused < 0 || focused == i)
                emit processReturn();
            break;
        }
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
