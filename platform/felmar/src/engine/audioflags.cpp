#include "audioflags.h"

#include <algorithm>

namespace felmar {
namespace {

// Audio Meters (19) and Surround Meters (20).
constexpr uint32_t DF_METER_VTYPE = 0x30000000u;
constexpr uint32_t DF_METER_CONFIG = 0x000000FFu;
constexpr uint32_t DF_METER_OFFSET = 0x00000F00u;
constexpr uint32_t DF_METER_TSCALE = 0x00000007u;
constexpr uint32_t DF_METER_TRANSIENT = 0x00000008u;
// A/V Sync (31).
constexpr uint32_t DF_SYNC_TONE = 0xC0000000u;
constexpr uint32_t DF_SYNC_PATTERN = 0x3F000000u;
constexpr uint32_t DF_SYNC_CAPTURE_UNIT = 0x00000060u;
constexpr uint32_t DF_SYNC_CLOCK = 0x00000018u;
constexpr uint32_t DF_SYNC_READ_QR = 0x00000004u;
constexpr uint32_t DF_SYNC_HIDE_POS = 0x00000002u;
constexpr uint32_t DF_SYNC_POS_ABSOLUTE = 0x00000001u;
// Audio Spectrum (128).
constexpr uint32_t DF_SPEC_AMP_LIN = 0x10000000u;
constexpr uint32_t DF_SPEC_AMP_LOG = 0x20000000u;
constexpr uint32_t DF_SPEC_WINDOW = 0x0F000000u;
constexpr uint32_t DF_SPEC_MONO = 0x00100000u;
constexpr uint32_t DF_SPEC_STEREO = 0x00200000u;
constexpr uint32_t DF_SPEC_SHOW_RES = 0x00010000u;
constexpr uint32_t DF_SPEC_SCALE = 0x00003000u;
constexpr uint32_t DF_SPEC_FUNC = 0x00000F00u;
// Audio Vector (130).
constexpr uint32_t DF_LISSAJOUS_XY = 0x01000000u;
constexpr uint32_t DF_LISSAJOUS = 0x02000000u;
constexpr uint32_t DF_POLAR = 0x04000000u;
// Audio Histogram (132).
constexpr uint32_t DF_AMP_LINEAR = 0x10000000u;
constexpr uint32_t DF_AMP_LOG = 0x20000000u;
constexpr uint32_t DF_SCALE_SQRT = 0x01000000u;
constexpr uint32_t DF_SCALE_CBRT = 0x02000000u;
constexpr uint32_t DF_SCALE_LOG = 0x04000000u;
constexpr uint32_t DF_SCALE_RLOG = 0x08000000u;

constexpr int32_t kAudioMetersType = 19, kSurroundType = 20;

} // namespace

SpectrumOptions spectrumOptions(uint32_t flags)
{
    SpectrumOptions o;
    const uint32_t window = (flags & DF_SPEC_WINDOW) >> 24;
    if (window >= 1 && window <= 4)
        o.length = audio::kMinTransform << (window - 1);
    const uint32_t function = (flags & DF_SPEC_FUNC) >> 8;
    if (function < uint32_t(audio::kWindowCount))
        o.window = audio::Window(function);
    // A word with both amplitude bits (or both channel bits) has no valid
    // group member: the default stands.
    if ((flags & (DF_SPEC_AMP_LIN | DF_SPEC_AMP_LOG)) == DF_SPEC_AMP_LIN)
        o.logAmplitude = false;
    if ((flags & (DF_SPEC_MONO | DF_SPEC_STEREO)) == DF_SPEC_STEREO)
        o.stereo = true;
    if ((flags & DF_SPEC_SCALE) == 0x1000)
        o.octave = false;
    o.showResolution = flags & DF_SPEC_SHOW_RES;
    return o;
}

VectorMode vectorMode(uint32_t flags)
{
    switch (flags & (DF_LISSAJOUS_XY | DF_LISSAJOUS | DF_POLAR)) {
    case DF_LISSAJOUS_XY: return VectorMode::LissajousXY;
    case DF_POLAR: return VectorMode::Polar;
    default: return VectorMode::Lissajous;
    }
}

HistogramOptions histogramOptions(uint32_t flags)
{
    HistogramOptions o;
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
    if (type == kAudioMetersType) {
        o.scale = audio::meterScaleOf(flags & DF_METER_TSCALE);
        o.transient = flags & DF_METER_TRANSIENT;
    } else if (type == kSurroundType) {
        switch (flags & DF_METER_VTYPE) {
        case 0x10000000: o.layoutChannels = 6; break;
        case 0x20000000: o.layoutChannels = 8; break;
        default: break;
        }
        o.config = flags & DF_METER_CONFIG;
        o.offset = std::min(10u, (flags & DF_METER_OFFSET) >> 8);
    }
    return o;
}

AvSyncOptions avSyncOptions(uint32_t flags)
{
    AvSyncOptions o;
    o.patternCode = (flags & DF_SYNC_PATTERN) >> 24;
    o.pattern = audio::syncPatternOf(o.patternCode);
    switch (flags & DF_SYNC_TONE) {
    case 0x80000000u: o.tone = audio::SyncTone::Silence; break;
    case 0x40000000u: o.tone = audio::SyncTone::Pulse; break;
    default: o.tone = audio::SyncTone::Sine; break;
    }
    switch (flags & DF_SYNC_CLOCK) {
    case 0x10: o.clock = SyncClock::Ntp; break;
    case 0x08: o.clock = SyncClock::Ptp; break;
    default: o.clock = SyncClock::Local; break;
    }
    switch (flags & DF_SYNC_CAPTURE_UNIT) {
    case 0x40: o.unit = CaptureUnit::Metres; break;
    case 0x20: o.unit = CaptureUnit::Feet; break;
    default: o.unit = CaptureUnit::Direct; break;
    }
    o.readQr = flags & DF_SYNC_READ_QR;
    o.showPosition = !(flags & DF_SYNC_HIDE_POS);
    o.absolute = flags & DF_SYNC_POS_ABSOLUTE;
    return o;
}

double captureMetres(const AvSyncOptions &o, uint32_t whole, uint32_t hundredths)
{
    if (o.unit == CaptureUnit::Direct)
        return 0.0;
    const double d = std::min(999u, whole) + std::min(99u, hundredths) / 100.0;
    return o.unit == CaptureUnit::Feet ? d * audio::kMetresPerFoot : d;
}

} // namespace felmar
