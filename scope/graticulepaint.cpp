// The graticule pass: prepares the painter for the panel's brightness and
// draws the structure of its class. The per-class painters live in
// graticule_*.cpp.
#include "graticulepaint.h"

#include "panelrules.h"

#include <QPainter>

#include <memory>

using namespace panel;

namespace {

constexpr uint32_t kFullBrightness = 100;
constexpr double kFullOpacity = 0.99;
constexpr unsigned kFullGrey = 252;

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

void paintClass(QPainter *painter, const GraticuleJob &job, unsigned grey)
{
    switch (job.graticuleClass) {
    case GRAT_VECTOR:
        paintVector(painter, *copyOf<KVVS_VECTOR>(job), job.flags);
        break;
    case GRAT_WAVEFORM:
        paintWaveform(painter, *copyOf<KVVS_WAVEFORM>(job), job.drawType, job.flags, grey,
                      job.size.height());
        break;
    case GRAT_PLOT:
        paintPlot(painter, *copyOf<KVVS_WAVEFORM>(job));
        break;
    case GRAT_HISTOGRAM:
        paintHistogram(painter, *copyOf<KVVS_HISTOGRAM>(job), job.flags);
        break;
    case GRAT_CHROMATICITY:
        paintChromaticity(painter, *copyOf<KVVS_CIE>(job));
        break;
    case GRAT_AUDIO_SCOPE:
        paintAudioScope(painter, *copyOf<KVVS_AUDIOSCOPE>(job));
        break;
    case GRAT_BAR_GAMUT:
        paintBarGamut(painter, *copyOf<KVVS_BARGAMUT>(job));
        break;
    case GRAT_AUDIO_METERS:
    case GRAT_SURROUND_METERS:
    case GRAT_LOUDNESS_METERS:
        drawAudMeter(painter, 0, 0, copyOf<KVVS_AUDMETER>(job).get());
        if (job.graticuleClass == GRAT_LOUDNESS_METERS)
            drawLoudnessNotice(painter, job.size, job.audioScaleType);
        break;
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

bool paintGraticule(const GraticuleJob &job, QPixmap *out)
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
    if (!(job.flags & DF_GRATICULE_OFF))
        paintClass(&painter, job, b.grey);
    painter.setOpacity(1.0);
    painter.end();
    *out = pixmap;
    return true;
}
