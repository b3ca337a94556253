// The audio, surround and loudness meters' scale, and the loudness
// graticule's notice when the scale is not a loudness unit.
#include "drawprims.h"
#include "graticulepaint.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal kZonePenWidth = 1.5;
constexpr int kLufsScale = 256;
constexpr int kLkfsScale = 512;
constexpr int kNarrowPanel = 700;
constexpr int kNarrowPoints = 12;
constexpr int kWidePoints = 16;
// The notice wraps within the band, this far from the panel's sides, and
// steps its type down (to no less than this) until every line fits.
constexpr qreal kNoticeMargin = 6;
constexpr int kSmallestNoticePoints = 6;
const QColor kNoticeBand(200, 200, 200, 200);
// As drawText places a meter's labels.
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter;

template <size_t N, class Count>
void drawLines(QPainter *painter, const KVVS_LINEF (&lines)[N], Count count)
{
    const size_t n = boundedCount(count, N);
    for (size_t i = 0; i < n; ++i)
        drawRealLine(painter, lines[i]);
}

QPen zonePen(Qt::GlobalColor colour)
{
    return QPen(QBrush(colour, Qt::SolidPattern), kZonePenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

void drawAudMeter(QPainter *painter, const KVVS_AUDMETER *meter, LabelSpace *space)
{
    drawAudMeterLines(painter, meter);
    drawAudMeterLabels(painter, meter, space);
}

void drawAudMeterLines(QPainter *painter, const KVVS_AUDMETER *meter)
{
    const QPen pen = painter->pen();
    drawLines(painter, meter->first, meter->firstCount);
    drawLines(painter, meter->third, meter->thirdCount);
    drawLines(painter, meter->second, meter->secondCount);
    painter->setPen(zonePen(Qt::yellow));
    drawLines(painter, meter->yellow, meter->yellowCount);
    painter->setPen(zonePen(Qt::red));
    drawLines(painter, meter->red, meter->redCount);
    painter->setPen(pen);
}

void drawAudMeterLabels(QPainter *painter, const KVVS_AUDMETER *meter, LabelSpace *space)
{
    const size_t labels = boundedCount(meter->labelCount, capacityOf(meter->boxes));
    for (size_t i = 0; i < labels; ++i) {
        const QString text = fieldText(meter->texts[i]);
        if (text.isEmpty() || !saneBox(meter->boxes[i]))
            continue;
        const QRectF inked = painter->boundingRect(fromRECTF(meter->boxes[i], 0, 0), kTextFlags, text);
        if (const std::optional<QPoint> shift = space->place(inked, text)) {
            tagRECTF box = meter->boxes[i];
            box.left += shift->x();
            box.right += shift->x();
            box.top += shift->y();
            box.bottom += shift->y();
            drawText(painter, box, text, Qt::white);
        }
    }
}

bool showsLoudnessNotice(int audioScaleType)
{
    return audioScaleType != kLufsScale && audioScaleType != kLkfsScale;
}

QRectF loudnessNoticeBand(QSize panel)
{
    const int w = panel.width(), h = panel.height();
    return QRectF(0, h / 3, w, 2 * h / 3 - h / 3);
}

QString loudnessNoticeText()
{
    return QStringLiteral("Please set audio scale in system config to LUFs or LKFS");
}

void drawLoudnessNotice(QPainter *painter, QSize panel, int audioScaleType)
{
    if (!showsLoudnessNotice(audioScaleType))
        return;
    const QString text = loudnessNoticeText();
    const QPen pen = painter->pen();
    const QFont previous = painter->font();
    const qreal opacity = painter->opacity();
    painter->setPen(QColor(Qt::black));
    const int w = panel.width();
    const QRectF band = loudnessNoticeBand(panel);
    // The band takes the place of the graticule under it (the lines and
    // their labels would run through the text), at its own strength
    // whatever the graticule's brightness; the meters still show through.
    painter->setOpacity(1.0);
    const QPainter::CompositionMode mode = painter->compositionMode();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(band, kNoticeBand);
    painter->setCompositionMode(mode);
    const QRectF room = band.adjusted(kNoticeMargin, 0, -kNoticeMargin, 0);
    constexpr int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    QFont font = previous;
    int points = w - 1 < kNarrowPanel ? kNarrowPoints : kWidePoints;
    for (;; --points) {
        font.setPointSize(points);
        const QRectF needed = QFontMetricsF(font, painter->device()).boundingRect(room, flags, text);
        if (points == kSmallestNoticePoints || (needed.width() <= room.width() && needed.height() <= room.height()))
            break;
    }
    painter->setFont(font);
    painter->drawText(room, flags, text);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen);
    painter->setFont(previous);
    painter->setOpacity(opacity);
}
