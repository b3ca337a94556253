/*
 * Turns meter readings into pixel offsets, scale labels, panel rectangles and command blocks, and
 * holds peaks between readings. Level readings go through dbPixel, which also places the labels
 * that have an amplitude, so bar and label share one axis. Loudness readings go through
 * loudnessOffset, whose axis the loudness labels follow by fixed fractions of the height. PeakHold
 * is the one part with state: its caller starts the timer when feed asks for it and calls timeout
 * when it fires.
 */
#include "meterscale.h"

#include "mediacmdblock.h"

#include <cmath>

namespace meters {
namespace {

constexpr double kLn10 = 2.302585092994046;
// The dB axis: d = 56 (amplitude 631) at the bottom, 41 dB tall.
constexpr int kAxisBottomDb = 56;
// Full scale truncates to d = 96, one below the top at 56 + 41 = 97, so it reaches 40/41 of the
// height.
constexpr double kAxisSpanDb = 41.0;
// Loudness axes in units below zero: bottom and top.
constexpr double kNarrowBottom = 41.0, kNarrowTop = 14.0, kNarrowSpan = 27.0;
constexpr double kWideBottom = 59.0, kWideTop = 5.0, kWideSpan = 54.0;
constexpr double kTwoThirds = 0.6666666666666667;

constexpr uint32_t kLevelQueryMask = MCMD_VALID_VALUECMD | MCMD_VALID_INDEX;
constexpr uint32_t kLoudnessQueryMask =
    MCMD_VALID_VALUECMD | MCMD_VALID_EXTRA1 | MCMD_VALID_INDEX | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3;
constexpr uint32_t kScaleMask = MCMD_MASK_VALUE | MCMD_VALID_EXTRA1;
// A loudness scale adds the mode (value2) and the narrow or wide axis (value3).
constexpr uint32_t kScaleLoudnessBits = MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3;
constexpr uint32_t kFreezeMask = MCMD_MASK_VALUE | MCMD_VALID_VALUE2;
// The caption decoder's type (value) and whether it was chosen (value3),
// without the value-command bit.
constexpr uint32_t kCaptionBits = MCMD_VALID_VALUE | MCMD_VALID_VALUE3;

struct LevelLabel {
    long amplitude;
    const char *text;
};

// Amplitudes of the fixed level labels: d = 96, 86, 84, 78, 76 and 66.
constexpr long kFullScale = 65536;
constexpr long kMinus10 = 20723;
constexpr long kMinus12 = 16462;
// These amplitudes must not fall below their whole decibel, because dbPixel truncates: 8000 is
// 78.06 dB and gives 78, but 7900 would give 77 and shift the label.
constexpr long kMinus18 = 8000;
constexpr long kMinus20 = 6552;
constexpr long kMinus30 = 2070;

std::vector<LevelLabel> levelLabels(int scale)
{
    switch (scale) {
    case kScaleDbfs:
        return {{kFullScale, "  0"}, {kMinus10, "-10"}, {kMinus20, "-20"}, {kMinus30, "-30"}};
    case kScaleSmpte:
        // +24 dBu at full scale puts +12 dBu 12 dB down and +4 dBu 20 dB down.
        return {{kFullScale, "+24"}, {kMinus12, "+12"}, {kMinus20, " +4"}, {kMinus30, " -6"}};
    case kScaleEbu18:
        return {{kFullScale, "+18"}, {kMinus10, " +8"}, {kMinus18, "  0"}, {kMinus30, "-12"}};
    case kScaleEbu0:
        return {{kFullScale, "  0"}, {kMinus10, "-16"}, {kMinus18, "Tst"}, {kMinus30, "-36"}};
    default:
        return {};
    }
}

// These two scales have seven evenly spaced marks with no amplitude behind them. levelLabels
// returns nothing for them, so scaleLabels can run both lists in turn and only one adds labels.
std::vector<const char *> evenLabels(int scale)
{
    if (scale == kScaleEbuPpm)
        return {"+12", " +8", " +4", "Tst", " -4", " -8", "-12"};
    if (scale == kScaleBbcPpm)
        return {"  7", "  6", "  5", "  4", "  3", "  2", "  1"};
    return {};
}

ScaleLabel centredAt(const char *text, long position, int textHeight)
{
    const long top = position - textHeight / 2;
    return {QString::fromLatin1(text), top, top + textHeight};
}

} // namespace

bool isKnownLoudnessScale(int scale)
{
    return scale == kScaleLufs || scale == kScaleLufsWide || scale == kScaleLkfs || scale == kScaleLkfsWide;
}

bool isKnownLevelScale(int scale)
{
    return scale == kScaleDbfs || scale == kScaleSmpte || scale == kScaleEbu18 || scale == kScaleEbu0
        || scale == kScaleEbuPpm || scale == kScaleBbcPpm;
}

// Values of zero and below leave before the logarithm, which has no finite result for them. With
// height 100, 65536 gives d = 96 and p = 97, or 3 from the top; 2070 gives d = 66 and p = 24, or
// 76 from the top.
long dbPixel(long value, int height, bool fromTop, bool clampBelow)
{
    if (value <= 0)
        return 0;
    const int d = int(20.0 * (std::log(double(value)) / kLn10));
    const double f = double(d - kAxisBottomDb) / kAxisSpanDb;
    // Decided before fromTop is applied, so a bar under the axis gets 0 and not the full height.
    if (clampBelow && f < 0)
        return 0;
    const long p = long(height * f);
    return fromTop ? height - p : p;
}

// For a positive height, a non-zero 16-bit amplitude reaches p = 0 only through the clamp: 630
// truncates to d = 55 and returns 1, while 631 gives d = 56 and returns the whole height.
long levelOffset(long value, int height)
{
    const long p = dbPixel(value, height, true, true);
    return (p == 0 && value != 0) ? 1 : p;
}

QString loudnessFigureText(const LoudnessFigure &figure, int decimals)
{
    if (!figure.level)
        return QStringLiteral("--");
    if (figure.atLeast && *figure.level >= 0)
        return QStringLiteral("over");
    return (figure.atLeast ? QStringLiteral(">") : QString()) + QString::number(double(*figure.level), 'f', decimals);
}

long loudnessOffset(uint32_t reading, int scale, int height)
{
    if (reading == kNoLoudness)
        return height;
    // Must be caught before the division: 0xFFFE would read as 655.34 units, past the bottom, and
    // give an empty bar instead of a full one.
    if (reading == kLoudnessOver)
        return 0;
    const bool wide = isWideLoudness(scale);
    const double bottom = wide ? kWideBottom : kNarrowBottom;
    const double top = wide ? kWideTop : kNarrowTop;
    const double span = wide ? kWideSpan : kNarrowSpan;
    const double units = double(reading) / 100.0;
    if (units >= bottom)
        return height;
    if (units <= top)
        return 0;
    // On either axis 2300 is two thirds of the way up, (23 - 41) / 27 or (23 - 59) / 54, so height
    // 100 gives offset 33.
    return long(height * (1.0 - std::fabs((units - bottom) / span)));
}

std::vector<ScaleLabel> scaleLabels(int scale, int widgetHeight, int textHeight)
{
    std::vector<ScaleLabel> labels;
    const int inner = widgetHeight - kMeterFrame;
    if (isLoudnessScale(scale)) {
        const bool lkfs = (scale & 0xFF00) == kScaleLkfs;
        const bool wide = isWideLoudness(scale);
        // Any type with one of its low 16 bits set counts as loudness, so an unlisted one such as
        // 258 ends here without labels.
        if (!isKnownLoudnessScale(scale))
            return labels;
        // The place of the second label on the axis of loudnessOffset, as a fraction from the top:
        // -23 gives 1/3 on both axes, -24 gives 1 - 35/54 wide and 1 - 17/27 narrow.
        const double second = !lkfs ? 0.33333333333333337 : wide ? 0.35185185185185186 : 0.37037037037037035;
        labels.push_back(centredAt(wide ? " -5" : "-14", textHeight / 2, textHeight));
        labels.push_back(centredAt(lkfs ? "-24" : "-23", long(second * widgetHeight), textHeight));
        labels.push_back(centredAt(wide ? "-41" : "-32", long(kTwoThirds * widgetHeight), textHeight));
        labels.push_back(centredAt(wide ? "-59" : "-41", inner, textHeight));
        return labels;
    }
    for (const LevelLabel &l : levelLabels(scale))
        labels.push_back(centredAt(l.text, dbPixel(l.amplitude, inner, true, false), textHeight));
    const std::vector<const char *> even = evenLabels(scale);
    // The first top moves by half a step and each bottom by a whole one, so the rectangles are
    // taller than the text. Height 300 with text height 12 gives step 29 and rectangles 17 to 44,
    // 46 to 73 and so on.
    const int step = widgetHeight / 10 - 1;
    long top = kMeterTop, bottom = kMeterTop + textHeight;
    for (size_t i = 0; i < even.size(); ++i) {
        top += i == 0 ? step / 2 : step;
        bottom += step;
        labels.push_back({QString::fromLatin1(even[i]), top, bottom});
    }
    return labels;
}

// With panel width 408, slot and gap are both 40: the scales take x 0 to 48, column 0 takes 49 to
// 88 and column 1 takes 89 to 128. With height 600 as well, row 0 spans y 10 to 389, row 1 spans
// 10 to 171 and row -1 spans 220 to 381.
QRect rcMeter(int column, int row, int panelWidth, int panelHeight)
{
    const int slot = panelWidth / 10;
    const int gap = (panelWidth - 8) / 10;
    int left = 0, right = gap + 8;
    if (column >= 0) {
        left = slot * (column + 1) + 9;
        right = slot * (column + 1) + gap + 8;
    }
    const int half = (panelHeight - 180) / 2;
    int top = 10, bottom = panelHeight - 171 - gap;
    if (row == 1) {
        bottom = half + 1 - gap;
    } else if (row == -1) {
        top = half + 10;
        bottom = 2 * half + 1 - gap;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Both halves carry the same figure: 0x0578 is 1400 and 0x01F4 is 500, the tops of the narrow and
// wide axes in hundredths.
uint32_t rmsFallback(int scale)
{
    if (scale == kScaleLufs || scale == kScaleLkfs)
        return 0x05780578;
    if (scale == kScaleLufsWide || scale == kScaleLkfsWide)
        return 0x01F401F4;
    return 0;
}

// Leaving the timed modes disarms, so a shot still pending cannot wipe values held without limit.
// A change between the two timed modes keeps the pending reset.
void PeakHold::setMode(int mode)
{
    m_mode = mode;
    fill(1);
    if (mode != kPeakHold4 && mode != kRmsHold4)
        m_armed = false;
}

void PeakHold::timeout()
{
    if (m_armed)
        fill(1);
    m_armed = false;
}

void PeakHold::fill(long value)
{
    m_held.fill(value);
}

// Replaces either the peak or the bar by the held value and leaves the other live. A channel
// outside the held slots passes through unheld.
PeakHold::Shown PeakHold::feed(int channel, long peak, long rms)
{
    Shown shown{peak, rms, false};
    if (channel < 0 || channel >= kHeldSlots || m_mode == kPeakNormal)
        return shown;
    const bool holdPeak = m_mode == kPeakHold4 || m_mode == kPeakHoldInfinite;
    const long live = holdPeak ? peak : rms;
    long &h = m_held[size_t(channel)];
    if (live > h) {
        h = live;
        // One timer serves all channels and later rises do not extend it, so the reset comes 4000
        // ms after the first rise. Held values restart at 1, so readings of 0 or 1 do not arm it.
        if ((m_mode == kPeakHold4 || m_mode == kRmsHold4) && !m_armed) {
            m_armed = true;
            shown.startTimer = true;
        }
    }
    (holdPeak ? shown.peak : shown.bar) = h;
    return shown;
}

// Selects two adjacent channels by bits: pair 0 gives 0x3, pair 1 gives 0xC. The pair must lie in
// 0 to 15, since a shift by 32 or more is undefined.
MEDIACMD levelQuery(int pair)
{
    MEDIACMD cmd = mediaCmdGet(MCV_AUDIO_LEVELS, kLevelQueryMask);
    cmd.extra2 = 0;
    cmd.extra3 = int32_t(3u << (2 * pair));
    cmd.index = 0;
    return cmd;
}

MEDIACMD loudnessQuery(int meter)
{
    MEDIACMD cmd = mediaCmdGet(MCV_AUDIO_LEVELS, kLoudnessQueryMask);
    cmd.extra1 = meter;
    cmd.extra3 = 3;
    cmd.index = 0;
    cmd.value = cmd.value2 = cmd.value3 = 0;
    return cmd;
}

// Only a known loudness type marks value2 and value3 as valid. An unknown type sets neither value
// nor extra2.
MEDIACMD scaleCommand(int scale, int loudnessMode)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AUDIO_SCALE, kScaleMask);
    cmd.extra1 = 0;
    if (isKnownLoudnessScale(scale)) {
        cmd.validMask |= kScaleLoudnessBits;
        cmd.value = 1;
        cmd.value2 = loudnessMode;
        cmd.value3 = isWideLoudness(scale) ? 1 : 0;
        cmd.extra2 = scale; // the board's loudness display tells LUFS from LKFS by it
    } else if (isKnownLevelScale(scale)) {
        cmd.value = 0;
        cmd.extra2 = scale; // and names a level scale set instead
    }
    return cmd;
}

MEDIACMD surroundCommand(int layout)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AUDIO_SURROUND, layout != 0 ? MCMD_MASK_SURROUND_LAYOUT : MCMD_MASK_VALUE);
    cmd.value = layout;
    return cmd;
}

MEDIACMD loudnessHoldCommand(bool hold)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_LOUDNESS_HOLD, 0);
    cmd.value = hold ? 1 : 0;
    return cmd;
}

MEDIACMD freezeCommand(unsigned type)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_FREEZE_MODE, kFreezeMask);
    cmd.value = int32_t(type);
    cmd.value2 = int32_t(type);
    return cmd;
}

// A thaw with ccType 0 builds the same block as a freeze, value 1 and value3 0; ccType 5 gives
// value 5 and value3 1.
MEDIACMD captionCommand(bool freezing, int ccType)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_CAPTION_DECODE, kCaptionBits);
    if (freezing) {
        cmd.value = 1;
        cmd.value3 = 0;
    } else {
        cmd.value = ccType != 0 ? ccType : 1;
        cmd.value3 = ccType != 0 ? 1 : 0;
    }
    return cmd;
}

MEDIACMD activeRegionCommand(uint32_t validMask, int left, int right, int top, int bottom)
{
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_ACTIVE_REGION, validMask);
    cmd.extra2 = left;
    cmd.extra3 = right;
    cmd.value2 = top;
    cmd.value3 = bottom;
    return cmd;
}

LineRows lineRows(int line, int lines, bool interlaced)
{
    if (!interlaced)
        return {line, line + 1};
    const int half = lines / 2;
    if (line > half) {
        const int bottom = 2 * (line - half);
        return {bottom - 1, bottom};
    }
    return {2 * line, 2 * line + 1};
}

int clampLine(int value, int first, int lines)
{
    if (value < first)
        return first;
    if (value > first + lines)
        return first + lines;
    return value;
}

FieldGap fieldGap(int firstField, int secondField, int frameHeight)
{
    if (firstField > secondField)
        return {secondField + frameHeight / 2, firstField - 1};
    return {frameHeight / 2, secondField};
}

// With a gap of 540 up to 583, going from 539 to 540 lands on 583, and going from 583 to 582 lands
// on 539. An unchanged line inside the gap counts as moving back.
int stepOverGap(int line, int lastLine, FieldGap gap)
{
    if (line < gap.lo || line >= gap.hi)
        return line;
    return lastLine >= line ? gap.lo - 1 : gap.hi;
}

} // namespace meters
