#include "scopetypes.h"

namespace scopetype {
namespace {

// clang-format off
constexpr Row kRows[] = {
    // control       code    slot                 HTTP name               panel label key, other key, key shows
    {Picture,        "pict", "showPicture",       "picture",              "picture", 'P'},
    {Vector,         "vect", "showVector",        "vector",               "vector",  'V', 'A'},
    {WaveRGB,        "wrgb", "showWaveRGB",       "waveformrgb",          "waveRGB", 'R'},
    {Wave,           "wave", "showWave",          "waveform",             "wavefrm", 'W'},
    {Histogram,      "hist", "showHistogram",     "histogram",            "hstogrm", 'H'},
    {Chromaticity,   "gamu", "showGamut",         "chromaticity",         "chroma",  'G'},
    {IPTimingAlt,    "ptp ", "showS2Timing",      "timing",               nullptr,   0},
    {StreamInfo,     "sinf", "showStreamInfo",    "strminfo",             nullptr,   0},
    {Status,         "stat", "showStatus",        "status",               "status",  'S'},
    {YCbCrVector,    "ycvc", "showYCbCrVector",   "ycbcrvector",          nullptr,   0},
    {ChannelPlot,    "cplo", "showChannelPlot",   "channelplot",          nullptr,   0},
    {YCPeak,         "ycpe", "showYCPeak",        "ycpeak",               nullptr,   0},
    {LumaPeak,       "lpea", "showLumaPeak",      "lumapeak",             nullptr,   0},
    {BarGamut,       "bgam", "showBarGamut",      "sixbargamut",          nullptr,   0},
    {LumaQVector,    "lqvt", "showLumaQVector",   "lumaqvector",          nullptr,   0},
    {ColorCube,      "ccub", "show3DColourCube",  "colourcube",           nullptr,   0},
    {AudioVector,    "avec", "showAudVector",     "audiovector",          "au vec",  'Q'},
    {AudioPhase,     "apha", "showAudPhase",      "audiophase",           "au phse", 'I', 0, AudioHistogram},
    {AudioHistogram, "ahis", "showAudHisto",      "audiohistogram",       "au hist", 'X', 0, AudioWave},
    {AudioWave,      "awav", "showAudWave",       "audiowave",            "au wave", 0},
    {AudioSpectrum,  "aspr", "showAudSpectrum",   "audiospectrum",        nullptr,   0},
    {SurroundMeters, "vmet", "showAudMeterV",     "audiometerssurround",  nullptr,   0},
    {LoudnessMeters, "lmet", "showAudMeterL",     "audiometersloudness",  nullptr,   0},
    {AudioMeters,    "tmet", "showAudMeterT",     "audiometers",          nullptr,   0},
    {AncMonitor,     nullptr, "showAncMonitor",   "anc",                  nullptr,   0},
    {AVSync,         "lips", "showLipSync",       "avsync",               nullptr,   0},
    {IPTiming,       "timn", "showS2Timing",      nullptr,                nullptr,   'T'},
    {Data,           "data", nullptr,             nullptr,                nullptr,   0},
};
// clang-format on

} // namespace

const Row *begin()
{
    return kRows;
}

const Row *end()
{
    return kRows + count();
}

std::size_t count()
{
    return sizeof kRows / sizeof kRows[0];
}

const Row *find(int32_t control)
{
    for (const Row &row : kRows)
        if (row.control == control)
            return &row;
    return nullptr;
}

const Row *findKey(char letter)
{
    if (letter == 0)
        return nullptr;
    for (const Row &row : kRows)
        if (row.key == letter || row.otherKey == letter)
            return &row;
    return nullptr;
}

const Row *keyShown(const Row &row)
{
    if (row.keyShows == 0)
        return &row;
    const Row *shown = find(row.keyShows);
    return shown ? shown : &row;
}

} // namespace scopetype
