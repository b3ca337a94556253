// The picture monitor's display modes: the command the settings dialog
// sends and what the board takes of it, the pixels each mode marks, the
// key file's failures, and the modes FFmpeg has a filter for against that
// filter on frames FFmpeg makes here.
#include <drawflags.h>

#include "engine/monitormodes.h"
#include "felmar_frames.h"
#include "input/stillfile.h"
#include "monitorcommand.h"
#include "testfiles.h"

#include <mcblock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace felmar;
using namespace felmartest;

namespace {

// The settings after the dialog sends `mode` with `v` to a board in state `m`.
MonitorSettings sent(int32_t mode, const board::MonitorValues &v, MonitorSettings m = {})
{
    // The settings come in by value and go out as the result, so the caller's copy stays as it
    // was. With no third argument the command lands on default settings; passing an earlier result
    // shows what a second command changes and what it leaves.
    MEDIACMD cmd;
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function.
    EXPECT_TRUE(board::monitorBlock(mode, v, &cmd));
    takeMonitorCommand(cmd, MEDIACMD_TEXT_BYTES, &m);
    return m;
}

// Draws the whole frame through the picture kernel and copies the result out, one BGRA word per
// pixel in row order, so pixel (x, r) is at r * width + x. The copy is needed because the plane
// dies with this call. A null `m` gives the picture with no monitor mode, which the tests use as
// their reference.
std::vector<uint32_t> picture(const Frame &f, const MonitorSettings *m)
{
    ScopeSource src = ScopeSource::whole(f);
    src.matrix = Matrix::Bt709; // the test frames are BT.709 at every size
    src.monitor = m;
    Plane out;
    drawPicture(src, pool(), &out);
    return std::vector<uint32_t>(out.bgraData(), out.bgraData() + size_t(f.width) * f.height);
}

std::vector<uint32_t> plain(const Frame &f)
{
    return picture(f, nullptr);
}

// Sets the mode directly, past the command block, and leaves the other parameters at the defaults
// of MonitorSettings. Tests built on it judge the drawing alone; those built on sent() also cover
// the way from the dialog.
MonitorSettings modeOf(int32_t mode)
{
    MonitorSettings m;
    m.mode = mode;
    return m;
}

// Luma, Cb and Cr through most of their codes: luma along x, the chroma
// pair along y, and never black.
Frame sweepFrame()
{
    Frame f;
    f.allocate(512, 256);
    // Luma runs over codes 100 to 1023: in row 0, x = 511 gives 100 + 923 = 1023. Each row starts
    // one code higher and wraps, so in row 1 the last pixel is (923 + 1) % 924 = 0, code 100
    // again. This puts a given luma beside different chroma from row to row.
    for (int r = 0; r < f.height; ++r) {
        for (int x = 0; x < f.width; ++x)
            f.y[size_t(r) * f.width + x] = uint16_t(100 + (x * 923 / 511 + r) % 924);
        // The remainder of 897 keeps both chroma planes within 64 to 960, the studio range around
        // the neutral 512. Cb and Cr step differently per row and per column, so the two do not
        // run in parallel.
        for (int c = 0; c < f.chromaWidth(); ++c) {
            f.cb[size_t(r) * f.chromaWidth() + c] = uint16_t(64 + (r * 7 + c) % 897);
            f.cr[size_t(r) * f.chromaWidth() + c] = uint16_t(64 + (r * 3 + c * 5) % 897);
        }
    }
    f.contentId = newContentId();
    return f;
}

} // namespace

// Fractions arrive as thousandths (0.9 becomes 900), the zebra levels as hundredths of a percent
// (25.5 becomes 2550), and colours gain an opaque alpha byte. The numbers checked within one mode
// differ from each other, so two words swapped between dialog and board fail the test.
TEST(MonitorCommand, TheDialogsWordsReachEachModesParameters)
{
    board::MonitorValues v;
    v.luma = 50;
    v.chroma = 25.5;
    v.highLuma = 0.9;
    v.lowLuma = 0.1;
    v.smoothing = 0.25;
    v.opacity = 0.3;
    v.intensity = 0.7;
    v.brightness = 2;
    v.contrast = 0.5;
    v.saturation = 3;
    v.warmth = 0.4;
    v.gamma = 0.6;
    v.hueDiff = 0.2;
    v.satDiff = 0.3;
    v.lightness = 0.4;
    // Flip and flop share one field on the board, one bit each: both set give the 3 that mode 16
    // expects below.
    v.interlaced = v.flip = v.flop = true;
    v.colour = 0x123456;
    v.keyType = 2;
    v.file = "key.v210";
    struct Case {
        int32_t mode;
        std::function<void(const MonitorSettings &)> check;
    };
    // A case checks only the parameters its own mode carries. The ASSERT on the key file in mode
    // 18 leaves just that lambda, which is enough to keep the line after it from using a null
    // pointer.
    const Case cases[] = {
        {5, [](const MonitorSettings &m) { EXPECT_EQ(m.zebraLuma, 5000); }},
        {6, [](const MonitorSettings &m) { EXPECT_EQ(m.zebraChroma, 2550); }},
        {7, [](const MonitorSettings &m) {
             EXPECT_EQ(m.clipHigh, 900);
             EXPECT_EQ(m.clipLow, 100);
             EXPECT_EQ(m.clipColour, 0xFF123456u);
         }},
        {10, [](const MonitorSettings &m) { EXPECT_EQ(m.focusColour, 0xFF123456u); }},
        {13, [](const MonitorSettings &m) {
             EXPECT_EQ(m.brightness, 2000);
             EXPECT_EQ(m.contrast, 500);
             EXPECT_EQ(m.saturation, 3000);
             EXPECT_EQ(m.warmth, 400);
             EXPECT_EQ(m.gamma, 600);
             EXPECT_EQ(m.interlaced, 1);
         }},
        {16, [](const MonitorSettings &m) { EXPECT_EQ(m.flipFlop, 3); }},
        {18, [](const MonitorSettings &m) {
             EXPECT_EQ(m.opacity, 300);
             ASSERT_TRUE(m.keyFile);
             EXPECT_EQ(m.keyFile->path(), "key.v210");
         }},
        {19, [](const MonitorSettings &m) {
             EXPECT_EQ(m.keyHigh, 900);
             EXPECT_EQ(m.keyLow, 100);
             EXPECT_EQ(m.smoothing, 250);
         }},
        {20, [](const MonitorSettings &m) { EXPECT_TRUE(m.keyFile); }},
        {22, [](const MonitorSettings &m) {
             EXPECT_EQ(m.keyColour, 0xFF123456u);
             EXPECT_EQ(m.hueDiff, 200);
             EXPECT_EQ(m.satDiff, 300);
             EXPECT_EQ(m.lightness, 400);
         }},
        {23, [](const MonitorSettings &m) {
             EXPECT_EQ(m.despillColour, 0xFF123456u);
             EXPECT_EQ(m.keyType, 2);
         }},
        {40, [](const MonitorSettings &m) {
             EXPECT_EQ(m.intensity, 700);
             EXPECT_EQ(m.neutralColour, 0xFF123456u);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Each mode starts from fresh settings, so a value left by an earlier case cannot make a
        // missing word look delivered.
        const MonitorSettings m = sent(c.mode, v);
        EXPECT_EQ(m.mode, c.mode);
        c.check(m);
    }
    // The dialog's defaults arrive as the board's defaults.
    const MonitorSettings d = sent(7, board::MonitorValues{});
    EXPECT_EQ(d.clipHigh, MonitorSettings{}.clipHigh);
    EXPECT_EQ(d.clipLow, MonitorSettings{}.clipLow);
    EXPECT_EQ(d.clipColour, MonitorSettings{}.clipColour);
}

// One MonitorSettings lives through the whole test, because the rule under test is about memory: a
// word that is refused or not marked leaves its field alone, and a change of mode does not disturb
// the parameters of the others.
TEST(MonitorCommand, WordsOutOfRangeOrUnmarkedAndModesAloneKeepTheLastValues)
{
    board::MonitorValues v;
    v.brightness = 3;
    MonitorSettings m = sent(13, v);
    ASSERT_EQ(m.brightness, 3000);

    MEDIACMD cmd;
    ASSERT_TRUE(board::monitorBlock(13, v, &cmd));
    // Both words are refused, not clamped: brightness stays at 3000 where a clamp would move it to
    // the end of its range, and gamma stays at the 500 that the first command brought.
    cmd.value2 = 4001; // past the range
    cmd.extra3 = -5;
    takeMonitorCommand(cmd, MEDIACMD_TEXT_BYTES, &m);
    EXPECT_EQ(m.brightness, 3000);
    EXPECT_EQ(m.gamma, 500);

    ASSERT_TRUE(board::monitorBlock(5, board::MonitorValues{}, &cmd));
    // The block is otherwise good, so the mode still changes to 5. The level stays at 1070, the
    // default 10.7 %, because no earlier command in this test has set it.
    cmd.validMask &= ~uint32_t(MCMD_VALID_VALUE2); // the level not marked as sent
    cmd.value2 = 9000;
    takeMonitorCommand(cmd, MEDIACMD_TEXT_BYTES, &m);
    EXPECT_EQ(m.zebraLuma, 1070);
    EXPECT_EQ(m.mode, 5);

    // A key command: the mode alone, shown with the values it last had.
    cmd = board::monitorModeBlock(13);
    takeMonitorCommand(cmd, MEDIACMD_TEXT_BYTES, &m);
    EXPECT_EQ(m.mode, 13);
    // The value from the first command has outlived the refused word and the visit to mode 5.
    EXPECT_EQ(m.brightness, 3000);
}

// Flip Flop sent alone (a key, a menu value, the remote) before any
// parameters mirrors the picture; the dialog's boxes both clear show it
// as it is.
TEST(MonitorCommand, FlipFlopAloneMirrorsThePicture)
{
    const Frame f = sweepFrame();
    const std::vector<uint32_t> base = plain(f);
    // The expected picture is made by reversing each row of the plain one, which is the horizontal
    // mirror that a mode command without parameters has to give.
    std::vector<uint32_t> mirrored(base.size());
    for (int r = 0; r < f.height; ++r)
        std::reverse_copy(base.begin() + r * f.width, base.begin() + (r + 1) * f.width,
                          mirrored.begin() + r * f.width);
    MonitorSettings m;
    takeMonitorCommand(board::monitorModeBlock(MDM_FLIP_FLOP), MEDIACMD_TEXT_BYTES, &m);
    m.fullRange = true; // the mode alone carries no Full Range: legal levels aside
    EXPECT_EQ(picture(f, &m), mirrored);
    // A sweep that looked the same both ways round would let the check above pass without any
    // mirroring.
    EXPECT_NE(mirrored, base);
    // Starts from the mirrored settings, so the dialog's two clear boxes have to overwrite the
    // turn already held there, not merely leave a default in place.
    const MonitorSettings unturned = sent(MDM_FLIP_FLOP, board::MonitorValues{}, m);
    EXPECT_EQ(picture(f, &unturned), base);
}

TEST(MonitorCommand, AKeyPathIsTakenOnlyWithItsEndInsideTheBlock)
{
    board::MonitorValues v;
    v.file = "first.v210";
    MonitorSettings m = sent(19, v);
    const auto first = m.keyFile;
    ASSERT_TRUE(first);
    // This compares the shared pointers, not the paths: a second KeyFile made for the same path
    // would fail here, although it names the same file.
    EXPECT_EQ(sent(19, v, m).keyFile, first) << "the same path keeps its still";

    MEDIACMD cmd;
    ASSERT_TRUE(board::monitorBlock(19, v, &cmd));
    // Fills the text to its last byte, so no terminating zero is left and the path has no end
    // inside the block. The board then has to keep the file it had and log the refusal.
    std::memset(cmd.text, 'a', sizeof cmd.text);
    testing::internal::CaptureStderr();
    takeMonitorCommand(cmd, MEDIACMD_TEXT_BYTES, &m);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.keyFile, first);
    EXPECT_NE(log.find("Monitor key file not taken"), std::string::npos) << log;

    ASSERT_TRUE(board::monitorBlock(19, v, &cmd));
    // The path itself is good here, but the board is told that only 4 bytes of text came, "firs"
    // of "first.v210". The terminating zero lies beyond them, so this path must not be taken
    // either.
    takeMonitorCommand(cmd, 4, &m); // the block ends before the path's end
    EXPECT_EQ(m.keyFile, first);

    v.file.clear();
    EXPECT_FALSE(sent(19, v, m).keyFile) << "an empty path names no file";
}

// Recomputes from the frame's own codes which pixels a mode should mark, then holds the shown
// picture to that pixel by pixel. `past` says whether the codes exceed the level, and `stripe`
// which of those pixels the pattern paints; a mark needs both.
TEST(MonitorPicture, ZebraAndClippingMarkExactlyThePixelsPastTheLevel)
{
    const Frame f = sweepFrame();
    const std::vector<uint32_t> base = plain(f);
    struct Case {
        const char *what;
        int32_t mode;
        std::function<void(MonitorSettings &)> set;
        std::function<bool(int y, int cb, int cr)> past;
        std::function<bool(int x, int r)> stripe;
        uint32_t mark;
    };
    // Diagonal stripes four pixels wide: x + r from 0 to 3 stays clear, 4 to 7 is marked, and so
    // on.
    auto luma = [](int x, int r) { return ((x + r) / 4) % 2 != 0; };
    // These stripes lean the other way. Adding 8 and taking the remainder again is needed because
    // C++ gives a negative remainder left of the diagonal: x = 0, r = 1 gives -1, which becomes 7
    // and so falls in the marked half.
    auto chroma = [](int x, int r) { return (((x - r) % 8 + 8) % 8) >= 4; };
    auto all = [](int, int) { return true; };
    // The level is a share of the chroma radius, the distance from neutral 512 with 448 codes as
    // 100 %, so 50 % is 224 codes. `percent` is captured by value because the returned lambda
    // outlives this call.
    auto chromaPast = [](double percent) {
        return [percent](int, int cb, int cr) {
            return std::hypot(cb - 512.0, cr - 512.0) > percent / 100 * 448;
        };
    };
    // The two modes count luma on different scales. Zebra uses the studio range, so 50 % is 64 +
    // 0.5 * 876 = 502 and the default 10.7 % is about 157.7, which marks from code 158 up.
    // Clipping uses a share of 1024, so 0.82 is 839.7 and marks from 840 up. The sweep has no code
    // below 100, so the lower limit is reached only by the last case, at 307.2.
    const Case cases[] = {
        {"zebra at 100 %", 5, [](MonitorSettings &m) { m.zebraLuma = 10000; },
         [](int y, int, int) { return y > 940; }, luma, 0xFF000000u},
        {"zebra at 50 %", 5, [](MonitorSettings &m) { m.zebraLuma = 5000; },
         [](int y, int, int) { return y > 502; }, luma, 0xFF000000u},
        {"zebra at the default 10.7 %", 5, [](MonitorSettings &) {},
         [](int y, int, int) { return y > 64 + 0.107 * 876; }, luma, 0xFF000000u},
        {"chroma zebra at 50 %", 6, [](MonitorSettings &m) { m.zebraChroma = 5000; }, chromaPast(50), chroma,
         0xFF000000u},
        {"chroma zebra at the default 9.7 %", 6, [](MonitorSettings &) {}, chromaPast(9.7), chroma, 0xFF000000u},
        {"clipping at the defaults", 7, [](MonitorSettings &) {},
         [](int y, int, int) { return y / 1024.0 > 0.82 || y / 1024.0 < 0.062; }, all, 0xFF00FF80u},
        {"clipping at 0.5 and 0.3 in red", 7,
         [](MonitorSettings &m) {
             m.clipHigh = 500;
             m.clipLow = 300;
             m.clipColour = 0xFFFF0000u;
         },
         [](int y, int, int) { return y > 512 || y < 307.2; }, all, 0xFFFF0000u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MonitorSettings m = modeOf(c.mode);
        c.set(m);
        const std::vector<uint32_t> shown = picture(f, &m);
        size_t marked = 0, wrong = 0;
        for (int r = 0; r < f.height; ++r)
            for (int x = 0; x < f.width; ++x) {
                const size_t i = size_t(r) * f.width + x;
                // Two neighbouring pixels share one chroma sample in 4:2:2, so x = 6 and x = 7
                // both read sample 3.
                const int c2 = x / 2;
                const bool want = c.past(f.y[i], f.cb[size_t(r) * f.chromaWidth() + c2],
                                         f.cr[size_t(r) * f.chromaWidth() + c2]) &&
                                  c.stripe(x, r);
                if (base[i] == c.mark)
                    continue; // a plain pixel of the mark's colour shows nothing either way
                marked += want;
                // A pixel is wrong if it is marked without cause, if its mark is missing, or if it
                // should be plain but differs from the plain picture in any bit.
                wrong += (shown[i] == c.mark) != want || (!want && shown[i] != base[i]);
            }
        // Without a floor on the marks, a case whose level no pixel passes would succeed with
        // nothing drawn.
        EXPECT_GT(marked, 1000u);
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(MonitorPicture, EveryOfferedModeChangesThePictureAndOffOrUnknownModesKeepIt)
{
    const Frame f = sweepFrame();
    const std::vector<uint32_t> base = plain(f);
    for (int32_t mode : {0, 8, 11, 12, 15, 21, 25, 99, -1}) {
        const MonitorSettings m = modeOf(mode);
        EXPECT_EQ(picture(f, &m), base) << mode;
    }
    // The settings below move parameters away from values at which a mode could leave the picture
    // as it is; calibrate, for one, shows no real change at its defaults. No key file is set, so
    // the modes that use one have to change the picture without it.
    for (int32_t mode : {1, 2, 3, 4, 5, 6, 7, 9, 10, 13, 14, 16, 17, 18, 19, 20, 22, 23, 24, 40}) {
        MonitorSettings m = modeOf(mode);
        m.flipFlop = 2;
        m.contrast = 2000;
        m.intensity = 1000;
        m.keyColour = m.despillColour = 0xFF808080; // greys of the sweep are keyed
        m.satDiff = 200;
        const std::vector<uint32_t> shown = picture(f, &m);
        size_t changed = 0;
        for (size_t i = 0; i < base.size(); ++i)
            changed += shown[i] != base[i];
        EXPECT_GT(changed, 100u) << "mode " << mode;
    }
}

TEST(MonitorPicture, CalibrateLeavesThePictureAtItsDefaultsAndEachControlMovesIt)
{
    const Frame f = sweepFrame();
    const std::vector<uint32_t> base = plain(f);
    const MonitorSettings d = modeOf(13);
    const std::vector<uint32_t> same = picture(f, &d);
    int worst = 0;
    // Compares blue, green and red in turn by shifting 0, 8 and 16 bits; alpha is left out. One
    // step of difference is allowed, since calibrate may round differently from the plain path.
    for (size_t i = 0; i < base.size(); ++i)
        for (int s = 0; s < 24; s += 8)
            worst = std::max(worst, std::abs(int(base[i] >> s & 255) - int(same[i] >> s & 255)));
    EXPECT_LE(worst, 1);
    using Field = int32_t MonitorSettings::*;
    const std::pair<Field, int32_t> controls[] = {{&MonitorSettings::brightness, 1500},
                                                   {&MonitorSettings::contrast, 500},
                                                   {&MonitorSettings::saturation, 0},
                                                   {&MonitorSettings::warmth, 1000},
                                                   {&MonitorSettings::gamma, 900}};
    // Moves one control at a time from the defaults. The comparison is with calibrate's own
    // default picture and not the plain one, so the rounding step allowed above cannot pass for an
    // effect of the control.
    for (const auto &[field, value] : controls) {
        MonitorSettings m = d;
        m.*field = value;
        EXPECT_NE(picture(f, &m), same) << value;
    }
    // Interlaced: the first field's lines twice.
    MonitorSettings m = d;
    m.interlaced = 1;
    const std::vector<uint32_t> fields = picture(f, &m);
    // Clearing the lowest bit of the row gives the first line of its pair: rows 4 and 5 both give
    // 4. This loop checks that those lines are untouched, the next that each odd line repeats the
    // one above, so row 5 shows row 4.
    for (int r = 0; r < f.height; ++r)
        ASSERT_TRUE(std::equal(fields.begin() + (r & ~1) * f.width, fields.begin() + ((r & ~1) + 1) * f.width,
                               same.begin() + (r & ~1) * f.width))
            << r;
    for (int r = 1; r < f.height; r += 2)
        ASSERT_TRUE(std::equal(fields.begin() + r * f.width, fields.begin() + (r + 1) * f.width,
                               fields.begin() + (r - 1) * f.width))
            << r;
}

TEST(MonitorPicture, HdrFalseColourBandsFollowTheLightOfTheTransfer)
{
    // PQ code values of 0.05, 5, 150, 500 and 2000 cd/m2, and SDR white.
    auto pqCode = [](double nits) {
        constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
        constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
        const double l = std::pow(nits / 10000, m1);
        return uint16_t(std::lround(64 + 876 * std::pow((c1 + c2 * l) / (1 + c3 * l), m2)));
    };
    const struct {
        double nits;
        uint32_t colour;
    } cases[] = {{0.05, 0xFF800080}, {5, 0xFF008080}, {150, 0xFF00C000}, {500, 0xFFFFFF00}, {2000, 0xFFFF8000}};
    for (const auto &c : cases) {
        // A flat frame with neutral chroma, so the luma code alone decides the band and one pixel
        // speaks for the frame. The source is set up here rather than through picture() because
        // the transfer has to be PQ.
        const Frame f = solidFrame(64, 8, pqCode(c.nits), 512, 512);
        ScopeSource src = ScopeSource::whole(f);
        MonitorSettings m = modeOf(14);
        src.monitor = &m;
        src.transfer = kTransferPq;
        Plane out;
        drawPicture(src, pool(), &out);
        EXPECT_EQ(out.bgraData()[0], c.colour) << c.nits;
    }
}

TEST(MonitorPicture, AKeyFileMissingDamagedOrOfAnotherSizeGivesOneLogLineAndThePlainPicture)
{
    const Frame f = sweepFrame();
    const std::vector<uint32_t> base = plain(f);
    // The bad files fail in different ways: one is not there, two are good stills of half and
    // double the frame's size, and one holds seven bytes, too few for a picture.
    const std::string wrongSize = tempPath("small.v210"), damaged = tempPath("damaged.jpg"),
                      bigJpeg = tempPath("big.jpg");
    Frame small = solidFrame(f.width / 2, f.height / 2, 500, 512, 512);
    ASSERT_TRUE(writeV210(small, wrongSize));
    ASSERT_TRUE(writeFileBytes(damaged, {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}));
    Frame big = solidFrame(f.width * 2, f.height * 2, 500, 512, 512);
    ASSERT_TRUE(writeJpeg(big, bigJpeg, 90));
    for (const std::string &path : {tempPath("missing.v210"), wrongSize, damaged, bigJpeg}) {
        for (int32_t mode : {18, 19, 20, 22, 23}) {
            SCOPED_TRACE(path + " mode " + std::to_string(mode));
            MonitorSettings m = modeOf(mode);
            // A new KeyFile for each mode, because the count of log lines below is for one KeyFile
            // drawn twice. Sharing it between modes would let the first mode's line stand in for
            // the others.
            m.keyFile = std::make_shared<const KeyFile>(path);
            testing::internal::CaptureStderr();
            const std::vector<uint32_t> first = picture(f, &m), second = picture(f, &m);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(first, base);
            EXPECT_EQ(second, base);
            size_t lines = 0;
            // Counts how often the path occurs in what both drawings logged. A failure reported
            // again on the second drawing would give 2, and one passed over in silence 0.
            for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1))
                ++lines;
            EXPECT_EQ(lines, 1u) << log;
        }
    }
}

TEST(MonitorPicture, KeysShowTheKeyFileOrBlackBehindWhatTheyKey)
{
    // Left half grey (keyed by a luma key on 0.3..0.7), right half bright.
    Frame f = solidFrame(256, 64, 512, 512, 512);
    // Code 900 is 0.88 of 1024, above the key's upper limit of 0.7, while the left half's 512 is
    // 0.5 and lies inside the window. Pixel 0 therefore stands for the keyed half, and pixel width
    // - 1, the end of the first row, for the kept one.
    for (int r = 0; r < f.height; ++r)
        for (int x = f.width / 2; x < f.width; ++x)
            f.y[size_t(r) * f.width + x] = 900;
    const std::string file = tempPath("behind.v210");
    const Frame behind = solidFrame(256, 64, 300, 700, 400);
    ASSERT_TRUE(writeV210(behind, file));
    const std::vector<uint32_t> base = plain(f), back = plain(behind);
    MonitorSettings m = modeOf(19);
    m.keyHigh = 700;
    m.keyLow = 300;
    m.smoothing = 0;
    std::vector<uint32_t> shown = picture(f, &m);
    EXPECT_EQ(shown[0], 0xFF000000u) << "no file: black behind";
    EXPECT_EQ(shown[f.width - 1], base[f.width - 1]);
    m.keyFile = std::make_shared<const KeyFile>(file);
    shown = picture(f, &m);
    EXPECT_EQ(shown[0], back[0]);
    EXPECT_EQ(shown[f.width - 1], base[f.width - 1]);

    m = modeOf(18); // opacity: the overlay over the picture
    m.opacity = 250;
    m.keyFile = std::make_shared<const KeyFile>(file);
    shown = picture(f, &m);
    for (int s = 0; s < 24; s += 8) {
        // An opacity of 250 thousandths is a weight of 64 in 256, which leaves 192 for the
        // picture; 128 is added for rounding. A channel at 200 under an overlay at 100 gives
        // (38400 + 6400 + 128) >> 8 = 175.
        const int want = (int(base[0] >> s & 255) * 192 + int(back[0] >> s & 255) * 64 + 128) >> 8;
        EXPECT_NEAR(int(shown[0] >> s & 255), want, 1);
    }
}

// The dialog's two switches travel with every mode: Full Range off puts a
// mode's picture at legal levels, Invert swaps what a key keeps.
TEST(MonitorPicture, FullRangeAndInvertFromTheDialogReachThePicture)
{
    const Frame sweep = sweepFrame();
    board::MonitorValues v;
    const MonitorSettings full = sent(MDM_LUMA, v);
    EXPECT_TRUE(full.fullRange);
    EXPECT_FALSE(full.invert);
    v.fullRange = false;
    const MonitorSettings legal = sent(MDM_LUMA, v);
    ASSERT_FALSE(legal.fullRange);
    const std::vector<uint32_t> wide = picture(sweep, &full), narrow = picture(sweep, &legal);
    int lowest = 255, highest = 0;
    for (size_t i = 0; i < wide.size(); ++i) {
        const int w = int(wide[i] & 255), n = int(narrow[i] & 255);
        // Legal levels squeeze 0 to 255 into 16 to 235: 0 becomes 16, and 255 becomes 16 + 219 =
        // 235. Only the lowest byte, blue, is compared here.
        EXPECT_NEAR(n, 16 + w * 219 / 255.0, 1) << i;
        lowest = std::min(lowest, w);
        highest = std::max(highest, w);
    }
    // Makes sure the sweep reaches near both ends of the scale, since a wrong offset or slope
    // could hide in a narrow middle. Its lowest code, 100, is 36 of the 876 studio steps, about 10
    // of 255, hence the bound.
    EXPECT_LE(lowest, 10);
    EXPECT_GE(highest, 245);
    // The plain picture stays as it is.
    const MonitorSettings off = sent(MDM_OFF, v);
    // `v` still has Full Range off here, so this shows that the switch acts only through a mode:
    // with the mode off, the picture is not brought to legal levels.
    EXPECT_EQ(picture(sweep, &off), plain(sweep));

    // Luma key on 0.3..0.7, left half grey (keyed), right half bright.
    Frame f = solidFrame(256, 64, 512, 512, 512);
    for (int r = 0; r < f.height; ++r)
        for (int x = f.width / 2; x < f.width; ++x)
            f.y[size_t(r) * f.width + x] = 900;
    const std::vector<uint32_t> base = plain(f);
    board::MonitorValues key;
    key.highLuma = 0.7;
    key.lowLuma = 0.3;
    key.smoothing = 0;
    key.invert = true;
    // The values go through the command block this time, so the test fails if the invert switch is
    // lost on the way as well as if the key ignores it.
    const MonitorSettings inverted = sent(MDM_KEY_LUMA, key);
    ASSERT_TRUE(inverted.invert);
    std::vector<uint32_t> shown = picture(f, &inverted);
    EXPECT_EQ(shown[0], base[0]) << "what the key takes out is kept";
    EXPECT_EQ(shown[f.width - 1], 0xFF000000u) << "what it keeps is taken out";
    key.invert = false;
    const MonitorSettings plainKey = sent(MDM_KEY_LUMA, key);
    shown = picture(f, &plainKey);
    EXPECT_EQ(shown[0], 0xFF000000u);
    EXPECT_EQ(shown[f.width - 1], base[f.width - 1]);

    // Neutral: the colour marks the grey pixels, inverted the coloured ones.
    const Frame grey = solidFrame(64, 16, 512, 512, 512), red = solidFrame(64, 16, 300, 400, 800);
    board::MonitorValues neutral;
    neutral.colour = 0x00FF00;
    const MonitorSettings marks = sent(MDM_NEUTRAL, neutral);
    EXPECT_EQ(picture(grey, &marks)[0], 0xFF00FF00u);
    EXPECT_EQ(picture(red, &marks)[0], plain(red)[0]);
    neutral.invert = true;
    const MonitorSettings marksOthers = sent(MDM_NEUTRAL, neutral);
    EXPECT_EQ(picture(grey, &marksOthers)[0], plain(grey)[0]);
    EXPECT_EQ(picture(red, &marksOthers)[0], 0xFF00FF00u);
}

// ---- Against FFmpeg --------------------------------------------------------------

namespace {

constexpr int kW = 640, kH = 360;

// Returns nothing so that ASSERT can be used in it. A failure ends only this helper: the caller
// goes on, so callers check the size of what they read back before they index it or compare it.
void ffmpeg(const std::string &args)
{
    ASSERT_EQ(commandStatus("ffmpeg -nostdin -v error -y " + args + " 2>&1"), 0) << args;
}

// A frame FFmpeg makes from a lavfi graph (BT.709 studio range, 4:2:2 10-bit)
// in NUT, and the same frame as the board reads it.
struct Made {
    std::string nut;
    Frame frame;
};
Made made(const std::string &name, const std::string &graph)
{
    // The first run fixes the matrix, range and 4:2:2 format in the NUT file; the second only
    // repacks those samples as v210, the form the board reads. Both sides then start from the same
    // codes, and a difference found later comes from the filter or the drawing, not from the
    // source.
    Made m{tempPath(name + ".nut"), {}};
    const std::string v210 = tempPath(name + ".v210");
    ffmpeg("-f lavfi -i \"" + graph + "\" -frames:v 1 -vf \"scale=" + std::to_string(kW) + ":" +
           std::to_string(kH) + ":out_color_matrix=bt709:out_range=tv,format=yuv422p10le\" -c:v rawvideo \"" +
           m.nut + "\"");
    ffmpeg("-i \"" + m.nut + "\" -c:v v210 -f rawvideo \"" + v210 + "\"");
    EXPECT_TRUE(loadStill(v210, kW, kH, &m.frame));
    return m;
}

// FFmpeg's output of a filter on the made frame as 8-bit RGB (BGRA words).
std::vector<uint32_t> filtered(const Made &m, const std::string &filter, const std::string &name)
{
    const std::string out = tempPath(name + ".rgb");
    // The matrix and range are named for the conversion to RGB so that it does not rest on
    // FFmpeg's defaults. The output bytes come as R, G, B and are packed with an opaque alpha into
    // the word layout that picture() returns, so the two can be compared directly.
    ffmpeg("-i \"" + m.nut + "\" -vf \"" + filter +
           ",scale=in_color_matrix=bt709:in_range=tv:flags=neighbor+full_chroma_int,format=rgb24\" -f rawvideo \"" +
           out + "\"");
    const std::vector<uint8_t> b = readFileBytes(out);
    std::vector<uint32_t> px(b.size() / 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | uint32_t(b[3 * i]) << 16 | uint32_t(b[3 * i + 1]) << 8 | b[3 * i + 2];
    return px;
}

// FFmpeg's 8-bit single-plane output of a filter chain on raw input.
std::vector<uint8_t> grey(const std::string &input, const std::string &filter, const std::string &name)
{
    const std::string out = tempPath(name + ".gray");
    ffmpeg(input + " -vf \"" + filter + ",format=gray\" -f rawvideo \"" + out + "\"");
    return readFileBytes(out);
}

double psnr(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    // Pictures of different size, or empty ones, score 0, so a filter run that wrote nothing
    // misses the lower bounds set by the tests.
    if (a.size() != b.size() || a.empty())
        return 0;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 24; s += 8) {
            const double d = double(a[i] >> s & 255) - double(b[i] >> s & 255);
            se += d * d;
        }
    const double mse = se / (3.0 * a.size());
    // Equal pictures have no error to divide by, so they get a fixed 99 dB. For scale, an error of
    // one step in each channel has a mean square of 1 and gives 48.1 dB; the tests' 30 dB allows a
    // mean square of 65, about 8 steps.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The share of pixels on which two masks agree.
double agreement(const std::vector<bool> &a, const std::vector<bool> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i)
        same += a[i] == b[i];
    return double(same) / a.size();
}

size_t count(const std::vector<bool> &mask)
{
    return size_t(std::count(mask.begin(), mask.end(), true));
}

} // namespace

TEST(MonitorOutside, FlipAndFlopMatchVflipAndHflip)
{
    const Made m = made("flip", "testsrc2=s=640x360");
    const std::vector<uint32_t> base = plain(m.frame);
    const struct {
        int32_t flipFlop;
        const char *filter;
    } cases[] = {{1, "vflip"}, {2, "hflip"}, {3, "hflip,vflip"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        MonitorSettings s = modeOf(16);
        s.flipFlop = c.flipFlop;
        const std::vector<uint32_t> theirs = filtered(m, c.filter, "flip");
        // In `flipFlop` 1 turns the picture top to bottom, 2 left to right, and 3 does both. The
        // bound of 30 dB means something only because the unturned picture stays below 20 against
        // the same reference.
        EXPECT_GE(psnr(picture(m.frame, &s), theirs), 30);
        EXPECT_LT(psnr(base, theirs), 20) << "the check sees a missing flip";
    }
}

namespace {

// An 8-bit grey picture FFmpeg makes from a lavfi source; the board reads
// it as luma codes.
struct GreyFrame {
    int w, h;
    std::string input; // the raw file as FFmpeg's input
    std::vector<uint8_t> grey;
    Frame frame;
};
GreyFrame greyFrame(const std::string &source, int w, int h)
{
    GreyFrame g{w, h, {}, {}, {}};
    const std::string raw = tempPath("edges.gray");
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    ffmpeg("-f lavfi -i " + source + "=s=" + size + " -frames:v 1 -vf format=gray -f rawvideo \"" + raw + "\"");
    g.grey = readFileBytes(raw);
    EXPECT_EQ(g.grey.size(), size_t(w) * h);
    // EXPECT does not stop the function, so a short file is padded here; otherwise the grey values
    // would not match the frame's size, and later reads by position could run past their end.
    g.grey.resize(size_t(w) * h);
    g.frame = solidFrame(w, h, 64, 512, 512);
    // Shifting by two turns an 8-bit value into a 10-bit code: 100 becomes 400 and 255 becomes
    // 1020. The chroma stays at the neutral 512, so the board sees the same grey picture FFmpeg
    // does.
    for (size_t i = 0; i < g.grey.size(); ++i)
        g.frame.y[i] = uint16_t(g.grey[i] << 2);
    // A raw file has no header, so its format and size have to be given with it each time FFmpeg
    // reads it.
    g.input = "-f rawvideo -pix_fmt gray -s " + size + " -i \"" + raw + "\"";
    return g;
}

// The pixels focus assist marks in its colour.
std::vector<bool> focusMarks(const Frame &f)
{
    MonitorSettings s = modeOf(MDM_FOCUS);
    s.focusColour = 0xFF0000FF;
    const std::vector<uint32_t> shown = picture(f, &s), base = plain(f);
    std::vector<bool> marks(shown.size());
    // A pixel counts only if the mode turned it to the marking colour, not if the plain picture
    // has that colour already.
    for (size_t i = 0; i < shown.size(); ++i)
        marks[i] = shown[i] == 0xFF0000FFu && base[i] != 0xFF0000FFu;
    return marks;
}

// Whether the picture steps hard between (x, y) and the pixel after it
// along (dx, dy): by an eighth of the range, between sides flat for two
// pixels, and so on the pixels beside it across the step.
bool hardEdge(const GreyFrame &g, int x, int y, int dx, int dy)
{
    constexpr int kStep = 32, kFlat = 3;
    // `k` counts along the step and `across` at right angles to it, so one body serves both
    // directions: with (1, 0) it reads (x + k, y + across), with (0, 1) it reads (x + across, y +
    // k). There is no bounds check, so the caller must keep one pixel free before (x, y) and two
    // after it.
    auto at = [&](int k, int across) {
        return int(g.grey[size_t(y + k * dy + across * dx) * g.w + size_t(x + k * dx + across * dy)]);
    };
    // Values of 16, 16, 180, 180 along the direction are an edge: the step of 164 is at least 32
    // and both sides are flat. In a ramp of 16, 40, 80, 120 the middle step is large enough, but
    // the 24 before it exceeds 3. The rows on either side must pass too, which rules out lone
    // pixels and corners.
    for (int across = -1; across <= 1; ++across)
        if (std::abs(at(1, across) - at(0, across)) < kStep || std::abs(at(-1, across) - at(0, across)) > kFlat ||
            std::abs(at(2, across) - at(1, across)) > kFlat)
            return false;
    return true;
}

// Whether a mask marks a pixel within one of (x, y).
bool near(const std::vector<bool> &mask, int w, int h, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx >= 0 && yy >= 0 && xx < w && yy < h && mask[size_t(yy) * w + xx])
                return true;
        }
    return false;
}

// Marks per column.
std::vector<size_t> perColumn(const std::vector<bool> &mask, int w)
{
    std::vector<size_t> n(size_t(w), 0);
    // The mask is stored row by row, so the remainder of the index by the width is the column.
    for (size_t i = 0; i < mask.size(); ++i)
        n[i % size_t(w)] += mask[i];
    return n;
}

// The vertical edges of `reference` (columns it marks on a twentieth of the
// rows or more) that `ours` does not mark as often in the columns from
// `before` ahead to `after` behind.
std::vector<int> unmatched(const std::vector<bool> &reference, const std::vector<bool> &ours, int w, int h,
                           int before, int after)
{
    const std::vector<size_t> r = perColumn(reference, w), o = perColumn(ours, w);
    std::vector<int> out;
    for (int x = 0; x < w; ++x) {
        // A column with few marks is not treated as a vertical edge. At 1080 rows the limit is 54
        // marks, at 540 rows 27.
        if (r[size_t(x)] < size_t(h) / 20)
            continue;
        size_t marked = 0;
        for (int k = std::max(0, x - before); k <= std::min(w - 1, x + after); ++k)
            marked += o[size_t(k)];
        // The marks of the neighbouring columns are added up, so an outline that lies one column
        // off, or wanders between two, still counts. A column with 1000 reference marks needs 900
        // in that window.
        if (marked < r[size_t(x)] * 9 / 10)
            out.push_back(x);
    }
    return out;
}

// Joins the columns to text, so that a failed comparison with the empty string prints which
// columns were missed.
std::string listed(const std::vector<int> &v)
{
    std::string s;
    for (int x : v)
        s += " " + std::to_string(x);
    return s;
}

} // namespace

TEST(MonitorOutside, FocusAssistOutlinesEveryHardEdgeAndWhatEdgedetectMarks)
{
    const struct {
        const char *source;
        int w, h;
    } cases[] = {{"smptehdbars", 1920, 1080}, {"smptehdbars", 960, 540}, {"testsrc2", 1920, 1080},
                 {"testsrc2", 960, 540}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        const GreyFrame g = greyFrame(c.source, c.w, c.h);
        const std::vector<bool> ours = focusMarks(g.frame);
        const std::vector<uint8_t> wires = grey(g.input, "edgedetect=low=20/255:high=50/255", "wires");
        ASSERT_EQ(wires.size(), g.grey.size());
        std::vector<bool> theirs(wires.size());
        for (size_t i = 0; i < wires.size(); ++i)
            theirs[i] = wires[i] != 0;

        // Every hard edge of the picture outlined (away from the smoothing's
        // border): a step between two flat sides, as long as three pixels,
        // marked on one pixel of its pair or a neighbour.
        std::vector<bool> steps(g.grey.size());
        size_t hard = 0, outlined = 0;
        // The margins also serve hardEdge(), which reads up to two pixels past (x, y) without
        // checking the frame's borders.
        for (int y = 4; y < c.h - 5; ++y)
            for (int x = 4; x < c.w - 5; ++x) {
                if (!hardEdge(g, x, y, 1, 0) && !hardEdge(g, x, y, 0, 1))
                    continue;
                steps[size_t(y) * c.w + x] = true;
                ++hard;
                // The step lies between (x, y) and the next pixel, right or down, and the mark may
                // sit on either side of it. The second call looks around (x + 1, y + 1), which
                // covers the far pixel in both directions.
                outlined += near(ours, c.w, c.h, x, y) || near(ours, c.w, c.h, x + 1, y + 1);
            }
        EXPECT_GT(hard, size_t(c.h) * 3);
        EXPECT_GE(outlined, hard * 99 / 100) << outlined << " of " << hard << " hard edge pixels outlined";
        // The reference column is the near side of the step, so the window reaches one column
        // before it and two after: the pair itself and a neighbour on each side.
        EXPECT_EQ(listed(unmatched(steps, ours, c.w, c.h, 1, 2)), "")
            << "vertical edges not outlined";

        // What edgedetect (the same Canny) marks is marked here too, in the
        // same columns. It misses a step that falls between two pixels (both
        // of its maxima lose), as on the bars; so the outline's share is that
        // of edgedetect's marks or of the hard edge pixels, the larger.
        size_t agree = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (theirs[size_t(y) * c.w + x])
                    agree += near(ours, c.w, c.h, x, y);
        EXPECT_GT(count(theirs), size_t(c.h) / 2);
        EXPECT_GE(agree, count(theirs) * 99 / 100) << agree << " of edgedetect's " << count(theirs);
        EXPECT_EQ(listed(unmatched(theirs, ours, c.w, c.h, 1, 1)), "");
        // The checks above ask only that marks be present, and a mask covering the whole frame
        // would pass them. The upper limit on the share catches an outline that is too thick or
        // too busy, the lower one an outline that is too thin.
        const double share = double(count(ours)) / double(std::max(count(theirs), hard));
        EXPECT_GE(share, 0.6) << count(ours) << " marked, edgedetect " << count(theirs) << ", hard " << hard;
        EXPECT_LE(share, 1.6) << count(ours) << " marked, edgedetect " << count(theirs) << ", hard " << hard;
    }
}

TEST(MonitorOutside, EdgeDifferenceIsSobelsGradient)
{
    const GreyFrame g = greyFrame("testsrc2", kW, kH);
    const MonitorSettings e = modeOf(MDM_EDGE_DIFFERENCE);
    const std::vector<uint32_t> diff = picture(g.frame, &e);
    const std::vector<uint8_t> sobel = grey(g.input, "sobel", "sobel");
    ASSERT_EQ(sobel.size(), g.grey.size());
    std::vector<uint32_t> theirsSobel(g.grey.size());
    size_t bright = 0, brightToo = 0;
    for (size_t i = 0; i < g.grey.size(); ++i) {
        // Repeats the grey value in the three colour bytes, so 0x80 becomes 0x808080 and can be
        // compared with a BGRA word.
        theirsSobel[i] = 0xFF000000u | uint32_t(sobel[i]) * 0x010101u;
        // The PSNR below averages over the whole frame, where weak edges could be lost among flat
        // areas, so the strong gradients are also counted by themselves. The board's pixel may be
        // somewhat darker, above 100 where FFmpeg's is above 128.
        if (sobel[i] > 128) {
            ++bright;
            brightToo += (diff[i] & 255) > 100;
        }
    }
    EXPECT_GE(psnr(diff, theirsSobel), 30);
    EXPECT_GT(bright, 1000u);
    EXPECT_GE(brightToo, bright * 99 / 100) << "the gradient's bright pixels are bright here too";
}

TEST(MonitorOutside, LumaKeyAndChromaKeyKeyThePixelsLumakeyAndChromakeyKey)
{
    // Test card on the key green, so that both keys have much to key.
    const Made m = made("keys", "color=c=0x00b140:s=640x360[bg];testsrc2=s=320x180[fg];[bg][fg]overlay=160:90");
    // Runs the key filter and keeps only the transparency it makes, as a grey plane. Below half
    // opacity a pixel counts as keyed, which turns the result into a yes or no that can be
    // compared with the board's.
    auto alpha = [&](const std::string &key, const char *name) {
        const std::string out = tempPath(std::string(name) + ".alpha");
        ffmpeg("-i \"" + m.nut + "\" -vf \"" + key + ",format=yuva444p,alphaextract,format=gray\" -f rawvideo \"" +
               out + "\"");
        const std::vector<uint8_t> a = readFileBytes(out);
        std::vector<bool> keyedMask(a.size());
        for (size_t i = 0; i < a.size(); ++i)
            keyedMask[i] = a[i] < 128;
        return keyedMask;
    };
    // With no key file set, what the board keys turns black, so a keyed pixel is one that is black
    // now and was not before. Pixels black from the start cannot be told apart and count as not
    // keyed.
    auto keyedBy = [&](const MonitorSettings &s) {
        const std::vector<uint32_t> shown = picture(m.frame, &s), base = plain(m.frame);
        std::vector<bool> mask(shown.size());
        for (size_t i = 0; i < shown.size(); ++i)
            mask[i] = shown[i] == 0xFF000000u && base[i] != 0xFF000000u;
        return mask;
    };
    // Luma key on 0.3..0.6 of the code range, without a soft edge.
    MonitorSettings luma = modeOf(19);
    // The same window as FFmpeg's below: a threshold of 0.45 with a tolerance of 0.15 runs from
    // 0.3 to 0.6. Smoothing and softness are both 0, so neither side has half-keyed pixels at the
    // window's ends.
    luma.keyLow = 300;
    luma.keyHigh = 600;
    luma.smoothing = 0;
    const std::vector<bool> lumaTheirs = alpha("lumakey=threshold=0.45:tolerance=0.15:softness=0", "luma");
    const std::vector<bool> lumaOurs = keyedBy(luma);
    // The card covers 320 x 180 of the 640 x 360 frame, which leaves 172800 of 230400 pixels in
    // the key green. A reference that keys less than half of the frame has therefore missed the
    // background.
    EXPECT_GT(count(lumaTheirs), size_t(kW) * kH / 2);
    EXPECT_GE(agreement(lumaOurs, lumaTheirs), 0.995) << count(lumaOurs) << " vs " << count(lumaTheirs);

    // Chroma key on the green at the dialog's defaults.
    const std::vector<bool> chromaTheirs = alpha("chromakey=color=0x00b140:similarity=0.1", "chroma");
    const std::vector<bool> chromaOurs = keyedBy(modeOf(22));
    EXPECT_GT(count(chromaTheirs), size_t(kW) * kH / 2);
    EXPECT_GE(agreement(chromaOurs, chromaTheirs), 0.99) << count(chromaOurs) << " vs " << count(chromaTheirs);
    // An empty mask agrees with the reference only where that keys nothing, under half of the
    // frame. A board that did not key at all could thus not come near the 0.99 asked for above.
    EXPECT_LT(agreement(std::vector<bool>(chromaOurs.size()), chromaTheirs), 0.5) << "the check sees no key";
}

TEST(MonitorOutside, DespillMatchesDespillOnThePixelsItKeeps)
{
    // A green-tinted test card: much spill, nothing near the key colour.
    const Made m = made("spill", "testsrc2=s=640x360,colorchannelmixer=gg=1:gr=0.4:gb=0.4");
    const std::vector<uint32_t> base = plain(m.frame);
    const std::string rgb = tempPath("spill.rgb");
    std::vector<uint8_t> bytes(base.size() * 3);
    // FFmpeg's filter gets the board's own plain picture as RGB bytes, not the NUT file, so the
    // two sides do not differ by their YUV to RGB conversions before despill starts.
    for (size_t i = 0; i < base.size(); ++i) {
        bytes[3 * i] = uint8_t(base[i] >> 16);
        bytes[3 * i + 1] = uint8_t(base[i] >> 8);
        bytes[3 * i + 2] = uint8_t(base[i]);
    }
    ASSERT_TRUE(writeFileBytes(rgb, bytes));
    const std::string out = tempPath("despilled.rgb");
    ffmpeg("-f rawvideo -pix_fmt rgb24 -s 640x360 -i \"" + rgb + "\" -vf \"despill=type=green,format=rgb24\" "
           "-f rawvideo \"" + out + "\"");
    const std::vector<uint8_t> d = readFileBytes(out);
    // Has to stop the test here, since the loop below reads three bytes of `d` for each pixel.
    ASSERT_EQ(d.size(), bytes.size());
    MonitorSettings s = modeOf(23);
    s.keyType = 0;
    const std::vector<uint32_t> shown = picture(m.frame, &s);
    std::vector<uint32_t> ours, theirs, before;
    // The three lists grow together, one entry for each pixel kept, so equal positions in them
    // mean the same pixel. Keyed pixels are left out of all three because the board shows black
    // there, while despill alone leaves a colour.
    for (size_t i = 0; i < base.size(); ++i) {
        if (shown[i] == 0xFF000000u && base[i] != 0xFF000000u)
            continue; // keyed: black behind
        ours.push_back(shown[i]);
        before.push_back(base[i]);
        theirs.push_back(0xFF000000u | uint32_t(d[3 * i]) << 16 | uint32_t(d[3 * i + 1]) << 8 | d[3 * i + 2]);
    }
    // Guards the comparison itself: if the board keyed out most of the card, the few pixels left
    // could match by chance.
    EXPECT_GT(ours.size(), base.size() / 2);
    EXPECT_GE(psnr(ours, theirs), 30);
    // The same pixels without despill must be clearly further from the reference, or the 30 dB
    // above would also be reached by a board that did nothing.
    EXPECT_LT(psnr(before, theirs), 25) << "the check sees missing despill";
}
