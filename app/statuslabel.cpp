#include "statuslabel.h"

#include "appfont.h"
#include "dim.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// The smallest size the search tries: a cell too small for any text still
// ends it.
constexpr int kMinTextSize = 1;

} // namespace

QStatusLabel::QStatusLabel(QWidget *parent) : QWidget(parent)
{
    setTextSize(validateFontSize(11));
}

void QStatusLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    repaint();
}

long QStatusLabel::bestTextSize(int pointSize)
{
    QFont font = appFont();
    int size = pointSize;
    while (size > kMinTextSize) {
        font.setPointSize(size);
        const QRect bounds = QFontMetrics(font).boundingRect(m_text);
        if (bounds.width() - 4 <= width() && bounds.height() <= height())
            break;
        --size;
    }
    return size > kMinTextSize ? size - 1 : kMinTextSize;
}

void QStatusLabel::setTextSize(long size)
{
    m_textSize = bestTextSize(int(size));
}

QString QStatusLabel::shownText() const
{
    if (m_masked && !m_text.contains(QLatin1String("N/A")))
        return QString(m_text.size(), QLatin1Char('0'));
    return m_text;
}

void QStatusLabel::resizeEvent(QResizeEvent *)
{
    setTextSize(m_textSize + 4);
}

void QStatusLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(rect());
    const int dim = getDim();
    QColor colour;
    if (dim >= 0 && dim <= 255)
        colour = QColor(255, 255, 255, 255 - dim);
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = appFont();
    font.setStyleStrategy(QFont::ForceOutline);
    font.setPointSize(int(m_textSize));
    const QString text = shownText();
    QPainterPath path;
    path.addText(8.0, QFontMetrics(font).boundingRect(text).height(), font, text);
    painter.drawPath(path);
}
