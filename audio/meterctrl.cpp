/*
 * Converts readings to pixel offsets when they arrive and paints from the stored results. A bar
 * keeps its level and peak offsets, measured from the top, and compares them with those last
 * painted to avoid needless repaints. The scale draws its labels into a pixmap on resize or
 * reposition(), and painting merely copies it. Both depend on the widget's height, so a resize
 * recomputes or resets what they hold.
 */
#include "meterctrl.h"

#include "appfont.h"
#include "dim.h"
#include "meterscale.h"
#include "settingsvmo.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kOutline(225, 225, 225);
const QColor kSheenLight(225, 225, 225, 100);
const QColor kSheenDark(25, 25, 25, 100);
constexpr double kOutlineRadius = 5.0;
constexpr float kFillRadius = 4.2f;
constexpr int kLabelWidth = 150;
constexpr int kLabelFontSize = 10;
constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;
const char *const kLabelFamily = "San Serif";

// Read from the settings on each call, so a changed scale type counts at the next reposition()
// without being passed in.
int scaleType()
{
    return intViremo(QStringLiteral("audioScaleType"), 0);
}

} // namespace

QMeterCtrl::QMeterCtrl(QWidget *parent) : QWidget(parent) {}

int QMeterCtrl::meterTop() const
{
    return meters::kMeterTop;
}

int QMeterCtrl::meterHeight() const
{
    return height() - meters::kMeterFrame;
}

long QMeterCtrl::ToPixel(long value, bool fromTop) const
{
    return meters::dbPixel(value, meterHeight(), fromTop, true);
}

// Call setPeak() first when both values change, so that one repaint shows both. A loudness scale
// clears the peak, which removes the line.
void QMeterCtrl::setPosition(long value, int scaleType)
{
    m_loudness = meters::isLoudnessScale(scaleType);
    if (m_loudness) {
        m_level = meters::loudnessOffset(uint32_t(value), scaleType, meterHeight());
        m_peak = 0;
    } else {
        m_level = meters::levelOffset(value, meterHeight());
    }
    // A bar whose fill and peak line stand where they were painted keeps its
    // picture: sixteen bars repaint on every 50 ms poll.
    if (m_level == m_paintedLevel && m_peak == m_paintedPeak && m_loudness == m_paintedLoudness)
        return;
    repaint();
}

void QMeterCtrl::setPeak(long value)
{
    m_peak = ToPixel(value, true);
}

bool QMeterCtrl::filled() const
{
    // Offsets count down from the top, so a small one means a tall fill. A loudness bar may fill
    // from 0, a level bar only from 2; an offset equal to the meter height is empty.
    return m_level > (m_loudness ? -1 : 1) && m_level < meterHeight();
}

// The top corners stay square because that edge is the moving level. Angles run counterclockwise:
// the first arc goes from the left side to the bottom, the second from the bottom to the right
// side.
void QMeterCtrl::BottomRoundedRect(const QRectF &rect, double radius, QPainterPath &path)
{
    const double d = 2 * radius;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.left(), rect.bottom() - radius);
    path.arcTo(QRectF(rect.left(), rect.bottom() - d, d, d), 180, 90);
    path.lineTo(rect.right() - radius, rect.bottom());
    path.arcTo(QRectF(rect.right() - d, rect.bottom() - d, d, d), 270, 90);
    path.lineTo(rect.topRight());
    path.closeSubpath();
}

void QMeterCtrl::resizeEvent(QResizeEvent *)
{
    const int w = width(), h = height();
    m_sheen = std::make_unique<QLinearGradient>(QPointF(3, 3), QPointF(w - 6, 3));
    m_sheen->setColorAt(0, kSheenLight);
    m_sheen->setColorAt(1, kSheenDark);
    // Spans the whole bar rather than the fill, so a colour belongs to a height: a low level shows
    // only green, and red appears near the top.
    m_colour = std::make_unique<QLinearGradient>(QPointF(2, h - 6), QPointF(2, 2));
    m_colour->setColorAt(0, QColor(0, 255, 0));
    m_colour->setColorAt(0.5, QColor(255, 255, 0));
    m_colour->setColorAt(1, QColor(255, 0, 0));
    // Offsets computed for the old height no longer fit, so level and peak restart from reading 1
    // until new readings arrive.
    setPosition(1, 0);
    m_peak = ToPixel(1, true);
}

void QMeterCtrl::paintEvent(QPaintEvent *)
{
    // Recorded here rather than in setPosition(), so the comparison there reflects what was really
    // painted, even if the widget was hidden in between.
    m_paintedLevel = m_level;
    m_paintedPeak = m_peak;
    m_paintedLoudness = m_loudness;
    const int w = width(), h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kOutline);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), kOutlineRadius, kOutlineRadius, Qt::AbsoluteSize);
    if (filled() && m_colour && m_sheen) {
        QPainterPath path;
        // The bottom edge stays at h - 3 while the top moves: with h = 206 and a level of 100, the
        // fill runs from 103 to 203.
        BottomRoundedRect(QRectF(3, 3 + m_level, w - 6, h - 6 - m_level), double(kFillRadius), path);
        painter.setPen(Qt::NoPen);
        painter.fillPath(path, *m_colour);
        painter.fillPath(path, *m_sheen);
    }
    if (m_peak > 1) {
        painter.setPen(Qt::white);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(3, m_peak), QPointF(w - 3, m_peak + 1));
    }
    kvDrawDim(&painter, rect());
}

QMarkerCtrl::QMarkerCtrl(QWidget *parent) : QWidget(parent) {}

int QMarkerCtrl::meterTop() const
{
    return meters::kMeterTop;
}

int QMarkerCtrl::meterHeight() const
{
    return height() - meters::kMeterFrame;
}

long QMarkerCtrl::ToPixel(long value, bool fromTop) const
{
    return meters::dbPixel(value, meterHeight(), fromTop, false);
}

QRect QMarkerCtrl::MarkerOffset(QRect &rect, long value, int textHeight) const
{
    // A loudness value is taken as a pixel position already; a level is converted first. At
    // position 100 with text 14 high, the top becomes 93 and the bottom 107, written into the
    // caller's rectangle as well.
    const long position = meters::isLoudnessScale(scaleType()) ? value : ToPixel(value, true);
    rect.setTop(int(position - textHeight / 2));
    rect.setBottom(rect.top() + textHeight);
    return rect;
}

void QMarkerCtrl::reposition()
{
    // Without height there is no pixmap to draw on, so the previous labels and mode stay.
    const int h = height();
    if (h <= 0)
        return;
    const int scale = scaleType();
    m_labels = std::make_unique<QPixmap>(kLabelWidth, h);
    m_labels->fill(Qt::black);
    QPainter painter(m_labels.get());
    QFont font(QString::fromLatin1(kLabelFamily));
    font.setPointSize(validateFontSize(kLabelFontSize));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const int textHeight = painter.fontMetrics().height();
    for (const meters::ScaleLabel &label : meters::scaleLabels(scale, h, textHeight)) {
        const QRect box(QPoint(0, int(label.top)), QPoint(width() - 1, int(label.bottom)));
        painter.drawText(box, kCentred, label.text);
    }
    // A scale type known to neither group leaves the mode unchanged. The panel reads this mode
    // right after calling reposition().
    if (meters::isKnownLoudnessScale(scale))
        m_loudnessMode = true;
    else if (meters::isKnownLevelScale(scale))
        m_loudnessMode = false;
    update();
}

void QMarkerCtrl::resizeEvent(QResizeEvent *)
{
    reposition();
}

void QMarkerCtrl::paintEvent(QPaintEvent *)
{
    if (!m_labels)
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *m_labels);
    kvDrawDim(&painter, rect());
}
