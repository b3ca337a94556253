#include "paintlabel.h"

#include "appfont.h"
#include "dim.h"

#include <QPainter>

namespace {
const int kPointSize = 10;
const char *const kFamily = "Tahoma";
}

QPaintLabel::QPaintLabel(QString text, QWidget *parent)
    : QLabel(QString(), parent, Qt::WindowFlags())
    , m_text(std::move(text))
{
}

void QPaintLabel::setText(const QString &text)
{
    m_text = text;
    QLabel::setText(text);
    update();
}

void QPaintLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(255, 255, 255, qBound(0, 255 - getDim(), 255)));
    QFont font = painter.font();
    font.setPointSize(validateFontSize(kPointSize));
    font.setFamily(kFamily);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, width(), height()), m_alignment | Qt::AlignVCenter, m_text);
}
