/*
 * Turns the packed flag word of an audio panel into option structures for its spectrum, vector,
 * histogram, meter or A/V sync view. Each function masks out one group of bits at a time and
 * compares the whole group, so a combination that matches no member falls back to a default. The
 * functions keep no state and do not depend on one another, except that captureMetres() takes the
 * unit avSyncOptions() decoded.
 */
#include "audioflags.h"

#include <drawflags.h>

#include <algorithm>

namespace felmar {
SpectrumOptions spectrumOptions(uint32_t flags)
{
    SpectrumOptions o;
    const uint32_t window = (flags & DF_SPEC_WINDOW) >> DF_SPEC_WINDOW_SHIFT;
    // Codes 1 to 4 double the shortest transform step by step: code 3 shifts by 2 and gives four
    // times kMinTransform. Code 0 or one above 4 keeps the default length.
    if (window >= 1 && window <= 4)
        o.length = audio::kMinTransform << (window - 1);
    const uint32_t function = (flags & DF_SPEC_FUNC) >> DF_SPEC_FUNC_SHIFT;
    // The range is checked before the cast, so no value outside the window enumeration is made.
    if (function < uint32_t(audio::kWindowCount))
        o.window = audio::Window(function);
    // A word with both amplitude bits (or both channel bits) has no valid
    // group member: the default stands.
    if ((flags & (DF_SPEC_AMP_LIN | DF_SPEC_AMP_LOG)) == DF_SPEC_AMP_LOG)
        o.logAmplitude = true;
    if ((flags & (DF_SPEC_MONO | DF_SPEC_STEREO)) == DF_SPEC_STEREO)
        o.stereo = true;
    if ((flags & DF_SPEC_SCALE) == DF_SPEC_SCALE_OCTAVE)
        o.octave = true;
    o.showResolution = flags & DF_SPEC_SHOW_RES;
    return o;
}

VectorMode vectorMode(uint32_t flags)
{
    // With two or more of these bits set no case matches, and the view is the plain Lissajous one.
    switch (flags & (DF_LISSAJOUS_XY | DF_LISSAJOUS | DF_POLAR)) {
    case DF_LISSAJOUS_XY: return VectorMode::LissajousXY;
    case DF_POLAR: return VectorMode::Polar;
    default: return VectorMode::Lissajous;
    }
}

HistogramOptions histogramOptions(uint32_t flags)
{
    HistogramOptions o;
    // Logarithmic only when the log bit stands alone; with both bits or neither the amplitude is
    // linear.
    o.logAmplitude = (flags & (DF_AMP_LINEAR | DF_AMP_LOG)) == DF_AMP_LOG;
    switch (flags & (DF_SCALE_SQRT | DF_SCALE_CBRT | DF_SCALE_LOG | DF_SCALE_RLOG)) {
    case DF_SCALE_SQRT: o.scale = HistogramScale::Sqrt; break;
    case DF_SCALE_CBRT: o.scale = HistogramScale::Cbrt; break;
    case DF_SCALE_LOG: o.scale = HistogramScale::Log; break;
    case DF_SCALE_RLOG: o.scale = HistogramScale::RLog; break;
    default: break;
    }
    return o;
}

MeterOptions meterOptions(int32_t type, uint32_t flags)
{
    MeterOptions o;
    // Each meter type reads only its own groups, and the options of the other type, or of any
    // further type, stay at their defaults.
    if (type == DT_AUDIO_METERS) {
        o.scale = audio::meterScaleOf(flags & DF_METER_TSCALE);
        o.transient = flags & DF_METER_TRANSIENT;
    } else if (type == DT_SURROUND_METERS) {
        switch (flags & DF_METER_VTYPE) {
        case DF_METER_VTYPE_51: o.layoutChannels = 6; break;
        case DF_METER_VTYPE_71: o.layoutChannels = 8; break;
        default: break;
        }
        o.config = flags & DF_METER_CONFIG;
        // Offsets above 10 are held to 10.
        o.offset = std::min(10u, (flags & DF_METER_OFFSET) >> DF_METER_OFFSET_SHIFT);
    }
    return o;
}

AvSyncOptions avSyncOptions(uint32_t flags)
{
    AvSyncOptions o;
    // The raw code is kept beside the pattern it maps to, so both are available to the caller.
    o.patternCode = (flags & DF_SYNC_PATTERN) >> DF_SYNC_PATTERN_SHIFT;
    o.pattern = audio::syncPatternOf(o.patternCode);
    switch (flags & DF_SYNC_TONE) {
    case DF_SYNC_TONE_SILENCE: o.tone = audio::SyncTone::Silence; break;
    case DF_SYNC_TONE_PULSE: o.tone = audio::SyncTone::Pulse; break;
    default: o.tone = audio::SyncTone::Sine; break;
    }
    switch (flags & DF_SYNC_CLOCK) {
    case DF_SYNC_CLOCK_NTP: o.clock = SyncClock::Ntp; break;
    case DF_SYNC_CLOCK_PTP: o.clock = SyncClock::Ptp; break;
    default: o.clock = SyncClock::Local; break;
    }
    switch (flags & DF_SYNC_CAPTURE_UNIT) {
    case DF_SYNC_CAPTURE_METERS: o.unit = CaptureUnit::Metres; break;
    case DF_SYNC_CAPTURE_FEET: o.unit = CaptureUnit::Feet; break;
    default: o.unit = CaptureUnit::Direct; break;
    }
    o.readQr = flags & DF_SYNC_READ_QR;
    // This flag is inverted: the position shows unless the bit is set.
    o.showPosition = !(flags & DF_SYNC_HIDE_POS);
    o.absolute = flags & DF_SYNC_POS_ABSOLUTE;
    return o;
}

// Gives the capture distance in metres, whichever unit it was entered in; the direct unit has no
// distance and gives 0.
double captureMetres(const AvSyncOptions &o, uint32_t whole, uint32_t hundredths)
{
    if (o.unit == CaptureUnit::Direct)
        return 0.0;
    // The parts are limited to 999 and 99 before they are joined: 12 and 50 give 12.5, and 1200
    // and 150 give 999.99. Feet are converted after that.
    const double d = std::min(999u, whole) + std::min(99u, hundredths) / 100.0;
    return o.unit == CaptureUnit::Feet ? d * audio::kMetresPerFoot : d;
}

} // namespace felmar
