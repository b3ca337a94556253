/*
 * Holds a column, or pairs, of labelled buttons with optional text fields, as radio buttons or as
 * push-style buttons. The style flag picks the list a button is stored in and the list that
 * buttons() reads, so it has to be chosen before the first addButton and then left alone. m_edits
 * runs parallel to that list, with a null entry for a button without a field, so one index serves
 * both. Callers address buttons by label text. Geometry is assigned in resizeEvent alone, so add
 * the buttons before the widget gets its size.
 */
#include "radiogroup.h"

#include "VmoStyle.h"
#include "appfont.h"
#include "connectbyname.h"
#include "fontbutton.h"
#include "panelstyles.h"

#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

namespace {

const int kButtonPointSize = 12;
const int kPushPaintPointSize = 10;
const int kPlainRowHeight = 18;
const int kPushRowHeight = 24;
// Has to stay at or above both row heights, or rows would overlap; at 25 a push row of 24 leaves
// one pixel between rows.
const int kRowPitch = 25;
const int kPairGap = 3;
const QColor kRadioAltColor(35, 225, 215, 255);
const char *const kGroupRadioObjectName = "radio_button_Vmo";
const char *const kEditStartText = "1.0";


} // namespace

QRadioGroup::QRadioGroup(QWidget *parent, bool paired)
    : QWidget(parent)
    , m_paired(paired)
{
}

QRadioGroup::~QRadioGroup() = default;

void QRadioGroup::setButtonStyle(bool push)
{
    m_push = push;
}

void QRadioGroup::addButton(QString text, bool checked, char const *clickSlot, QObject *receiver, bool withEdit,
                            char const *editSlot)
{
    if (m_push) {
        addButtonPush(text, checked, clickSlot, receiver, withEdit, editSlot);
        return;
    }
    auto *button = new QRadioButton(this);
    QFont font = button->font();
    font.setPointSize(validateFontSize(kButtonPointSize));
    button->setFont(font);
    // QWidget::setStyle takes no ownership, so the shared style object has to outlive the buttons.
    button->setStyle(g_pVmoStyle);
    button->setObjectName(kGroupRadioObjectName);
    button->setText(text);
    if (checked)
        button->setChecked(true);
    connectByName(button, "clicked(bool)", receiver, clickSlot, ConnectMissing::Quiet);

    QLineEdit *edit = nullptr;
    if (withEdit) {
        edit = new QLineEdit(QString(), this);
        edit->setStyleSheet(lineeditStyle());
        edit->setText(kEditStartText);
        // Starts locked until setInputEnabled opens it. Push-style fields are left enabled, since
        // setInputEnabled skips that style.
        edit->setEnabled(false);
        connectByName(edit, "editingFinished()", receiver, editSlot, ConnectMissing::Quiet);
    }
    // Appended even when null, to keep the indexes in step with m_radios.
    m_edits.append(edit);
    m_radios.append(button);
}

// The unnamed bool is the checked flag of addButton; it has no effect here, as a push button
// starts unselected.
void QRadioGroup::addButtonPush(QString text, bool, char const *clickSlot, QObject *receiver, bool withEdit,
                                char const *editSlot)
{
    auto *button = new QFontButton(this);
    button->setString(text);
    button->setStylePush(true);
    button->setAltColor(kRadioAltColor);
    button->setSelected(false);
    button->setFontSize(kPushPaintPointSize);
    button->setStyleSheet(panelstyles::push());
    connectByName(button, "clicked()", receiver, clickSlot, ConnectMissing::Quiet);

    QLineEdit *edit = nullptr;
    if (withEdit) {
        edit = new QLineEdit(QString(), this);
        edit->setStyleSheet(panelstyles::push());
        edit->setText(kEditStartText);
        connectByName(edit, "editingFinished()", receiver, editSlot, ConnectMissing::Quiet);
    }
    m_edits.append(edit);
    m_pushButtons.append(button);
}

// Matches the whole label, case included; among equal labels the one added first wins. Push groups
// give null, which turns setSelectedButton and setButtonState into no-ops there.
QRadioButton *QRadioGroup::firstRadio(const QString &text) const
{
    if (m_push)
        return nullptr;
    for (QRadioButton *button : m_radios)
        if (button->text() == text)
            return button;
    return nullptr;
}

void QRadioGroup::setSelectedButton(QString text)
{
    if (QRadioButton *button = firstRadio(text))
        button->setChecked(true);
}

void QRadioGroup::setButtonState(QString text, bool state)
{
    // Radio buttons under one parent are exclusive by default: checking one clears the others, and
    // Qt does not let the checked one of several be cleared directly, so another has to be checked
    // instead.
    if (QRadioButton *button = firstRadio(text))
        button->setChecked(state);
}

// An empty result means that no button is checked or that the group is push-style.
QString QRadioGroup::getEnabled()
{
    if (m_push)
        return QString();
    for (QRadioButton *button : m_radios)
        if (button->isChecked())
            return button->text();
    return QString();
}

void QRadioGroup::setInputEnabled(QString text, bool enabled)
{
    if (m_push)
        return;
    for (int i = 0; i < m_radios.size(); ++i) {
        if (m_radios[i]->text() == text) {
            if (QLineEdit *edit = m_edits.value(i))
                edit->setEnabled(enabled);
            return;
        }
    }
}

void QRadioGroup::setInputValue(QString text, double value)
{
    // Six significant digits: 1.0 shows as "1" and 1234567 as "1.23457e+06".
    const QString shown = QString::number(value, 'g', 6);
    const QList<QWidget *> all = buttons();
    for (int i = 0; i < all.size(); ++i) {
        QLineEdit *edit = m_edits.value(i);
        // The loop goes on after a match, so fields under equal labels all get the value. setText
        // does not emit editingFinished, so the edit slot is not run. The cast requires both
        // button classes to derive from QAbstractButton.
        if (edit && static_cast<QAbstractButton *>(all[i])->text() == text)
            edit->setText(shown);
    }
}

QVariant QRadioGroup::getInput(QString text)
{
    const QList<QWidget *> all = buttons();
    for (int i = 0; i < all.size(); ++i) {
        QLineEdit *edit = m_edits.value(i);
        // Returns the field's text as it stands, not a number; an invalid QVariant means that no
        // button with this label has a field.
        if (edit && static_cast<QAbstractButton *>(all[i])->text() == text)
            return QVariant(edit->text());
    }
    return QVariant();
}

QString QRadioGroup::lineeditStyle()
{
    return panelstyles::radioEdit();
}

// To be called after the dim level changes, since sheets already set keep their old greys.
void QRadioGroup::updateDimness()
{
    const QString sheet = lineeditStyle();
    for (QLineEdit *edit : m_edits)
        if (edit)
            edit->setStyleSheet(sheet);
}

QList<QWidget *> QRadioGroup::buttons() const
{
    QList<QWidget *> all;
    if (m_push)
        for (QFontButton *button : m_pushButtons)
            all.append(button);
    else
        for (QRadioButton *button : m_radios)
            all.append(button);
    return all;
}

void QRadioGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void QRadioGroup::resizeEvent(QResizeEvent *)
{
    // Paired buttons share a row as two columns, each a little short of
    // half the width so the pair never lies over itself.
    const int pairStep = width() / 2;
    // Paired at width 200, the step is 100 and the column 97, so buttons start at x 0 and 100.
    // Unpaired, a button and its field get 100 each.
    const int columnWidth =
        !m_push && m_paired ? pairStep - kPairGap : (m_edits.isEmpty() ? width() : width() / 2);
    const int rowHeight = m_push ? kPushRowHeight : kPlainRowHeight;
    QRect cell(0, 0, columnWidth, rowHeight);
    const QList<QWidget *> all = buttons();
    for (int i = 0; i < all.size(); ++i) {
        all[i]->setGeometry(cell);
        if (QLineEdit *edit = m_edits.value(i))
            edit->setGeometry(cell.translated(columnWidth, 0));
        if (!m_push && m_paired && i % 2 == 0) {
            cell.translate(pairStep, 0);
        } else if (!m_push && m_paired) {
            // After the right-hand button the cell goes back to the left edge before it moves
            // down, so the third button lands at x 0, y 25.
            cell.moveLeft(0);
            cell.translate(0, kRowPitch);
        } else {
            cell.translate(0, kRowPitch);
        }
    }
}
