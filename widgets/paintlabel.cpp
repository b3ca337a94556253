/*
 * Keeps its own copy of the text and paints it without calling QLabel's painting. paintedFont() is
 * worked out anew at each paint, so a resize or new text needs no cached font to be refreshed.
 */
#include "paintlabel.h"

#include "appfont.h"
#include "dim.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
const int kPointSize = 10;
const int kSmallestPointSize = 6;
const char *const kFamily = "Tahoma";
}

// The base label starts with an empty text; only setText() fills it.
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

// Shrinks a point at a time and stops at 6, where a long text can still be cut.
QFont QPaintLabel::paintedFont() const
{
    QFont font = this->font();
    font.setPointSize(validateFontSize(kPointSize));
    font.setFamily(kFamily);
    // A text wider than the label is painted smaller rather than cut.
    while (font.pointSize() > kSmallestPointSize && QFontMetrics(font).horizontalAdvance(m_text) > width())
        font.setPointSize(font.pointSize() - 1);
    return font;
}

void QPaintLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(255, 255, 255, qBound(0, 255 - getDim(), 255)));
    painter.setFont(paintedFont());
    painter.drawText(QRect(0, 0, width(), height()), m_alignment | Qt::AlignVCenter, m_text);
}
