// The graticule pass: prepares the painter for the panel's brightness and
// draws the structure of its class. The per-class painters live in
// graticule_*.cpp.
#include "graticulepaint.h"

#include "drawprims.h"
#include "panelrules.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace panel;

namespace {

constexpr uint32_t kFullBrightness = 100;
constexpr double kFullOpacity = 0.99;
constexpr unsigned kFullGrey = 252;
// The labels' text height at the first scale: what the scales' label
// boxes were laid out for.
constexpr int kLabelPixels = 12;
// The panel share one label scale step takes, and the largest scale.
constexpr int kLabelStepWidth = 480, kLabelStepHeight = 400, kMostLabelScale = 4;
// Half a meter label's height: its box reaches this far either side of its mark.
constexpr int kMeterLabelHalf = 7;

template <class T>
std::unique_ptr<T> copyOf(const GraticuleJob &job)
{
    auto s = std::make_unique<T>();
    readStructure(*s, job.bytes, job.byteCount);
    return s;
}

bool hasPainter(int c)
{
    switch (c) {
    case GRAT_VECTOR: case GRAT_WAVEFORM: case GRAT_HISTOGRAM: case GRAT_CHROMATICITY:
    case GRAT_AUDIO_SCOPE: case GRAT_PLOT: case GRAT_BAR_GAMUT: case GRAT_AUDIO_METERS:
    case GRAT_SURROUND_METERS: case GRAT_LOUDNESS_METERS:
        return true;
    default:
        return false;
    }
}

void paintClass(QPainter *painter, const GraticuleJob &job, unsigned grey, LabelSpace *labels)
{
    switch (job.graticuleClass) {
    case GRAT_VECTOR:
        paintVector(painter, *copyOf<KVVS_VECTOR>(job), job.flags, labels);
        break;
    case GRAT_WAVEFORM:
        paintWaveform(painter, *copyOf<KVVS_WAVEFORM>(job), job.drawType, job.flags, grey, labels);
        break;
    case GRAT_PLOT:
        paintPlot(painter, *copyOf<KVVS_WAVEFORM>(job), labels);
        break;
    case GRAT_HISTOGRAM:
        paintHistogram(painter, *copyOf<KVVS_HISTOGRAM>(job), job.flags, labels);
        break;
    case GRAT_CHROMATICITY:
        paintChromaticity(painter, *copyOf<KVVS_CIE>(job), job.flags, labels);
        break;
    case GRAT_AUDIO_SCOPE:
        paintAudioScope(painter, *copyOf<KVVS_AUDIOSCOPE>(job), labels);
        break;
    case GRAT_BAR_GAMUT:
        paintBarGamut(painter, *copyOf<KVVS_BARGAMUT>(job), labels);
        break;
    case GRAT_AUDIO_METERS:
    case GRAT_SURROUND_METERS:
        drawAudMeter(painter, copyOf<KVVS_AUDMETER>(job).get(), labels);
        break;
    case GRAT_LOUDNESS_METERS: {
        // The notice's band stands over the scale's lines. The labels of
        // the marks inside it are left out, and those of the marks beside
        // it are drawn whole over its edge.
        const auto meter = copyOf<KVVS_AUDMETER>(job);
        const bool notice = showsLoudnessNotice(job.audioScaleType);
        if (notice) {
            const int half = labels->scaled(kMeterLabelHalf);
            labels->place(loudnessNoticeBand(job.size).adjusted(0, half, 0, -half), loudnessNoticeText());
        }
        drawAudMeterLines(painter, meter.get());
        if (notice)
            drawLoudnessNotice(painter, job.size, job.audioScaleType);
        drawAudMeterLabels(painter, meter.get(), labels);
        break;
    }
    default:
        break;
    }
}

} // namespace

GraticuleBrightness graticuleBrightness(uint32_t brightness)
{
    if (brightness == kFullBrightness)
        return {kFullOpacity, kFullGrey};
    const float opacity = float(brightness) / 100.0f;
    return {double(opacity), unsigned(255.0 * double(opacity))};
}

int graticuleLabelScale(const GraticuleJob &job)
{
    return std::clamp(std::min(job.size.width() / kLabelStepWidth, job.size.height() / kLabelStepHeight), 1,
                      kMostLabelScale);
}

QFont graticuleFont(int labelScale)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kLabelPixels * labelScale);
    // Unhinted advances: the same text extent whatever the platform's
    // hinting settings.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::optional<QPoint> LabelSpace::place(const QRectF &inked, const QString &text)
{
    if (inked.width() > m_panel.width() || inked.height() > m_panel.height())
        return std::nullopt;
    // Whole pixels, so a shifted label's box keeps its integer corners.
    auto into = [](double low, double high, double end) {
        if (low < 0)
            return int(std::ceil(-low));
        if (high > end)
            return -int(std::ceil(high - end));
        return 0;
    };
    const QPoint shift(into(inked.left(), inked.right(), m_panel.width()),
                       into(inked.top(), inked.bottom(), m_panel.height()));
    const QRectF area = inked.translated(shift);
    for (const Label &l : m_taken)
        if (l.area.intersects(area))
            return std::nullopt;
    m_taken.push_back({area, text});
    return shift;
}

namespace {

constexpr int kLabelAlign = Qt::AlignHCenter | Qt::AlignVCenter;

// The whole-pixel shift that brings the label of `area`, its text aligned
// in it by `align`, into the panel, clear of the labels placed before;
// nothing when there is no room.
std::optional<QPoint> placedShift(QPainter *painter, const QRectF &area, const QString &text, LabelSpace *space,
                                  int align = kLabelAlign)
{
    const QRectF inked = painter->boundingRect(area, align, text);
    return space->place(area.united(inked), text);
}

// Where the label of `box` goes: the box shifted as placedShift says.
std::optional<RECT> placed(QPainter *painter, const RECT &box, const QString &text, LabelSpace *space,
                           int align = kLabelAlign)
{
    if (!saneBox(box))
        return std::nullopt;
    const std::optional<QPoint> shift = placedShift(
        painter, QRectF(box.left, box.top, box.right - box.left, box.bottom - box.top), text, space, align);
    if (!shift)
        return std::nullopt;
    return RECT{box.left + shift->x(), box.top + shift->y(), box.right + shift->x(), box.bottom + shift->y()};
}

} // namespace

void placeLabel(QPainter *painter, const RECT &box, const QString &text, LabelSpace *space, Qt::GlobalColor colour)
{
    if (const std::optional<RECT> at = placed(painter, box, text, space))
        drawLabel(painter, *at, text, colour);
}

void placeLabel(QPainter *painter, const tagRECTF &box, const QString &text, LabelSpace *space,
                Qt::GlobalColor colour)
{
    if (!saneBox(box))
        return;
    if (const std::optional<QPoint> shift = placedShift(painter, fromRECTF(box, 0, 0), text, space))
        drawLabel(painter, tagRECTF{box.left + shift->x(), box.top + shift->y(), box.right + shift->x(),
                                    box.bottom + shift->y()},
                  text, colour);
}

void placeText(QPainter *painter, const RECT &box, const QString &text, LabelSpace *space)
{
    // As drawText writes it: from the box's top left corner.
    constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;
    if (text.isEmpty())
        return;
    if (const std::optional<RECT> at = placed(painter, box, text, space, kTopLeft))
        painter->drawText(fromRECT(*at, 0, 0), text);
}

void placeCaption(QPainter *painter, const RECT &box, const QString &text, LabelSpace *space)
{
    const std::optional<RECT> at = placed(painter, box, text, space);
    if (!at)
        return;
    const QPen pen = painter->pen();
    painter->setPen(QColor(Qt::white));
    painter->drawText(QRectF(at->left, at->top, at->right - at->left, at->bottom - at->top),
                      Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter->setPen(pen);
}

int captionWidth(QPainter *painter, const QString &text)
{
    constexpr int kCaptionMargin = 3;
    return painter->fontMetrics().horizontalAdvance(text) + 2 * kCaptionMargin;
}

namespace {

bool paintInto(const GraticuleJob &job, QPixmap *out, LabelSpace *labels)
{
    if (!hasPainter(job.graticuleClass) || job.size.isEmpty())
        return false;
    QPixmap pixmap(job.size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QBrush(Qt::transparent, Qt::SolidPattern), 1.5));
    painter.setBrush(Qt::NoBrush);
    const GraticuleBrightness b = graticuleBrightness(job.brightness);
    painter.setPen(QPen(QColor(Qt::white), 1));
    painter.setOpacity(b.opacity);
    painter.setFont(graticuleFont(labels->scale()));
    if (!(job.flags & DF_GRATICULE_OFF))
        paintClass(&painter, job, b.grey, labels);
    painter.setOpacity(1.0);
    painter.end();
    *out = pixmap;
    return true;
}

} // namespace

bool paintGraticule(const GraticuleJob &job, QPixmap *out)
{
    LabelSpace labels(job.size, graticuleLabelScale(job));
    return paintInto(job, out, &labels);
}

std::vector<LabelSpace::Label> graticuleLabels(const GraticuleJob &job)
{
    LabelSpace labels(job.size, graticuleLabelScale(job));
    QPixmap unused;
    paintInto(job, &unused, &labels);
    return labels.taken();
}
