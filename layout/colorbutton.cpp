/*
 * Paints the button as a flat swatch and, on a click, runs a modal colour dialog whose accepted
 * choice is stored and then announced through colorPicked.
 */
#include "colorbutton.h"


#include <QColorDialog>
#include <QPainter>
#include <QPointer>

namespace {

const QColor kFrame(55, 55, 55);
constexpr int kSwatchInset = 3;

} // namespace

QColorButton::QColorButton(QWidget *parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &QColorButton::onClicked);
}

void QColorButton::setColor(const QColor &colour)
{
    m_colour = colour;
    update();
}

void QColorButton::onClicked()
{
    QPointer<QColorDialog> dialog = new QColorDialog(m_colour, this);
    const int result = dialog->exec();
    // exec() runs a nested event loop in which this button, the dialog's parent, can be destroyed;
    // then the guard is null and no member may be touched.
    if (!dialog)
        return;
    if (result == QDialog::Accepted) {
        setColor(dialog->selectedColor());
        emit colorPicked(m_colour);
    }
    delete dialog;
}

void QColorButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kFrame);
    if (!isEnabled())
        return;
    painter.fillRect(QRect(kSwatchInset, kSwatchInset, width() - 2 * kSwatchInset,
                           height() - 2 * kSwatchInset),
                     m_colour);
}
