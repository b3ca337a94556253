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
// The text starts this far into the cell.
constexpr qreal kTextLeft = 8.0;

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
    // A new text is measured again, so a longer one shrinks into the cell.
    m_textSize = bestTextSize(int(m_askedSize));
    update();
}

long QStatusLabel::bestTextSize(int pointSize)
{
    QFont font = appFont();
    int size = pointSize;
    while (size > kMinTextSize) {
        font.setPointSize(size);
        // Whole text, descenders included, from where it is drawn.
        const QFontMetrics metrics(font);
        const QRect bounds = metrics.boundingRect(m_text);
        if (int(kTextLeft) + bounds.right() + 1 <= width() && metrics.height() <= height())
            break;
        --size;
    }
    return size > kMinTextSize ? size - 1 : kMinTextSize;
}

void QStatusLabel::setTextSize(long size)
{
    m_askedSize = size;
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
    // From the size asked for, so a cell grows back after it was shrunk.
    m_textSize = bestTextSize(int(m_askedSize));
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
    path.addText(kTextLeft, QFontMetrics(font).ascent(), font, text);
    painter.drawPath(path);
}
