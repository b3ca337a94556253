#pragma once

// The scope types, one row each: the number stored as a quadrant's "type"
// and selected on the option panel, and each front's word for it. The keys,
// the HTTP commands, the front panel and the Scope Config window all read
// this one table. No Qt, so the command and front-panel libraries that the
// fuzzers and unit tests build alone read it too.

#include <cstddef>
#include <cstdint>

namespace scopetype {

// The option panel's controls (QControlGroup::Control) of the scope types.
enum Code : int32_t {
    Picture = 1,
    Vector = 2,
    Wave = 3,
    WaveRGB = 4,
    Histogram = 6,
    Chromaticity = 7,
    Data = 8,
    Status = 12,
    IPTiming = 16,
    IPTimingAlt = 17,
    AncMonitor = 18,
    AudioMeters = 19,
    SurroundMeters = 20,
    LoudnessMeters = 21,
    YCbCrVector = 22,
    ChannelPlot = 23,
    YCPeak = 24,
    LumaQVector = 25,
    ColorCube = 26,
    LumaPeak = 29,
    BarGamut = 30,
    AVSync = 31,
    StreamInfo = 32,
    AudioSpectrum = 128,
    AudioVector = 130,
    AudioPhase = 131,
    AudioHistogram = 132,
    AudioWave = 0x40000,
};

// The rows, in the order the HTTP words are matched (a longer word before
// the shorter word it begins with):
// X(control, code, slot, HTTP name, panel label, key, other key, key shows, config)
//   slot     the main window's show slot (column, row); none: no slot
//   config   the Scope Config window's show slot for the type: Selects (stores
//            the type's presets and selects it), Own (a body of its own), None
//            (no slot there, or another row's slot: the IP timing alternative
//            shows through the IP timing row's)
// Two Ctrl letters store one audio type and show the next one (key shows):
// the keys have always done so.
// clang-format off
#define VIREMO_SCOPE_TYPES(X) \
    X(Picture,        "pict", showPicture,      "picture",             "picture", 'P', 0,   0,              Own) \
    X(Vector,         "vect", showVector,       "vector",              "vector",  'V', 'A', 0,              Selects) \
    X(WaveRGB,        "wrgb", showWaveRGB,      "waveformrgb",         "waveRGB", 'R', 0,   0,              Selects) \
    X(Wave,           "wave", showWave,         "waveform",            "wavefrm", 'W', 0,   0,              Selects) \
    X(Histogram,      "hist", showHistogram,    "histogram",           "hstogrm", 'H', 0,   0,              Selects) \
    X(Chromaticity,   "gamu", showGamut,        "chromaticity",        "chroma",  'G', 0,   0,              Selects) \
    X(IPTimingAlt,    "ptp ", showS2Timing,     "timing",              nullptr,   0,   0,   0,              None) \
    X(StreamInfo,     "sinf", showStreamInfo,   "strminfo",            nullptr,   0,   0,   0,              Selects) \
    X(Status,         "stat", showStatus,       "status",              "status",  'S', 0,   0,              Selects) \
    X(YCbCrVector,    "ycvc", showYCbCrVector,  "ycbcrvector",         nullptr,   0,   0,   0,              Selects) \
    X(ChannelPlot,    "cplo", showChannelPlot,  "channelplot",         nullptr,   0,   0,   0,              Selects) \
    X(YCPeak,         "ycpe", showYCPeak,       "ycpeak",              nullptr,   0,   0,   0,              Selects) \
    X(LumaPeak,       "lpea", showLumaPeak,     "lumapeak",            nullptr,   0,   0,   0,              Selects) \
    X(BarGamut,       "bgam", showBarGamut,     "sixbargamut",         nullptr,   0,   0,   0,              Selects) \
    X(LumaQVector,    "lqvt", showLumaQVector,  "lumaqvector",         nullptr,   0,   0,   0,              Selects) \
    X(ColorCube,      "ccub", show3DColourCube, "colourcube",          nullptr,   0,   0,   0,              Selects) \
    X(AudioVector,    "avec", showAudVector,    "audiovector",         "au vec",  'Q', 0,   0,              Selects) \
    X(AudioPhase,     "apha", showAudPhase,     "audiophase",          "au phse", 'I', 0,   AudioHistogram, Selects) \
    X(AudioHistogram, "ahis", showAudHisto,     "audiohistogram",      "au hist", 'X', 0,   AudioWave,      Selects) \
    X(AudioWave,      "awav", showAudWave,      "audiowave",           "au wave", 0,   0,   0,              Selects) \
    X(AudioSpectrum,  "aspr", showAudSpectrum,  "audiospectrum",       nullptr,   0,   0,   0,              Selects) \
    X(SurroundMeters, "vmet", showAudMeterV,    "audiometerssurround", nullptr,   0,   0,   0,              Selects) \
    X(LoudnessMeters, "lmet", showAudMeterL,    "audiometersloudness", nullptr,   0,   0,   0,              Selects) \
    X(AudioMeters,    "tmet", showAudMeterT,    "audiometers",         nullptr,   0,   0,   0,              Selects) \
    X(AncMonitor,     nullptr, showAncMonitor,  "anc",                 nullptr,   0,   0,   0,              Selects) \
    X(AVSync,         "lips", showLipSync,      "avsync",              nullptr,   0,   0,   0,              Selects) \
    X(IPTiming,       "timn", showS2Timing,     nullptr,               nullptr,   'T', 0,   0,              Selects) \
    X(Data,           "data", none,             nullptr,               nullptr,   0,   0,   0,              None)
// clang-format on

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
};

// The rows of VIREMO_SCOPE_TYPES, in its order.
const Row *begin();
const Row *end();
std::size_t count();
// The row of a control; null for none.
const Row *find(int32_t control);
// The row a Ctrl letter stores; null for none.
const Row *findKey(char letter);
// The row whose show slot a row's Ctrl letters call.
const Row *keyShown(const Row &row);

} // namespace scopetype
