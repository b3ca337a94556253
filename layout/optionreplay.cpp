#include "optionreplay.h"

#include "drawflagword.h"
#include "optioncatalogue.h"
#include "optionword.h"

#include <iterator>

using namespace DrawFlags;

namespace OptionReplay {

namespace {

enum class Kind { Flag, Inverted, Field, GroupMember, Effect };

// One row of the replay table: the key, what it does to the word, and how
// its value is mirrored into the hidden option panel.
struct Row {
    const char *key;
    Kind kind;
    uint32_t bits;   // flag bit, field mask, or group member bit
    uint32_t group;  // the group's mask for group members
    Push push;
    Effect effect = Effect::None;
};

const Row kGraticule = {"graticule", Kind::Inverted, DF_GRATICULE_OFF, 0, Push::Toggle};
const Row kGraticuleQuiet = {"graticule", Kind::Inverted, DF_GRATICULE_OFF, 0, Push::None};
const Row kEightBit = {"8bitprocessing", Kind::Flag, DF_8BIT_PROCESSING, 0, Push::Toggle};

const Row kPicture[] = {
    {"actionsafe", Kind::Effect, 0, 0, Push::Toggle, Effect::ActionSafe},
    {"titlesafe", Kind::Effect, 0, 0, Push::Toggle, Effect::TitleSafe},
    {"graphicsafe", Kind::Effect, 0, 0, Push::Toggle, Effect::GraphicSafe},
    {"pictureframe", Kind::Effect, 0, 0, Push::Toggle, Effect::PictureFrame},
    {"activeregion", Kind::Effect, 0, 0, Push::Toggle, Effect::ActiveRegion},
};

#define VIREMO_ROW(slot, key, label, control, kind, bits, ...) {key, Kind::kind, bits, 0, Push::Toggle},
const Row kVector[] = {
    kGraticule,
    VIREMO_VECTOR_OPTIONS(VIREMO_ROW)
    kEightBit,
    {"color", Kind::Flag, DF_COLOR, 0, Push::Toggle},
    {"lowpass", Kind::Flag, DF_LOWPASS, 0, Push::Toggle},
};

// Waveform's own rows; a Waveform panel also replays the Waveform RGB rows.
const Row kWave[] = {
    {"onlyluma", Kind::Flag, DF_ONLY_LUMA, 0, Push::Toggle},
    {"st2084", Kind::Flag, DF_ST2084, 0, Push::Toggle},
    {"fullscale", Kind::Flag, DF_FULL_SCALE, 0, Push::Toggle},
    {"mvscale", Kind::Field, DF_MV_SCALE, 0, Push::None},
    {"nitsscale", Kind::Field, DF_NITS_SCALE, 0, Push::None},
    {"hilox2", Kind::Field, DF_HILO_X2, 0, Push::None},
};

const Row kWaveRGB[] = {
    kGraticule,
    {"showparade", Kind::Flag, DF_PARADE, 0, Push::Toggle},
    {"scopewhite", Kind::Flag, DF_SCOPE_WHITE, 0, Push::Toggle},
    kEightBit,
    {"fullscale", Kind::Flag, DF_FULL_SCALE, 0, Push::Toggle},
    {"lowpass", Kind::Flag, DF_LOWPASS, 0, Push::Toggle},
    // "overlay" is special-cased: it implies parade.
};

const Row kHistogram[] = {
    kGraticule,
    {"onlyluma", Kind::Flag, DF_ONLY_LUMA, 0, Push::Toggle},
    kEightBit,
    {"rgbhistogram", Kind::Flag, DF_RGB_HISTOGRAM, 0, Push::Toggle},
    // "histotype" is special-cased: a combination of flags.
    {"showcurve", Kind::Flag, DF_HS_CURVE, 0, Push::Toggle},
    {"hsv", Kind::Flag, DF_HSV, 0, Push::Toggle},
    {"spectra", Kind::Flag, DF_SPECTRA, 0, Push::Toggle},
    {"overlap", Kind::Flag, DF_OVERLAP, 0, Push::Toggle},
    {"color", Kind::Flag, DF_COLOR, 0, Push::Toggle},
};

const Row kChromaticity[] = {
    kGraticule,
    VIREMO_CHROMATICITY_OPTIONS(VIREMO_ROW)
};
#undef VIREMO_ROW

// The transience alert bit means "alert on" on every road.
const Row kAudioMeters[] = {
    kGraticuleQuiet,
    {"audtscale", Kind::Field, DF_METER_TSCALE, 0, Push::DropDown},
    {"transient", Kind::Flag, DF_METER_TRANSIENT, 0, Push::None},
};

const Row kSurroundMeters[] = {
    kGraticuleQuiet,
    {"audvtype", Kind::Field, DF_METER_VTYPE, 0, Push::DropDown},
    {"audmeterconfig", Kind::Field, DF_METER_CONFIG, 0, Push::DropDown},
    // "audmeteroffset" is special-cased: the one shifted value.
};

const Row kLoudnessMeters[] = {kGraticuleQuiet};

const Row kYCbCrVector[] = {
    // "marksYCb100" is special-cased: it writes a pair of bits.
    {"color", Kind::Flag, DF_COLOR, 0, Push::None},
};

// The tone's field overlaps the graticule bit, so the A/V sync display
// replays no graticule.
const Row kAvSync[] = {
    {"syncpattern", Kind::Field, DF_SYNC_PATTERN, 0, Push::DropDown},
    {"synctone", Kind::Field, DF_SYNC_TONE, 0, Push::DropDown},
    {"syncclock", Kind::Field, DF_SYNC_CLOCK, 0, Push::DropDown},
    {"syncposx", Kind::Effect, 0, 0, Push::None, Effect::AvSyncPosX},
    {"syncposy", Kind::Effect, 0, 0, Push::None, Effect::AvSyncPosY},
    {"syncposprc", Kind::Inverted, DF_SYNC_POS_ABSOLUTE, 0, Push::None},
    {"syncshowpos", Kind::Inverted, DF_SYNC_HIDE_POS, 0, Push::None},
    {"syncreadqr", Kind::Flag, DF_SYNC_READ_QR, 0, Push::None},
    {"synccapturevalue", Kind::Effect, 0, 0, Push::Float, Effect::AvSyncDistance},
    {"synccaptureunit", Kind::Field, DF_SYNC_CAPTURE_UNIT, 0, Push::DropDown},
    {"syncsrcclock", Kind::Effect, 0, 0, Push::String, Effect::AvSyncHost},
};

const Row kAudioSpectrum[] = {
    kGraticule,
    {"audspecwindow", Kind::Field, DF_SPEC_WINDOW, 0, Push::DropDown},
    {"audspecmono", Kind::GroupMember, DF_SPEC_MONO, DF_SPEC_CHANNELS, Push::Toggle},
    {"audspecstereo", Kind::GroupMember, DF_SPEC_STEREO, DF_SPEC_CHANNELS, Push::Toggle},
    {"audspecshowres", Kind::Flag, DF_SPEC_SHOW_RES, 0, Push::Toggle},
    {"audspecamplin", Kind::GroupMember, DF_SPEC_AMP_LIN, DF_SPEC_AMP, Push::Toggle},
    {"audspecamplog", Kind::GroupMember, DF_SPEC_AMP_LOG, DF_SPEC_AMP, Push::Toggle},
    {"audspecscale", Kind::Field, DF_SPEC_SCALE, 0, Push::None},
    {"audspecfunc", Kind::Field, DF_SPEC_FUNC, 0, Push::DropDown},
};

const Row kAudioVector[] = {
    kGraticule,
    {"lissajousxy", Kind::GroupMember, DF_LISSAJOUS_XY, DF_VECTOR_MODE, Push::Toggle},
    {"lissajous", Kind::GroupMember, DF_LISSAJOUS, DF_VECTOR_MODE, Push::Toggle},
    {"polar", Kind::GroupMember, DF_POLAR, DF_VECTOR_MODE, Push::Toggle},
};

const Row kAudioPhase[] = {kGraticule};

// The amplitude and the scale of the audio histogram; the linear scale is
// the scale group with no bit set.
const Row kAudioHistogram[] = {
    kGraticule,
    {"amplinear", Kind::GroupMember, DF_AMP_LINEAR, DF_AMP, Push::Toggle},
    {"amplog", Kind::GroupMember, DF_AMP_LOG, DF_AMP, Push::Toggle},
    {"scalelinear", Kind::GroupMember, 0, DF_SCALE, Push::Toggle},
    {"scalesqrt", Kind::GroupMember, DF_SCALE_SQRT, DF_SCALE, Push::Toggle},
    {"scalecbrt", Kind::GroupMember, DF_SCALE_CBRT, DF_SCALE, Push::Toggle},
    {"scalelog", Kind::GroupMember, DF_SCALE_LOG, DF_SCALE, Push::Toggle},
    {"scalerlog", Kind::GroupMember, DF_SCALE_RLOG, DF_SCALE, Push::Toggle},
};

struct Table {
    const Row *rows;
    int size;
};

template <size_t N>
Table table(const Row (&rows)[N])
{
    return {rows, int(N)};
}

Table tableOf(uint32_t type)
{
    switch (type) {
    case DT_PICTURE:
    case DT_PICTURE_VIEW: return table(kPicture);
    case DT_VECTOR: return table(kVector);
    case DT_WAVE_RGB: return table(kWaveRGB);
    case DT_HISTOGRAM: return table(kHistogram);
    case DT_CHROMATICITY: return table(kChromaticity);
    case DT_AUDIO_METERS: return table(kAudioMeters);
    case DT_SURROUND_METERS: return table(kSurroundMeters);
    case DT_LOUDNESS_METERS: return table(kLoudnessMeters);
    case DT_YCBCR_VECTOR: return table(kYCbCrVector);
    case DT_AV_SYNC: return table(kAvSync);
    case DT_AUDIO_SPECTRUM: return table(kAudioSpectrum);
    case DT_AUDIO_VECTOR: return table(kAudioVector);
    case DT_AUDIO_PHASE: return table(kAudioPhase);
    case DT_AUDIO_HISTOGRAM: return table(kAudioHistogram);
    default: return {nullptr, 0};
    }
}

const Row *find(Table t, const QString &key)
{
    for (int i = 0; i < t.size; ++i)
        if (key == QLatin1String(t.rows[i].key))
            return &t.rows[i];
    return nullptr;
}

Step apply(const Row &row, const QVariant &value, uint32_t &word)
{
    const bool on = value.toBool();
    switch (row.kind) {
    case Kind::Flag: word = withFlag(word, row.bits, on); break;
    case Kind::Inverted: word = withInverted(word, row.bits, on); break;
    case Kind::Field: word = withField(word, row.bits, optionWord(value)); break;
    case Kind::GroupMember:
        // A stored false leaves the group as the other members made it.
        if (on)
            word = withGroupMember(word, row.group, row.bits, true);
        break;
    case Kind::Effect: break;
    }
    return {true, row.effect, row.push};
}

// The keys whose meaning is more than one table row.
bool replaySpecial(uint32_t type, const QString &key, const QVariant &value, uint32_t &word, Step &step)
{
    const bool waveform = type == DT_WAVE || type == DT_WAVE_RGB;
    if (waveform && key == QLatin1String("overlay")) {
        word = value.toBool() ? (word | DF_OVERLAY | DF_PARADE) : (word & ~DF_OVERLAY);
        step = {true, Effect::None, Push::Toggle};
        return true;
    }
    if (type == DT_HISTOGRAM && key == QLatin1String("histotype")) {
        word = withHistogramType(word, optionInt(value));
        step = {true, Effect::None, Push::DropDown};
        return true;
    }
    if (type == DT_SURROUND_METERS && key == QLatin1String("audmeteroffset")) {
        word = withField(word, DF_METER_OFFSET, optionWord(value) << DF_METER_OFFSET_SHIFT);
        step = {true, Effect::None, Push::DropDown};
        return true;
    }
    if (type == DT_YCBCR_VECTOR && key == QLatin1String("marksYCb100")) {
        const bool hundred = value.toBool();
        word = withFlag(word, DF_MARKS75_OFF, hundred);
        word = withFlag(word, DF_MARKS100_OFF, !hundred);
        step = {true, Effect::None, Push::None};
        return true;
    }
    return false;
}

} // namespace

Step replayOption(uint32_t typeWord, const QString &key, const QVariant &value, uint32_t &word)
{
    const uint32_t type = typeWord & DT_TYPE_MASK;
    Step step;
    if (replaySpecial(type, key, value, word, step))
        return step;
    if (type == DT_WAVE) {
        if (const Row *row = find(table(kWave), key)) {
            step = apply(*row, value, word);
            if (key != QLatin1String("fullscale"))
                return step;
        }
        if (const Row *row = find(table(kWaveRGB), key))
            return apply(*row, value, word);
        return step;
    }
    if (const Row *row = find(tableOf(type), key))
        return apply(*row, value, word);
    return step;
}

} // namespace OptionReplay
