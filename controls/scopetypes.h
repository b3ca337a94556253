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

// The rows in the order the HTTP words are matched (a longer word before
// the shorter word it begins with).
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
