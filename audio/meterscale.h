#pragma once

// The arithmetic of the audio meter panel, free of widgets so that tables of
// cases can pin it: where a reading sits on a bar, where the scale labels
// stand, where bars and scales go in the panel, how peaks are held, and the
// board-layer blocks the panel sends. Pure functions; any thread.

#include <mcvalues.h>
#include <mediacmd.h>

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace meters {

// Inner bar area: 3 pixels of frame above and below.
constexpr int kMeterTop = 3;
constexpr int kMeterFrame = 6;
// A loudness slot holding this reads as "no reading" (no answer, a meter
// without format, silence below the gate, no block measured yet).
constexpr uint32_t kNoLoudness = 0xFFFF;
// A loudness slot holding this reads above 0 LUFS, beyond what hundredths
// below zero carry: the bar stands full, and no figure is made of it.
constexpr uint32_t kLoudnessOver = 0xFFFE;
constexpr int kLoudnessMeters = 8;
constexpr int kMaxChannels = 16;
constexpr int kHeldSlots = 32;

// Scale types of the setting "audioScaleType".
enum ScaleType : int {
    kScaleDbfs = 0,
    kScaleSmpte = 0x10000,
    kScaleEbu18 = 0x20000,
    kScaleEbu0 = 0x40000,
    kScaleEbuPpm = 0x80000,
    kScaleBbcPpm = 0x100000,
    kScaleLufs = 256,
    kScaleLufsWide = 257,
    kScaleLkfs = 512,
    kScaleLkfsWide = 513,
};

// Max or Avg of the loudness display, in LUFS. `level` is empty until a
// meter has read since the last reset. An over (above 0 LUFS) carries no
// figure: it counts at 0 LUFS, the least it can be, and marks the figure a
// lower bound, so Max becomes an over and an Avg that holds one says so.
struct LoudnessFigure {
    std::optional<float> level;
    bool atLeast = false; // the true level lies above `level`
};
// "--" while nothing has read (0 would be a reading); "over" for a lower
// bound at or above 0 LUFS; ">" before any other lower bound; the figure
// with `decimals` places.
QString loudnessFigureText(const LoudnessFigure &figure, int decimals);

inline bool isLoudnessScale(int scale) { return (scale & 0xFFFF) != 0; }
inline bool isWideLoudness(int scale) { return (scale & 0xFF) == 1; }
// The four loudness types the board and the panel know.
bool isKnownLoudnessScale(int scale);
// The six level types.
bool isKnownLevelScale(int scale);

// The dB axis: d = 20 log10(value) truncated; 56 at the bottom, 97 at the top
// of a bar of inner height `height`. clampBelow gives 0 for readings under the
// axis (the bar's form); the scale's form does not clamp.
long dbPixel(long value, int height, bool fromTop, bool clampBelow);
// Level offset of a bar for a 16-bit amplitude: 0 for silence, at least 1 for
// any other reading (both draw no fill).
long levelOffset(long value, int height);
// Level offset of a bar for a loudness reading (hundredths below zero) on a
// loudness scale type, clamped to the axis: 0 (full) at or above the top
// and for kLoudnessOver, `height` (empty) at or below the bottom and for
// kNoLoudness.
long loudnessOffset(uint32_t reading, int scale, int height);

// One scale label: its text and the top and bottom of its rectangle (the
// text is centred in it), in widget pixels.
struct ScaleLabel {
    QString text;
    long top;
    long bottom;
};
// The labels of a scale of widget height `widgetHeight` for a scale type;
// empty for an unknown type. textHeight is the label font's height.
std::vector<ScaleLabel> scaleLabels(int scale, int widgetHeight, int textHeight);

// Rectangle of the scales' column (column -1) or bar column c; row 0 one row,
// 1 the upper and -1 the lower of two rows. Inclusive edges, as the layout
// passes them to QRect(QPoint, QPoint).
QRect rcMeter(int column, int row, int panelWidth, int panelHeight);

// RMS word used when a level query goes unanswered.
uint32_t rmsFallback(int scale);
// The low (first channel) or high half of a level word.
inline long halfOf(uint32_t word, bool high) { return long(high ? word >> 16 : word & 0xFFFF); }

// Peak modes of the peak-mode list.
enum PeakMode { kPeakNormal, kPeakHold4, kRmsHold4, kPeakHoldInfinite, kRmsHoldInfinite };

// Held peaks or levels per channel. feed() returns what a channel shows and
// whether the 4000 ms reset must be started now.
class PeakHold {
public:
    struct Shown {
        long peak;
        long bar;
        bool startTimer;
    };

    void setMode(int mode);
    int mode() const { return m_mode; }
    bool armed() const { return m_armed; }
    // The 4000 ms single shot: resets the held values when armed; disarms.
    void timeout();
    // Every held value to `value` (1 after a mode change or hold reset, 0 after
    // a loudness reset).
    void fill(long value);
    long held(int channel) const { return m_held[size_t(channel)]; }
    Shown feed(int channel, long peak, long rms);

private:
    std::array<long, kHeldSlots> m_held{};
    int m_mode = kPeakNormal;
    bool m_armed = false;
};

// Board-layer blocks of the panel, each from the default block.
MEDIACMD levelQuery(int pair);
MEDIACMD loudnessQuery(int meter);
// The loudness-mode item data (1 momentary, 2 short term, 3 integrated) for
// a scale type; `value` stays -1 for an unknown type.
MEDIACMD scaleCommand(int scale, int loudnessMode);
MEDIACMD surroundCommand(int layout);
MEDIACMD loudnessHoldCommand(bool hold);
MEDIACMD freezeCommand(unsigned type);
// Caption decoding: off while frozen; on thawing back to "ccType".
MEDIACMD captionCommand(bool freezing, int ccType);
// The board's active region (right and bottom exclusive).
MEDIACMD activeRegionCommand(uint32_t validMask, int left, int right, int top, int bottom);

// Line select: the row pair of picture line `line` (counted from the first
// active line) in a picture of `lines` lines.
struct LineRows {
    int top;
    int bottom;
};
LineRows lineRows(int line, int lines, bool interlaced);
// The edit's value corrected to first .. first + lines.
int clampLine(int value, int first, int lines);

// The gap between the fields of an interlaced picture, lo up to hi
// (exclusive), from the two field line offsets and the frame height.
struct FieldGap {
    int lo;
    int hi;
};
FieldGap fieldGap(int firstField, int secondField, int frameHeight);
// A line inside the gap moves to its far side in the direction of travel
// from the last line; any other line is returned as it is.
int stepOverGap(int line, int lastLine, FieldGap gap);

} // namespace meters
