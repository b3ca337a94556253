#pragma once

// The scope types, one row each: the number stored as a quadrant's "type"
// and selected on the option panel, and each front's word for it. The keys,
// the HTTP commands, the front panel and the Scope Config window all read
// this one table. No Qt, so the command and front-panel libraries that the
// fuzzers and unit tests build alone read it too.

#include <drawflags.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scopetype {

// Presets a quadrant stores when the type is chosen for it (the values
// themselves are the quadrant store's).
enum class Presets : int8_t { None, Waveform, WaveformRGB, Histogram, Chromaticity, Plot };

// The rows, in the order the HTTP words are matched (a longer word before
// the shorter word it begins with):
// X(control, type, drawn, code, slot, HTTP name, panel label, key, other key, key shows, config,
//   selector, selector label, graticule, presets)
//   control  the name of the type (scopetype::Code, QControlGroup::Control)
//   type     its draw type in the shared header: the number stored as a
//            quadrant's "type" and the option panel's control code
//   drawn    the draw type the scope view sends for a panel of the type (the
//            picture as the view's picture; the data view draws no scope of
//            its own and has always sent the vector's)
//   slot     the main window's show slot (column, row); none: no slot
//   config   the Scope Config window's show slot for the type: Selects (stores
//            the type's presets and selects it), Own (a body of its own), None
//            (no slot there, or another row's slot: the IP timing alternative
//            shows through the IP timing row's)
//   selector the option panel's selector button (QControlGroup::Selector)
//            that choosing the type highlights, and its label; a labelled
//            button calls the main window's show slot of the same name
//            without arguments (the data button, unlabelled here, is built
//            with the panel's other buttons); NoSelector: no button;
//            NotOffered: the option panel does not offer the type, and
//            choosing it leaves the panel as it is
//   graticule the graticule class (panel::GraticuleClass) of the type
//   presets  what choosing the type stores (Presets)
// Two Ctrl letters store one audio type and show the next one (key shows):
// the keys have always done so.
// clang-format off
#define VIREMO_SCOPE_TYPES(X) \
    X(Picture,        DT_PICTURE,          DT_PICTURE_VIEW,     "pict", showPicture,      "picture",             "picture", 'P', 0,   0,              Own,     SelPicture,     "Picture",         GRAT_NONE,            None) \
    X(Vector,         DT_VECTOR,           DT_VECTOR,           "vect", showVector,       "vector",              "vector",  'V', 'A', 0,              Selects, SelVector,      "Vector",          GRAT_VECTOR,          None) \
    X(WaveRGB,        DT_WAVE_RGB,         DT_WAVE_RGB,         "wrgb", showWaveRGB,      "waveformrgb",         "waveRGB", 'R', 0,   0,              Selects, SelWaveRGB,     "RGB",             GRAT_WAVEFORM,        WaveformRGB) \
    X(Wave,           DT_WAVE,             DT_WAVE,             "wave", showWave,         "waveform",            "wavefrm", 'W', 0,   0,              Selects, SelWave,        "Wave",            GRAT_WAVEFORM,        Waveform) \
    X(Histogram,      DT_HISTOGRAM,        DT_HISTOGRAM,        "hist", showHistogram,    "histogram",           "hstogrm", 'H', 0,   0,              Selects, SelHistogram,   "Histogram",       GRAT_HISTOGRAM,       Histogram) \
    X(Chromaticity,   DT_CHROMATICITY,     DT_CHROMATICITY,     "gamu", showGamut,        "chromaticity",        "chroma",  'G', 0,   0,              Selects, SelGamut,       "Chroma",          GRAT_CHROMATICITY,    Chromaticity) \
    X(IPTimingAlt,    DT_IP_TIMING_ALT,    DT_IP_TIMING_ALT,    "ptp ", showS2Timing,     "timing",              nullptr,   0,   0,   0,              None,    NotOffered,     nullptr,           GRAT_IP_TIMING_ALT,   None) \
    X(StreamInfo,     DT_STREAM_INFO,      DT_STREAM_INFO,      "sinf", showStreamInfo,   "strminfo",            nullptr,   0,   0,   0,              Selects, SelStreamInfo,  "Stream Info",     GRAT_STREAM_INFO,     None) \
    X(Status,         DT_STATUS,           DT_STATUS,           "stat", showStatus,       "status",              "status",  'S', 0,   0,              Selects, SelStatus,      "Status",          GRAT_DATA,            None) \
    X(YCbCrVector,    DT_YCBCR_VECTOR,     DT_YCBCR_VECTOR,     "ycvc", showYCbCrVector,  "ycbcrvector",         nullptr,   0,   0,   0,              Selects, SelYCbCrVector, "YCbCr Vector",    GRAT_WAVEFORM,        Plot) \
    X(ChannelPlot,    DT_CHANNEL_PLOT,     DT_CHANNEL_PLOT,     "cplo", showChannelPlot,  "channelplot",         nullptr,   0,   0,   0,              Selects, SelChannelPlot, "Channel Plot",    GRAT_WAVEFORM,        Plot) \
    X(YCPeak,         DT_YC_PEAK,          DT_YC_PEAK,          "ycpe", showYCPeak,       "ycpeak",              nullptr,   0,   0,   0,              Selects, SelYCPeak,      "Y/C Peak",        GRAT_WAVEFORM,        Plot) \
    X(LumaPeak,       DT_LUMA_PEAK,        DT_LUMA_PEAK,        "lpea", showLumaPeak,     "lumapeak",            nullptr,   0,   0,   0,              Selects, SelLumaPeak,    "Luma Peak",       GRAT_WAVEFORM,        Plot) \
    X(BarGamut,       DT_BAR_GAMUT,        DT_BAR_GAMUT,        "bgam", showBarGamut,     "sixbargamut",         nullptr,   0,   0,   0,              Selects, SelBarGamut,    "6 Bar Gamut",     GRAT_BAR_GAMUT,       None) \
    X(LumaQVector,    DT_LUMA_Q_VECTOR,    DT_LUMA_Q_VECTOR,    "lqvt", showLumaQVector,  "lumaqvector",         nullptr,   0,   0,   0,              Selects, NoSelector,     nullptr,           GRAT_WAVEFORM,        None) \
    X(ColorCube,      DT_COLOR_CUBE,       DT_COLOR_CUBE,       "ccub", show3DColourCube, "colourcube",          nullptr,   0,   0,   0,              Selects, NoSelector,     nullptr,           GRAT_WAVEFORM,        None) \
    X(AudioVector,    DT_AUDIO_VECTOR,     DT_AUDIO_VECTOR,     "avec", showAudVector,    "audiovector",         "au vec",  'Q', 0,   0,              Selects, SelAudVector,   "Audio Vector",    GRAT_AUDIO_SCOPE,     None) \
    X(AudioPhase,     DT_AUDIO_PHASE,      DT_AUDIO_PHASE,      "apha", showAudPhase,     "audiophase",          "au phse", 'I', 0,   AudioHistogram, Selects, SelAudPhase,    "Audio Phase",     GRAT_AUDIO_SCOPE,     None) \
    X(AudioHistogram, DT_AUDIO_HISTOGRAM,  DT_AUDIO_HISTOGRAM,  "ahis", showAudHisto,     "audiohistogram",      "au hist", 'X', 0,   AudioWave,      Selects, SelAudHisto,    "Audio Histogram", GRAT_AUDIO_SCOPE,     None) \
    X(AudioWave,      DT_AUDIO_WAVE,       DT_AUDIO_WAVE,       "awav", showAudWave,      "audiowave",           "au wave", 0,   0,   0,              Selects, SelAudWave,     "Audio Wave",      GRAT_AUDIO_SCOPE,     None) \
    X(AudioSpectrum,  DT_AUDIO_SPECTRUM,   DT_AUDIO_SPECTRUM,   "aspr", showAudSpectrum,  "audiospectrum",       nullptr,   0,   0,   0,              Selects, SelAudSpectrum, "Audio Spectrum",  GRAT_AUDIO_SCOPE,     None) \
    X(SurroundMeters, DT_SURROUND_METERS,  DT_SURROUND_METERS,  "vmet", showAudMeterV,    "audiometerssurround", nullptr,   0,   0,   0,              Selects, SelAudMeterV,   "Surround Meters", GRAT_SURROUND_METERS, None) \
    X(LoudnessMeters, DT_LOUDNESS_METERS,  DT_LOUDNESS_METERS,  "lmet", showAudMeterL,    "audiometersloudness", nullptr,   0,   0,   0,              Selects, SelAudMeterL,   "Loudness Meters", GRAT_LOUDNESS_METERS, None) \
    X(AudioMeters,    DT_AUDIO_METERS,     DT_AUDIO_METERS,     "tmet", showAudMeterT,    "audiometers",         nullptr,   0,   0,   0,              Selects, SelAudMeterT,   "Audio Meters",    GRAT_AUDIO_METERS,    None) \
    X(AncMonitor,     DT_ANC,              DT_ANC,              nullptr, showAncMonitor,  "anc",                 nullptr,   0,   0,   0,              Selects, SelAncMonitor,  "ANC Monitor",     GRAT_ANC,             None) \
    X(AVSync,         DT_AV_SYNC,          DT_AV_SYNC,          "lips", showLipSync,      "avsync",              nullptr,   0,   0,   0,              Selects, SelLipSync,     "A/V Sync",        GRAT_AVSYNC,          None) \
    X(IPTiming,       DT_IP_TIMING,        DT_IP_TIMING,        "timn", showS2Timing,     nullptr,               nullptr,   'T', 0,   0,              Selects, SelS2Timing,    "IP Timing",       GRAT_IP_TIMING,       None) \
    X(Data,           DT_DATA,             DT_VECTOR,           "data", none,             nullptr,               nullptr,   0,   0,   0,              None,    SelData,        nullptr,           GRAT_DATA,            None)
// clang-format on

// The scope types: each one's draw type in the shared header.
enum Code : int32_t {
#define VIREMO_CODE(control, type, ...) control = type,
    VIREMO_SCOPE_TYPES(VIREMO_CODE)
#undef VIREMO_CODE
};

// Each code is its draw type, whatever the enum's reader is compiled with.
#define VIREMO_SAME_TYPE(control, type, ...) \
    static_assert(int64_t(control) == int64_t(type), #control " is not " #type);
VIREMO_SCOPE_TYPES(VIREMO_SAME_TYPE)
#undef VIREMO_SAME_TYPE

struct Row {
    Code control;
    const char *code;       // the front panel's four-letter code of the draw type; null: none
    const char *slot;       // the main window's show slot (column, row); null: none
    const char *httpName;   // the "setscope=" word; null: none
    const char *panelLabel; // the front panel's selector label; null: not offered there
    char key;               // the Ctrl letter that stores it; 0: none
    char otherKey = 0;      // a second Ctrl letter doing the same; 0: none
    // The type whose show slot the Ctrl letters call after storing this one;
    // 0: this row's own. (Two letters store one audio type and show the
    // next one: the keys have always done so.)
    int32_t keyShows = 0;
    int32_t drawn = 0;         // the draw type the scope view sends
    Presets presets = Presets::None;
};

// The rows of VIREMO_SCOPE_TYPES, in its order.
const Row *begin();
const Row *end();
std::size_t count();
// The row of a control; null for none.
const Row *find(int32_t control);
// The draw type the scope view sends for a type (a type without a row: the
// vector's).
int32_t drawnType(int32_t control);
// The row of the scope type a panel of a draw type shows: the type's own,
// or the type a draw type shows under another number (the picture view,
// the fifth waveform, the second audio scope); null for none.
const Row *shownBy(int32_t drawType);
// The draw types whose panels show a scope type: its own number, then the
// others that show it.
std::vector<int32_t> drawTypesShowing(Code control);
// The row a Ctrl letter stores; null for none.
const Row *findKey(char letter);
// The row whose show slot a row's Ctrl letters call.
const Row *keyShown(const Row &row);

} // namespace scopetype
