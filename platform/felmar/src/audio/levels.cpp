/*
 * Converts ring statistics to 16-bit amplitudes and those to decibels and meter scales, with no
 * state of its own.
 */
#include "levels.h"

#include <cmath>

namespace felmar::audio {

uint16_t linearWord(double amplitude)
{
    const double word = std::round(amplitude * 65536.0);
    // Written as a negated test so that NaN also reads 0 instead of reaching the integer cast.
    if (!(word > 0.0))
        return 0;
    // Half scale gives 32768; full scale would give 65536, which does not fit, and is clamped.
    return word >= 65535.0 ? 65535 : uint16_t(word);
}

LevelWords measureLevels(const SampleRing &ring, unsigned channel)
{
    const SampleRing::Stats stats = ring.recentStats(channel, kLevelWindowFrames);
    return {linearWord(std::sqrt(stats.meanSquare)), linearWord(stats.peak)};
}

MeterScaleKind meterScaleOf(uint32_t code)
{
    switch (code) {
    case 2: return MeterScaleKind::SmpteVu;
    case 4: return MeterScaleKind::EbuVu;
    default: return MeterScaleKind::Dbfs;
    }
}

double meterUnits(MeterScaleKind scale, double dbfs)
{
    switch (scale) {
    case MeterScaleKind::SmpteVu: return dbfs + 20;
    // -18 dBFS reads 0 here and +2 on the SMPTE scale.
    case MeterScaleKind::EbuVu: return dbfs + 18;
    default: return dbfs;
    }
}

const char *meterScaleName(MeterScaleKind scale)
{
    switch (scale) {
    case MeterScaleKind::SmpteVu: return "SMPTE dBVU";
    case MeterScaleKind::EbuVu: return "EBU dBVU";
    default: return "dBFS";
    }
}

double readingDbfs(uint16_t word)
{
    // The logarithm of 0 is not finite, so silence gets a fixed floor.
    return word ? 20 * std::log10(word / 65536.0) : -100.0;
}

} // namespace felmar::audio
