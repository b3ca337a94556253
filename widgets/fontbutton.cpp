#include "fontbutton.h"

#include "appfont.h"
#include "dim.h"
#include "kvColor.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
const int kStringFontSize = 12;
const QColor kSelectedFace(60, 60, 60);
const QColor kPushFace(30, 30, 30);
const QColor kPushGloss(90, 90, 90);
const QColor kShadow(30, 30, 30);
const double kGlossOpacity = 0.5;
const int kGlossRadius = 3;
}

QFontButton::QFontButton(QWidget *parent)
    : QPushButton(parent)
{
    setMouseTracking(true);
}

void QFontButton::setString(QString const &text)
{
    setText(text);
    QFont font = appFont(this);
    font.setPointSize(validateFontSize(kStringFontSize));
    const QRect bounds = QFontMetrics(font).boundingRect(text);
    resize(bounds.right() - bounds.left() + 8, bounds.bottom() - bounds.top() + 5);
}

void QFontButton::setSelected(bool selected)
{
    // Owners clear every choice of a column before latching one: only a
    // button whose look changes is painted, with the next paint pass.
    const bool hover = selected && m_hover;
    if (selected == m_selected && hover == m_hover)
        return;
    m_selected = selected;
    m_hover = hover;
    update();
}

void QFontButton::enterEvent(QEvent *event)
{
    m_hover = true;
    event->accept();
    repaint();
}

void QFontButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    event->accept();
    repaint();
}

void QFontButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect face(1, 1, width() - 2, height() - 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(face);

    if (m_selected) {
        painter.setPen(m_altColor);
        painter.setBrush(kSelectedFace);
        painter.drawRect(face);
        drawAeroButton(&painter, this, m_altColor, kGlossOpacity, true, kGlossRadius);
    } else if (m_stylePush) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPushFace);
        painter.drawRect(face);
        drawAeroButton(&painter, this, kPushGloss, kGlossOpacity, true, kGlossRadius);
    }

    QFont font = appFont(this);
    font.setPointSize(validateFontSize(m_fontSize));
    const QPainterPath &label = labelPath(font);
    const bool lit = (m_hover || m_selected) && isEnabled();

    painter.setPen(Qt::NoPen);
    painter.fillPath(label.translated(1, 1), kShadow);
    painter.fillPath(label, lit ? m_altColor : m_color);

    kvDrawDim(&painter, rect());
}

// The label's outline, built again only when its text, font or the button's
// size change: outlines come from the font rasteriser, and panels repaint
// their buttons with every meter poll. The line of text (ascent and
// descent) sits in the middle of the face, so descenders stay on it.
const QPainterPath &QFontButton::labelPath(const QFont &font)
{
    if (text() == m_pathText && font == m_pathFont && width() == m_pathWidth && height() == m_pathHeight &&
        !m_labelPath.isEmpty())
        return m_labelPath;
    const QFontMetrics metrics(font);
    const QRect bounds = metrics.boundingRect(text());
    const int x = (width() - bounds.width()) / 2;
    const int baseline = (height() - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    m_labelPath = QPainterPath();
    m_labelPath.addText(x, baseline, font, text());
    m_pathText = text();
    m_pathFont = font;
    m_pathWidth = width();
    m_pathHeight = height();
    return m_labelPath;
}
