// The scope panels' pure rules: layout rectangles, the refresh re-arm rule,
// texture sets, fill words, the picture fit and the board-open table.
#include "boardclient.h"
#include "boardopen.h"
#include "panelrules.h"

#include <felmar.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

using namespace panel;

namespace {

// A rectangle by its first and last pixel, both inside it, as QRect's right() and bottom() give
// them: 960 wide from x 0 ends at 959. The tables below state their expected edges this way.
struct Corners {
    int x1, y1, x2, y2;
};

Corners corners(QRect r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// EXPECT_EQ needs this comparison, and the stream operator below lets a failure print the corners
// instead of raw bytes.
bool operator==(const Corners &a, const Corners &b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

std::ostream &operator<<(std::ostream &os, const Corners &c)
{
    return os << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
}

// Three panels are laid out differently from the rest: row 0 is a strip one third wide holding
// three stacked panels picked by column, and row 1 is the large panel beside it. In 1200 x 900,
// column 2 of row 0 starts at y = 2 * 300 = 600. Six panels divide in whole pixels, so 721 rows
// give two of 360 and the last row stays free. Counts 1 and 5 fill the view whatever the quadrant.
TEST(ViewQuadRect, LaysOutEachPanelCount)
{
    const struct { long count; QSize view; int column, row; Corners expected; } cases[] = {
        {4, {1920, 1080}, 1, 1, {960, 540, 1919, 1079}},
        {4, {1920, 1080}, 0, 0, {0, 0, 959, 539}},
        {3, {1200, 900}, 2, 0, {0, 600, 399, 899}},
        {3, {1200, 900}, 0, 1, {400, 0, 1199, 899}},
        {2, {1280, 720}, 1, 0, {640, 0, 1279, 719}},
        {6, {1281, 721}, 2, 1, {854, 360, 1280, 719}},
        {1, {1920, 1080}, 2, 1, {0, 0, 1919, 1079}},
        {5, {800, 600}, 1, 0, {0, 0, 799, 599}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(corners(viewQuadRect(c.column, c.row, c.count, c.view)), c.expected)
            << "count " << c.count << " quadrant " << c.column << "," << c.row;
}

// Panels go row by row, and an index past the count wraps: panel 5 of 2 lands where panel 1 does,
// panel 4 of 4 where panel 0 does. Neighbours share edge pixels on purpose of these expectations:
// of four, one spans x 0 to 640 and the next 640 to 1280. Six use a column width of 1280 / 3 =
// 426, so the third starts at 852. Three panels show one over the whole area, and the border
// insets each side by 2.
TEST(ContainerQuadRect, LaysOutEachVisibleCount)
{
    const struct { int panel, count; bool border; Corners expected; } cases[] = {
        {0, 2, false, {0, 0, 640, 719}},
        {1, 2, false, {639, 0, 1279, 719}},
        {5, 2, false, {639, 0, 1279, 719}},
        {3, 4, false, {640, 360, 1280, 720}},
        {4, 4, false, {0, 0, 640, 360}},
        {2, 4, false, {0, 360, 640, 720}},
        {2, 6, false, {852, 0, 1278, 360}},
        {4, 6, false, {426, 360, 852, 720}},
        {1, 3, false, {0, 0, 1279, 719}},
        {0, 1, true, {2, 2, 1277, 717}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(corners(containerQuadRect(c.panel, c.count, {1280, 720}, c.border)), c.expected)
            << "panel " << c.panel << " of " << c.count;
}

// The period is 1000 * scale / rate cut to whole milliseconds: 1001000 / 30000 = 33.37 gives 33. A
// zero rate or scale gives -1, so nothing is divided by zero.
TEST(FramePeriod, FromRateAndScale)
{
    const struct { uint32_t rate, scale; int period; } cases[] = {
        {30000, 1001, 33}, {25, 1, 40}, {60000, 1001, 16}, {50, 1, 20},
        {0, 1001, -1}, {60000, 0, -1}, {0, 0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(framePeriodMs(c.rate, c.scale), c.period) << c.rate << "/" << c.scale;
}

// A frame already shown waits for the rest of its period, 33 - 10 = 23 ms. A new frame is
// repainted and the timer set 5 ms ahead of the next: 40 - 5 = 35. Neither wait falls below 2 ms,
// as with 3 - 5 = -2. A frame 250 ms old is polled only every 100 ms. Repainting every tick waits
// a full period and moves the shown time on by it.
TEST(RefreshRule, RearmsBeforeTheNextFrame)
{
    constexpr uint32_t last = 100000;
    const struct { const char *name; uint32_t ft, now; int period; bool every; bool repaint; int rearm; uint32_t shown; } cases[] = {
        {"same frame 10 ms old", last, last + 10, 33, false, false, 23, last},
        {"same frame 150 ms old", last, last + 150, 33, false, false, 2, last},
        {"same frame 250 ms old", last, last + 250, 33, false, false, 100, last},
        {"same frame due now", last, last + 33, 33, false, false, 2, last},
        {"new frame, 25 Hz", last + 40, last + 40, 40, false, true, 35, last + 40},
        {"new frame, 59.94 Hz", last + 16, last + 16, 16, false, true, 11, last + 16},
        {"new frame, next due in 3 ms", last + 40, last + 77, 40, false, true, 2, last + 40},
        {"repaint every tick advances a period", last, last + 10, 33, true, true, 33, last + 33},
        {"clock wrapped", 5u, 10u, 33, false, true, 23, 5u},
    };
    for (const auto &c : cases) {
        // Frame time 5 marks the wrap case, whose last shown time lies just below 2^32. The wait
        // is still 33 - 5 - 5 = 23.
        const RefreshDecision d = refreshRule(c.ft, c.ft == 5u ? 0xFFFFFFF0u : last, c.now, c.period, c.every);
        EXPECT_EQ(d.repaint, c.repaint) << c.name;
        EXPECT_EQ(d.rearmMs, c.rearm) << c.name;
        EXPECT_EQ(d.shownTime, c.shown) << c.name;
    }
}

// Plane 0 and the pair of planes 1 and 2 are sized apart: type 3 has a full-width first plane and
// two of half width, 960. DF_OVERLAY doubles the first plane's height for type 3 but not for type
// 4. Type 6 has a texture without size or format.
TEST(TextureSet, FollowsTheDrawType)
{
    const struct { int type; uint32_t flags; int count; bool linear; int w0, h0; uint32_t f0; int w1, h1; uint32_t f1; } cases[] = {
        {1, 0, 1, true, 1920, 1080, GL_RGBA, 0, 0, 0},
        {254, 0, 1, true, 1920, 1080, GL_RGBA, 0, 0, 0},
        {12, 0, 1, true, 1920, 1080, GL_RGBA, 0, 0, 0},
        {2, 0, 1, false, 960, 2160, GL_R16, 0, 0, 0},
        {3, 0, 3, false, 1920, 1080, GL_R16, 960, 1080, GL_R16},
        {3, DF_OVERLAY, 3, false, 1920, 2160, GL_R16, 960, 1080, GL_R16},
        {30, DF_OVERLAY, 1, false, 1920, 2160, GL_R16, 0, 0, 0},
        {4, DF_OVERLAY, 3, false, 1920, 1080, GL_R16, 1920, 1080, GL_R16},
        {6, 0, 1, true, 0, 0, 0, 0, 0, 0},
        {7, 0, 1, true, 1024, 1024, GL_RGBA, 0, 0, 0},
        {22, 0, 2, false, 1920, 2160, GL_R16, 1920, 2160, GL_R16},
        {24, 0, 1, false, 1920, 2160, GL_R16, 0, 0, 0},
        {23, 0, 2, false, 1920, 1080, GL_RGB, 1920, 1080, GL_RGB},
        {29, 0, 1, false, 1920, 1080, GL_RGB, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const TextureSet s = textureSetFor(c.type, c.flags, 1920, 1080);
        EXPECT_EQ(s.count, c.count) << "type " << c.type;
        EXPECT_EQ(s.linear, c.linear) << "type " << c.type;
        EXPECT_EQ(s.plane0.width, c.w0) << "type " << c.type;
        EXPECT_EQ(s.plane0.height, c.h0) << "type " << c.type;
        EXPECT_EQ(s.plane0.internalFormat, c.f0) << "type " << c.type;
        // With a single texture the table's last three columns are only fillers, so they are not
        // compared.
        if (c.count > 1) {
            EXPECT_EQ(s.planes12.width, c.w1) << "type " << c.type;
            EXPECT_EQ(s.planes12.height, c.h1) << "type " << c.type;
            EXPECT_EQ(s.planes12.internalFormat, c.f1) << "type " << c.type;
        }
    }
}

TEST(TextureSet, ChromaticityIgnoresTheVideoSize)
{
    const TextureSet s = textureSetFor(7, 0, 3840, 2160);
    EXPECT_EQ(s.plane0.width, 1024);
    EXPECT_EQ(s.plane0.height, 1024);
}

// Only GL_UNSIGNED_SHORT is taken over; any other answer tried here, even -1, ends as bytes.
TEST(TextureSet, PixelTypeFromAnswer)
{
    EXPECT_EQ(pixelTypeFromAnswer(GL_UNSIGNED_SHORT), uint32_t(GL_UNSIGNED_SHORT));
    EXPECT_EQ(pixelTypeFromAnswer(GL_UNSIGNED_BYTE), uint32_t(GL_UNSIGNED_BYTE));
    EXPECT_EQ(pixelTypeFromAnswer(GL_FLOAT), uint32_t(GL_UNSIGNED_BYTE));
    EXPECT_EQ(pixelTypeFromAnswer(-1), uint32_t(GL_UNSIGNED_BYTE));
}

// extra1 is the larger of the two zooms times 1000, so 2 by 4 gives 4000. Zoom on either axis adds
// 0x1000 to value2 and 0x10 to the mask. A panel number of 0 or more adds mask bit 0x400, and only
// then is value3 checked.
TEST(FillRequest, WordsFollowPlanePanelAndZoom)
{
    const struct { float zx, zy; int panel; int32_t extra1, value2; uint32_t mask; } cases[] = {
        {1, 1, 2, 1000, 1, 0x10540},
        {1, 1, -1, 1000, 1, 0x10140},
        {2, 2, 0, 2000, 0x1001, 0x10550},
        {3, 1, 0, 3000, 0x1001, 0x10550},
        {2, 4, 0, 4000, 0x1001, 0x10550},
        {1, 1.5f, -1, 1500, 0x1001, 0x10150},
    };
    for (const auto &c : cases) {
        const MEDIACMD cmd = board::fillRequest(1, 77, c.panel, c.zx, c.zy);
        EXPECT_EQ(cmd.command, uint32_t(MCMD_SET_VALUE));
        EXPECT_EQ(cmd.valueId, 64010u);
        EXPECT_EQ(cmd.extra2, 1);
        EXPECT_EQ(cmd.value, 77);
        EXPECT_EQ(cmd.extra1, c.extra1) << c.zx << "x" << c.zy;
        EXPECT_EQ(cmd.value2, c.value2) << c.zx << "x" << c.zy;
        EXPECT_EQ(cmd.validMask, c.mask) << c.zx << "x" << c.zy;
        if (c.panel >= 0) {
            EXPECT_EQ(cmd.value3, c.panel);
        }
    }
}

// Both sides must exceed 100 and the size must differ from the current one; swapping width and
// height counts as different.
TEST(FillRequest, RefillOnlyForANewSizeAboveOneHundred)
{
    const struct { int32_t w, h; bool refill; } cases[] = {
        {3840, 2160, true}, {1920, 1080, false}, {1080, 1920, true},
        {100, 2160, false}, {3840, 100, false}, {101, 101, true}, {-1, -1, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fillNeedsNewSize(c.w, c.h, 1920, 1080), c.refill) << c.w << "x" << c.h;
    // Reusing a zoomed request must clear its zoom marks: the mask goes from 0x10550 to 0x540 and
    // value2 from 0x1001 to 1, while extra1 and extra2 keep their values.
    MEDIACMD cmd = board::fillRequest(2, 5, 3, 2, 2);
    board::refillRequest(&cmd, 9, 3);
    EXPECT_EQ(cmd.validMask, 0x540u);
    EXPECT_EQ(cmd.value, 9);
    EXPECT_EQ(cmd.value2, 1);
    EXPECT_EQ(cmd.extra1, 2000);
    EXPECT_EQ(cmd.extra2, 2);
}

// The origin is the viewport's centre with y upwards, hence a negative bottom. In 801 x 600 the
// height of 450.56 rounds to 451, the odd row going to the top, 226 against 225; the odd width
// puts the sides at half pixels. A zero video side gives the whole viewport.
TEST(FitScene, LetterboxesAndPillarboxes)
{
    const struct { int vw, vh; uint32_t w, h; float l, r, t, b; } cases[] = {
        {800, 600, 1920, 1080, -400, 400, 225, -225},
        // At whole pixels: 533.33 wide is 533, the odd pixel to the right;
        // 426.67 is 427, the texture the board hands over filling it.
        {800, 300, 1920, 1080, -267, 266, 150, -150},
        {427, 240, 1920, 1080, -213.5f, 213.5f, 120, -120},
        {801, 600, 1920, 1080, -400.5f, 400.5f, 226, -225},
        {800, 600, 0, 1080, -400, 400, 300, -300},
        {800, 600, 1920, 0, -400, 400, 300, -300},
    };
    for (const auto &c : cases) {
        const SceneRect s = fitScene(c.vw, c.vh, c.w, c.h);
        EXPECT_NEAR(s.left, c.l, 1e-3) << c.vw << "x" << c.vh;
        EXPECT_NEAR(s.right, c.r, 1e-3);
        EXPECT_NEAR(s.top, c.t, 1e-3);
        EXPECT_NEAR(s.bottom, c.b, 1e-3);
    }
}

// Type numbers do not group by value: 3, 25 and 29 share the waveform class, while the neighbours
// 17, 18 and 19 each have their own.
TEST(GraticuleClass, ByDrawType)
{
    const struct { int type; GraticuleClass c; } cases[] = {
        {1, GRAT_NONE}, {254, GRAT_NONE}, {129, GRAT_NONE}, {133, GRAT_NONE},
        {2, GRAT_VECTOR}, {3, GRAT_WAVEFORM}, {25, GRAT_WAVEFORM}, {29, GRAT_WAVEFORM},
        {6, GRAT_HISTOGRAM}, {7, GRAT_CHROMATICITY}, {0x20000, GRAT_AUDIO_SCOPE},
        {0x40000, GRAT_AUDIO_SCOPE}, {8, GRAT_DATA}, {12, GRAT_DATA}, {19, GRAT_AUDIO_METERS},
        {30, GRAT_BAR_GAMUT}, {31, GRAT_AVSYNC}, {17, GRAT_IP_TIMING_ALT}, {18, GRAT_ANC},
    };
    for (const auto &c : cases)
        EXPECT_EQ(graticuleClassFor(c.type), c.c) << "type " << c.type;
}

// The same board can open differently by caller. Board 11 is Installed only for ScopeView, 21 only
// for ReopenWithSwitches, and 23 is Network only for MainWindow. Number 40 stands in the table to
// show that Installed is the fallback.
TEST(BoardOpen, EachCallerHasItsColumn)
{
    using C = BoardOpenCaller;
    const QByteArray address("10.1.2.3");
    enum Kind { Installed, Network, Named };
    const struct { uint32_t board; Kind main, view, reopen, switches; } cases[] = {
        {0, Installed, Installed, Installed, Installed},
        {11, Network, Installed, Network, Network},
        {12, Installed, Installed, Installed, Installed},
        {13, Named, Named, Named, Named},
        {18, Named, Named, Named, Named},
        {19, Network, Network, Network, Network},
        {20, Installed, Installed, Installed, Installed},
        {21, Network, Network, Network, Installed},
        {22, Installed, Installed, Installed, Installed},
        {23, Network, Installed, Installed, Installed},
        {24, Installed, Installed, Installed, Installed},
        {40, Installed, Installed, Installed, Installed},
    };
    for (const auto &c : cases) {
        const std::pair<C, Kind> columns[] = {{C::MainWindow, c.main}, {C::ScopeView, c.view},
                                              {C::Reopen, c.reopen}, {C::ReopenWithSwitches, c.switches}};
        for (const auto &[caller, kind] : columns) {
            const BoardOpenArgs a = boardOpenArgs(caller, c.board, address);
            SCOPED_TRACE(testing::Message() << "board " << c.board << " caller " << int(caller));
            switch (kind) {
            case Installed:
                EXPECT_EQ(a.flags, 0x700u);
                EXPECT_TRUE(a.nullName);
                break;
            case Network:
                EXPECT_EQ(a.flags, 0x1700u);
                EXPECT_EQ(a.name, address);
                EXPECT_FALSE(a.nullName);
                break;
            case Named:
                EXPECT_EQ(a.flags, 0x1700u);
                // Only the common prefix is compared, because what follows it can differ by board;
                // one full name is checked after the loop.
                EXPECT_TRUE(a.name.startsWith("{F931CF52-0076-43c1-9359-DAB751AE0DD1}"));
                break;
            }
        }
    }
    EXPECT_EQ(boardOpenArgs(C::Reopen, 14, address).name,
              QByteArray("{F931CF52-0076-43c1-9359-DAB751AE0DD1}AdobeTransmitter"));
    EXPECT_TRUE(boardOpenArgs(C::MainWindow, 11, QByteArray()).name.isEmpty());
    // An empty address is still passed as a name: empty is kept apart from the null name of the
    // Installed kind.
    EXPECT_FALSE(boardOpenArgs(C::MainWindow, 11, QByteArray()).nullName);
}

// Boards 13 and 18 share one switch; a board without a switch, such as 12 or 0, gives a null
// pointer that callers must expect.
TEST(BoardOpen, SwitchEnabledBeforeTheReopen)
{
    const struct { uint32_t board; const char *name; } cases[] = {
        {11, "DisableAVNDI"}, {13, "DisableAVShMem"}, {18, "DisableAVShMem"}, {19, "DisableAVStream"},
        {20, "DisableDekTec"}, {21, "DisableMatroxFabric"}, {22, "DisableMagewell"},
        {23, "DisableAVMXL"}, {24, "DisableDeltaCast"}, {12, nullptr}, {0, nullptr},
    };
    for (const auto &c : cases) {
        const char *name = boardOpenEnableSwitch(c.board);
        if (c.name)
            EXPECT_STREQ(name, c.name) << "board " << c.board;
        else
            EXPECT_EQ(name, nullptr) << "board " << c.board;
    }
}

} // namespace
