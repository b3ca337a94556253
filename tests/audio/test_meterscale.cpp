// The meter panel's arithmetic: bar and label placement, the layout grid,
// peak holding, the blocks it sends and the line-select mapping.
#include "meterscale.h"

#include <gtest/gtest.h>

using namespace meters;

namespace {

// 205 = 5 x 41: every dB step of the axis is exactly 5 pixels.
constexpr int kInner = 205;

// levelOffset returns the distance from the top of the bar, so a smaller offset means a fuller
// bar. The table fits d = 20 * log10(value) cut to a whole number, and an offset of (97 - d) * 5:
// 20723 gives d = 86 and 11 * 5 = 55. The axis runs from d = 56 to 97, which makes the 41 steps of
// kInner.
TEST(MeterScale, LevelReadingsSitOnTheDbAxis)
{
    struct Case {
        long value;
        long offset;
    } cases[] = {
        {0, 0},       // silence: no fill
        {1, 1},       // below the axis: no fill, but not silence
        {630, 1},     // d = 55, just under the bottom
        {631, 205},   // d = 56, the bottom itself
        {4643, 120},  // -23 dBFS: d = 73, 17 steps up
        {20723, 55},  // -10 dBFS: d = 86
        {65535, 5},   // full scale: one step under the top
    };
    for (const Case &c : cases)
        EXPECT_EQ(levelOffset(c.value, kInner), c.offset) << c.value;
}

// The third argument picks the edge to measure from and the fourth picks clamping. A value of 100
// is d = 40, so unclamped from the top it lies (97 - 40) * 5 = 285 pixels down, 80 past the
// bottom, while clamped it gives 0. Measured from the bottom, 20723 lies (86 - 56) * 5 = 150 up,
// which is 205 less its 55 from the top.
TEST(MeterScale, ScaleMappingDoesNotClampBelowTheAxis)
{
    EXPECT_EQ(dbPixel(100, kInner, true, true), 0);
    EXPECT_EQ(dbPixel(100, kInner, true, false), kInner + 80);
    EXPECT_EQ(dbPixel(20723, kInner, false, false), 150);
}

// Readings are hundredths of a unit below zero, so a larger number is quieter. The narrow axis
// runs from 1400 to 4100 and the wide one from 500 to 5900. 2300 lies 9 / 27 of the way down the
// first and 18 / 54 down the second, and both give 205 / 3, cut to 68.
TEST(MeterScale, LoudnessReadingsAreClampedToTheAxis)
{
    struct Case {
        uint32_t reading;
        int scale;
        long offset;
    } cases[] = {
        {2300, kScaleLufs, 68},       // two thirds filled
        {2300, kScaleLkfsWide, 68},   // the same on the 54-unit axis
        {1400, kScaleLufs, 0},        // the top: full
        {1000, kScaleLkfs, 0},        // above the top: full, not empty
        {4100, kScaleLufs, kInner},   // the bottom: empty
        {5000, kScaleLufs, kInner},   // below the bottom: empty, not a third
        {500, kScaleLufsWide, 0},
        {5900, kScaleLufsWide, kInner},
        {kNoLoudness, kScaleLufs, kInner},
        {kLoudnessOver, kScaleLufs, 0},     // above 0 LUFS: full, not empty
        {kLoudnessOver, kScaleLkfsWide, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(loudnessOffset(c.reading, c.scale, kInner), c.offset) << c.reading << " on " << c.scale;
}

// Labels must line up with the bars that levelOffset and loudnessOffset draw. SMPTE +24 stands at
// 0 dBFS, so +4 is -20 dBFS, d = 76, and its centre is 21 * 5 = 105. The end labels of the
// loudness scales are pushed inwards to stay whole: -14 gets top 0, and -59 gets top 200 and
// bottom 210, the last row of a 211-pixel widget.
TEST(MeterScale, ScaleLabelsStandAtTheirLevels)
{
    constexpr int widget = kInner + 6, text = 10;
    struct Case {
        int scale;
        const char *label;
        long centre;
    } cases[] = {
        {kScaleDbfs, "  0", 5},
        {kScaleDbfs, "-10", 55},
        {kScaleDbfs, "-20", 105},
        {kScaleSmpte, "+24", 5},
        {kScaleSmpte, "+12", 65},  // -12 dBFS, where a -12 dBFS reading sits
        {kScaleSmpte, " +4", 105},
        {kScaleSmpte, " -6", 155},
        {kScaleEbu18, "  0", 95},
        {kScaleEbu0, "Tst", 95},
        {kScaleLufs, "-14", text / 2},
        {kScaleLufs, "-23", 70},
        {kScaleLkfs, "-24", 78},
        {kScaleLkfsWide, "-24", 74},
        {kScaleLufsWide, "-59", kInner},
    };
    for (const Case &c : cases) {
        // Without this flag a label missing from the scale would skip the position checks and let
        // the case pass.
        bool found = false;
        for (const ScaleLabel &l : scaleLabels(c.scale, widget, text)) {
            if (l.text != QLatin1String(c.label))
                continue;
            found = true;
            EXPECT_EQ(l.top, c.centre - text / 2) << c.label << " on " << c.scale;
            EXPECT_EQ(l.bottom, l.top + text);
        }
        EXPECT_TRUE(found) << c.label << " on " << c.scale;
    }
    // 16462 is about -12 dBFS, d = 84, so its bar ends 13 * 5 = 65 pixels down, level with the
    // SMPTE +12 label above.
    EXPECT_EQ(levelOffset(16462, kInner), 65);
}

// PPM labels take equal slots instead of following a level. The slots here are 20 pixels high and
// begin at 13, so the seventh starts at 13 + 6 * 20 = 133. A scale number that is not known yields
// an empty list, which callers must be ready for.
TEST(MeterScale, EvenlySpacedAndUnknownScales)
{
    const std::vector<ScaleLabel> ppm = scaleLabels(kScaleEbuPpm, 211, 10);
    ASSERT_EQ(ppm.size(), 7u);
    EXPECT_EQ(ppm[0].text, QStringLiteral("+12"));
    EXPECT_EQ(ppm[0].top, 3 + 10);
    EXPECT_EQ(ppm[0].bottom, 3 + 10 + 20);
    EXPECT_EQ(ppm[6].top, 3 + 10 + 6 * 20);
    EXPECT_EQ(scaleLabels(kScaleBbcPpm, 211, 10)[6].text, QStringLiteral("  1"));
    EXPECT_TRUE(scaleLabels(3, 211, 10).empty());
    EXPECT_TRUE(scaleLabels(0x30000, 211, 10).empty());
}

// Column -1 is the wider strip at the left edge. From column 0 on, the left edge is 29 + 20 *
// column, so column 7 starts at 169. Row 0 takes the full height, while rows 1 and -1 are the
// upper and lower halves. QRect built from two points includes both corners, so a meter from 29 to
// 47 is 19 pixels wide.
TEST(MeterScale, PanelGrid)
{
    struct Case {
        int column, row;
        QRect rect;
    } cases[] = {
        {-1, 0, QRect(QPoint(0, 10), QPoint(27, 290))},
        {0, 0, QRect(QPoint(29, 10), QPoint(47, 290))},
        {7, 1, QRect(QPoint(169, 10), QPoint(187, 132))},
        {3, -1, QRect(QPoint(89, 160), QPoint(107, 282))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rcMeter(c.column, c.row, 200, 480), c.rect) << c.column << "," << c.row;
}

// The loudness fallbacks carry the top reading of their axis in both 16-bit halves: 0x0578 is 1400
// for the narrow scales and 0x01F4 is 500 for the wide ones. The other scales tested fall back to
// 0. halfOf takes the low half for false and the high half for true.
TEST(MeterScale, UnansweredLevelsFallBackByScale)
{
    EXPECT_EQ(rmsFallback(kScaleLufs), 0x05780578u);
    EXPECT_EQ(rmsFallback(kScaleLkfs), 0x05780578u);
    EXPECT_EQ(rmsFallback(kScaleLufsWide), 0x01F401F4u);
    EXPECT_EQ(rmsFallback(kScaleLkfsWide), 0x01F401F4u);
    EXPECT_EQ(rmsFallback(kScaleDbfs), 0u);
    EXPECT_EQ(rmsFallback(kScaleBbcPpm), 0u);
    EXPECT_EQ(halfOf(0x12345678, false), 0x5678);
    EXPECT_EQ(halfOf(0x12345678, true), 0x1234);
}

// startTimer asks the caller to start the timer, and it is true only when a new maximum arrives
// while the hold is not armed. Here 200 raises the shown peak but leaves the running time alone,
// so a rising signal cannot keep extending the hold. After timeout the old 200 is dropped, and 150
// counts as a new maximum that starts the next hold.
TEST(PeakHold, FourSecondHoldRunsFromTheFirstNewMaximum)
{
    PeakHold hold;
    hold.setMode(kPeakHold4);
    struct Step {
        long peak;
        long shown;
        bool timer;
    } steps[] = {{100, 100, true}, {200, 200, false}, {150, 200, false}};
    for (const Step &s : steps) {
        const PeakHold::Shown shown = hold.feed(0, s.peak, 7);
        EXPECT_EQ(shown.peak, s.shown);
        EXPECT_EQ(shown.bar, 7);
        EXPECT_EQ(shown.startTimer, s.timer);
    }
    hold.timeout();
    EXPECT_FALSE(hold.armed());
    const PeakHold::Shown after = hold.feed(0, 150, 7);
    EXPECT_EQ(after.peak, 150);
    EXPECT_TRUE(after.startTimer);
}

// A loud feed followed by a quiet one shows what each mode keeps. The peak modes hold 900 and let
// the bar fall to 40, the RMS modes hold the bar at 500 and let the peak fall to 300, and only the
// four-second modes arm the timer.
TEST(PeakHold, ModesChooseWhatIsHeld)
{
    struct Case {
        int mode;
        long peak, bar;
        bool timer;
    } cases[] = {
        {kPeakNormal, 300, 40, false},
        {kPeakHold4, 900, 40, true},
        {kRmsHold4, 300, 500, true},
        {kPeakHoldInfinite, 900, 40, false},
        {kRmsHoldInfinite, 300, 500, false},
    };
    for (const Case &c : cases) {
        PeakHold hold;
        hold.setMode(c.mode);
        hold.feed(1, 900, 500);
        const PeakHold::Shown shown = hold.feed(1, 300, 40);
        EXPECT_EQ(shown.peak, c.peak) << c.mode;
        EXPECT_EQ(shown.bar, c.bar) << c.mode;
        EXPECT_EQ(hold.armed(), c.timer) << c.mode;
    }
}

// Going from one timed mode to another clears the held 5000 down to 1 but stays armed, since the
// timer already started still has to end. An infinite mode has no time to wait for, so entering it
// disarms.
TEST(PeakHold, ModeChangeResetsHeldValuesAndDisarmsOutsideTimedModes)
{
    PeakHold hold;
    hold.setMode(kPeakHold4);
    hold.feed(3, 5000, 0);
    ASSERT_TRUE(hold.armed());
    hold.setMode(kRmsHold4);
    EXPECT_TRUE(hold.armed());
    EXPECT_EQ(hold.held(3), 1);
    hold.setMode(kPeakHoldInfinite);
    EXPECT_FALSE(hold.armed());
    hold.fill(0);
    EXPECT_EQ(hold.held(31), 0);
    EXPECT_EQ(hold.feed(32, 10, 20).peak, 10);
}

// validMask differs between blocks, so a change to the fields a block fills has to be matched by
// its mask here.
TEST(MeterBlocks, QueriesAndCommandsCarryTheirWords)
{
    const MEDIACMD level = levelQuery(3);
    EXPECT_EQ(level.command, uint32_t(MCMD_GET_VALUE));
    EXPECT_EQ(level.valueId, uint32_t(MCV_AUDIO_LEVELS));
    EXPECT_EQ(level.validMask, 0x10020u);
    EXPECT_EQ(level.extra2, 0);
    // 0xC0 has bits 6 and 7 set, the two bits that start at twice the 3 passed in.
    EXPECT_EQ(level.extra3, 0xC0);
    EXPECT_EQ(level.index, 0);

    const MEDIACMD loud = loudnessQuery(5);
    EXPECT_EQ(loud.validMask, 0x10530u);
    EXPECT_EQ(loud.extra1, 5);
    EXPECT_EQ(loud.extra3, 3);
    EXPECT_EQ(loud.value | loud.value2 | loud.value3, 0);

    // The loudness scales add 0x500 to the mask and pass the mode on in value2. The other scales
    // leave value2 and value3 at -1 whatever the mode, and an unknown scale such as 7 has -1 in
    // value as well.
    struct ScaleCase {
        int scale, mode;
        uint32_t mask;
        int32_t value, value2, value3;
    } scales[] = {
        {kScaleLufs, 2, 0x10550, 1, 2, 0},
        {kScaleLkfsWide, 3, 0x10550, 1, 3, 1},
        {kScaleDbfs, 1, 0x10050, 0, -1, -1},
        {kScaleBbcPpm, 1, 0x10050, 0, -1, -1},
        {7, 1, 0x10050, -1, -1, -1},
    };
    for (const ScaleCase &c : scales) {
        const MEDIACMD cmd = scaleCommand(c.scale, c.mode);
        EXPECT_EQ(cmd.command, uint32_t(MCMD_SET_VALUE));
        EXPECT_EQ(cmd.valueId, uint32_t(MCV_AUDIO_SCALE));
        EXPECT_EQ(cmd.extra1, 0);
        EXPECT_EQ(cmd.validMask, c.mask) << c.scale;
        EXPECT_EQ(cmd.value, c.value) << c.scale;
        EXPECT_EQ(cmd.value2, c.value2) << c.scale;
        EXPECT_EQ(cmd.value3, c.value3) << c.scale;
        // The row for the unknown scale has value -1 and is left out of this check.
        if (c.value == 1 || c.value == 0) {
            EXPECT_EQ(cmd.extra2, c.scale) << "the board's loudness display names the scale by it";
        }
    }

    EXPECT_EQ(surroundCommand(0).validMask, 0x10040u);
    EXPECT_EQ(surroundCommand(20).validMask, 0x2010040u);
    EXPECT_EQ(surroundCommand(20).value, 20);
    EXPECT_EQ(loudnessHoldCommand(true).validMask, 0u);
    EXPECT_EQ(loudnessHoldCommand(true).value, 1);
    EXPECT_EQ(freezeCommand(7).validMask, 0x10140u);
    EXPECT_EQ(freezeCommand(7).value2, 7);

    // Freezing wins over the caption type: type 3 sends 3 and 1 when not freezing, but 1 and 0
    // when freezing, the same as type 0.
    struct CaptionCase {
        bool freezing;
        int ccType;
        int32_t value, value3;
    } captions[] = {{true, 3, 1, 0}, {false, 0, 1, 0}, {false, 3, 3, 1}};
    for (const CaptionCase &c : captions) {
        const MEDIACMD cmd = captionCommand(c.freezing, c.ccType);
        EXPECT_EQ(cmd.validMask, 0x440u);
        EXPECT_EQ(cmd.value, c.value);
        EXPECT_EQ(cmd.value3, c.value3);
    }
    const MEDIACMD region = activeRegionCommand(0x10560, 0, 1920, 200, 201);
    EXPECT_EQ(region.valueId, uint32_t(MCV_ACTIVE_REGION));
    EXPECT_EQ(region.extra2, 0);
    EXPECT_EQ(region.extra3, 1920);
    EXPECT_EQ(region.value2, 200);
    EXPECT_EQ(region.value3, 201);
}

TEST(LineSelect, LinesMapToPictureRows)
{
    struct Case {
        int edit, first, lines;
        bool interlaced;
        int line, top, bottom;
    } cases[] = {
        {42, 42, 1080, false, 0, 0, 1},
        {2000, 42, 1080, false, 1080, 1080, 1081},
        {10, 42, 1080, false, 0, 0, 1},
        {120, 20, 1080, true, 100, 200, 201},
        {620, 20, 1080, true, 600, 119, 120},
        {560, 20, 1080, true, 540, 1080, 1081},
    };
    for (const Case &c : cases) {
        const int v = clampLine(c.edit, c.first, c.lines);
        EXPECT_EQ(v - c.first, c.line) << c.edit;
        const LineRows rows = lineRows(v - c.first, c.lines, c.interlaced);
        EXPECT_EQ(rows.top, c.top) << c.edit;
        EXPECT_EQ(rows.bottom, c.bottom) << c.edit;
    }
}

// A gap covers lo up to but not including hi: 540 to 583 are inside and 584 is already a valid
// line. Stepping up lands on hi, anything else on lo - 1 = 539. With the first two arguments
// swapped, the limits come out as 21 + 540 = 561 and 584 - 1 = 583.
TEST(LineSelect, FieldGapIsCrossedInTheDirectionOfTravel)
{
    const FieldGap gap = fieldGap(21, 584, 1080);
    EXPECT_EQ(gap.lo, 540);
    EXPECT_EQ(gap.hi, 584);
    const FieldGap swapped = fieldGap(584, 21, 1080);
    EXPECT_EQ(swapped.lo, 561);
    EXPECT_EQ(swapped.hi, 583);
    struct Case {
        int line, last, moved;
    } cases[] = {
        {540, 539, 584},  // stepping up into the gap
        {583, 584, 539},  // stepping down into it
        {560, 560, 539},  // same line counts as stepping down
        {539, 538, 539},  // outside: unchanged
        {584, 583, 584},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stepOverGap(c.line, c.last, gap), c.moved) << c.line << " from " << c.last;
}

} // namespace
