// scopedump --monitor and --param: the board shows the picture in the mode
// the options describe, bad values are refused with a message, and a key
// file the board cannot use leaves the plain picture and one log line.
#include "monitorblocks.h"
#include "testfiles.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

const std::string kTool = std::string(VIREMO_BINARY_DIR) + "/bin/scopedump";

struct Dump {
    int status = -1;
    std::string err;
    QImage image;
};

Dump scopedump(const std::string &options, const std::string &name)
{
    Dump r;
    const std::string png = tempPath(name + ".png"), err = tempPath(name + ".err");
    r.status = commandStatus(kTool + " --size 1920x1080 " + options + " --png " + png + " 2> " + err);
    const std::vector<uint8_t> e = readFileBytes(err);
    r.err.assign(e.begin(), e.end());
    r.image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    return r;
}

// The part of a panel-sized image the 16:9 picture fills, as the panel fits it.
QRect shownArea(const QImage &panel)
{
    const int w = panel.width(), h = panel.height();
    if (w * 9 > h * 16) {
        const int pw = int(std::lround(h * 16 / 9.0));
        return QRect((w - pw) / 2 + 1, 0, pw - 2, h);
    }
    const int ph = int(std::lround(w * 9 / 16.0));
    return QRect(0, (h - ph) / 2 + 1, w, ph - 2);
}

size_t occurrences(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(ScopedumpMonitor, FlipAndFlopTurnThePicture)
{
    // A test card FFmpeg makes: no symmetry a turn could hide behind.
    const std::string card = tempPath("card.nut");
    ASSERT_EQ(commandStatus("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080 -frames:v 1 "
                            "-pix_fmt yuv422p10le -c:v rawvideo " + card),
              0);
    const Dump plain = scopedump("--source " + card, "plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_FALSE(plain.image.isNull());
    const struct {
        const char *params;
        bool horizontal, vertical;
    } cases[] = {{"--param flip=1", false, true}, {"--param flop=1", true, false},
                 {"--param flip=1 --param flop=1", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.params);
        const Dump turned = scopedump("--source " + card + " --monitor 16 " + std::string(c.params), "turned");
        ASSERT_EQ(turned.status, 0) << turned.err;
        const QImage want = plain.image.mirrored(c.horizontal, c.vertical);
        EXPECT_EQ(turned.image, want);
        EXPECT_NE(turned.image, plain.image);
    }
}

// For each offered mode, the block the board receives is the one the
// program's settings dialog sends with the same parameters (the table both
// check).
TEST(ScopedumpMonitor, EveryModeSendsTheBlockTheSettingsDialogSends)
{
    const char *state = std::getenv("XDG_STATE_HOME");
    ASSERT_TRUE(state);
    const std::filesystem::path journal = std::filesystem::path(state) / "Korvane" / "felmar-journal.txt";
    std::filesystem::create_directories(journal.parent_path());
    for (const monitorblocks::Sent &m : monitorblocks::kSent) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode);
        // The board journals its blocks into the file when it exists at its open.
        ASSERT_TRUE(writeFileBytes(journal.string(), {}));
        const std::string png = tempPath("mode.png");
        ASSERT_EQ(commandStatus(kTool + " --size 320x180 --monitor " + std::to_string(m.mode) + " " +
                                monitorblocks::kScopedumpParams + " --png " + png + " 2>/dev/null"),
                  0);
        const std::vector<uint8_t> bytes = readFileBytes(journal.string());
        const std::string text(bytes.begin(), bytes.end());
        std::vector<std::string> sets;
        for (size_t at = text.find("set id=64018 "); at != std::string::npos; at = text.find("set id=64018 ", at + 1))
            sets.push_back(text.substr(at, text.find('\n', at) - at));
        ASSERT_EQ(sets.size(), 1u) << text;
        EXPECT_EQ(sets[0], m.line);
    }
}

TEST(ScopedumpMonitor, BadModesAndValuesAreRefusedWithAMessage)
{
    const struct {
        const char *options, *message;
    } cases[] = {
        {"--monitor 8", "--monitor takes"},      {"--monitor x", "--monitor takes"},
        {"--monitor 5 --param luma=101", "luma takes a number from 0 to 100"},
        {"--monitor 13 --param brightness=-1", "brightness takes"},
        {"--monitor 7 --param highluma=abc", "highluma takes"},
        {"--monitor 16 --param flip=2", "flip takes 0 or 1"},
        {"--monitor 7 --param colour=red", "colour takes #RRGGBB"},
        {"--monitor 23 --param keytype=chroma", "keytype takes"},
        {"--monitor 7 --param size=3", "unknown parameter size"},
        {"--monitor 7 --param =3", "--param takes NAME=VALUE"},
    };
    for (const auto &c : cases) {
        const Dump r = scopedump(c.options, "bad");
        EXPECT_EQ(r.status, 2) << c.options;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.options << ": " << r.err;
    }
}

TEST(ScopedumpMonitor, AKeyFileTheBoardCannotUseLeavesThePlainPictureAndOneLogLine)
{
    const Dump plain = scopedump("--source bars75", "plain");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string missing = tempPath("missing.v210");
    const Dump keyed = scopedump("--source bars75 --monitor 19 --param file=" + missing, "keyed");
    ASSERT_EQ(keyed.status, 0) << keyed.err;
    EXPECT_EQ(keyed.image, plain.image);
    EXPECT_EQ(occurrences(keyed.err, missing), 1u) << keyed.err;
    // Without a file the keyed pixels show black.
    const Dump black = scopedump("--source bars75 --monitor 19 --param lowluma=0 --param highluma=1", "black");
    ASSERT_EQ(black.status, 0) << black.err;
    EXPECT_EQ(black.image.pixel(960, 540), qRgb(0, 0, 0));
    EXPECT_NE(plain.image.pixel(960, 540), qRgb(0, 0, 0));
}

// The dialog's two switches reach the board: Invert lets through what the
// key took out, Full Range off shows the mode's picture at legal levels.
TEST(ScopedumpMonitor, InvertAndFullRangeChangeThePicture)
{
    const Dump plain = scopedump("--source bars75", "plain-bars");
    const Dump inverted =
        scopedump("--source bars75 --monitor 19 --param lowluma=0 --param highluma=1 --param invert=1", "inverted");
    ASSERT_EQ(inverted.status, 0) << inverted.err;
    EXPECT_EQ(inverted.image.pixel(960, 540), plain.image.pixel(960, 540));

    const Dump full = scopedump("--source ramp --monitor 1", "luma-full");
    const Dump legal = scopedump("--source ramp --monitor 1 --param fullrange=0", "luma-legal");
    ASSERT_EQ(legal.status, 0) << legal.err;
    ASSERT_EQ(full.image.size(), legal.image.size());
    int darkest = 255, lightest = 0;
    for (int x = 0; x < full.image.width(); x += 7) {
        const int f = qRed(full.image.pixel(x, 540)), l = qRed(legal.image.pixel(x, 540));
        EXPECT_NEAR(l, 16 + f * 219 / 255.0, 1) << x;
        darkest = std::min(darkest, f);
        lightest = std::max(lightest, f);
    }
    EXPECT_LT(darkest, 30);
    EXPECT_GT(lightest, 220);
}

namespace {

// The share of the shown picture (the panel less its bars above and below
// or at the sides) whose pixels the mode changed by more than a little.
double markedShare(const QImage &plain, const QImage &mode)
{
    const QRect picture = shownArea(plain);
    long marked = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x) {
            const QRgb p = plain.pixel(x, y), q = mode.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            marked += d > 24;
        }
    return double(marked) / (double(picture.width()) * picture.height());
}

// Each mode's source: a pattern of the board, or a file FFmpeg makes here.
std::string shareSource(const std::string &name)
{
    // A test card: edges of every slant for the edge difference.
    // Lines at two slants on grey, FFmpeg's grid turned: focus assist's
    // marks stand out from every pixel around them (on the card they also
    // fall on its blue bar, where the blue marks do not show).
    // Bars of three heights: flipped, most of the picture changes, in
    // blocks whose share does not hang on fine detail the panel blends.
    static const std::map<std::string, std::string> kMade = {
        {"card", "testsrc2=s=1920x1080"},
        {"grid", "color=c=gray:s=1920x1080,drawgrid=w=97:h=61:t=3:c=white,rotate=0.3:c=gray"},
        {"blocks", "smptehdbars=s=1920x1080"},
    };
    const auto made = kMade.find(name);
    if (made == kMade.end())
        return name;
    const std::string path = tempPath("share-" + name + ".nut");
    EXPECT_EQ(commandStatus("ffmpeg -nostdin -v error -y -f lavfi -i \"" + made->second +
                            "\" -frames:v 1 -pix_fmt yuv422p10le -c:v rawvideo " + path),
              0);
    return path;
}

struct ShareMode {
    const char *name;
    const char *source;  // a board pattern, or a file shareSource() makes
    const char *options; // --monitor and its --param
    double least;        // the share the mode marks at the raster at least
};

const ShareMode kShareModes[] = {
    {"zebra luma", "ramp", "--monitor 5 --param luma=60", 0.15},
    {"zebra chroma", "bars75", "--monitor 6 --param chroma=40", 0.15},
    {"clipping", "ramp", "--monitor 7 --param highluma=0.8 --param lowluma=0.1", 0.15},
    {"focus assist", "grid", "--monitor 10", 0.005},
    {"flop", "ramp", "--monitor 16 --param flop=1", 0.5},
    {"flip", "blocks", "--monitor 16 --param flip=1", 0.3},
    {"false colour", "ramp", "--monitor 24", 0.5},
    {"luma only", "bars75", "--monitor 1", 0.3},
    {"red", "bars75", "--monitor 2", 0.3},
    {"green", "bars75", "--monitor 3", 0.3},
    {"blue", "bars75", "--monitor 4", 0.3},
    {"edge difference", "card", "--monitor 9", 0.3},
    {"HDR false colour", "ramp", "--monitor 14", 0.3},
    {"alpha", "bars75", "--monitor 17", 0.3},
    {"opacity", "bars75", "--monitor 18 --param opacity=0.5", 0.3},
    {"luma key", "ramp", "--monitor 19 --param lowluma=0.3 --param highluma=0.7", 0.15},
    {"despill", "bars75", "--monitor 23", 0.05},
    {"neutral", "bars75", "--monitor 40", 0.05},
};

// The modes are grouped by source so that each source's plain picture is
// dumped once per size, and the sources run side by side.
class ScopedumpMonitorShare : public ::testing::TestWithParam<const char *> {};

} // namespace

// A mode shows the same picture at every panel size: the share it marks
// stays within 5 % of the share at the full raster (a mark drawn at the
// raster and then shrunk would vanish, stripes and edges most of all; an
// edge marked wherever it touches a shown pixel would grow as the panel
// shrinks). Every mode that needs no file of its own.
TEST_P(ScopedumpMonitorShare, EveryModeMarksTheSameShareAtEveryPanelSize)
{
    const std::string source = "--source " + shareSource(GetParam());
    // 427x240 and 700x500 show the picture 426.67 wide and 393.75 high.
    const char *sizes[] = {"1920x1080", "800x600", "640x360", "427x240", "700x500"};
    std::map<std::string, QImage> plains;
    for (const char *size : sizes) {
        const Dump plain = scopedump(source + " --size " + size, "share-plain");
        ASSERT_EQ(plain.status, 0) << plain.err;
        plains[size] = plain.image;
    }
    for (const ShareMode &m : kShareModes) {
        if (std::string(m.source) != GetParam())
            continue;
        double first = -1;
        for (const char *size : sizes) {
            SCOPED_TRACE(std::string(m.name) + " at " + size);
            const Dump mode = scopedump(source + " " + m.options + " --size " + size, "share-mode");
            ASSERT_EQ(mode.status, 0) << mode.err;
            ASSERT_EQ(mode.image.size(), plains[size].size());
            const double share = markedShare(plains[size], mode.image);
            std::printf("%s at %s: %.1f %% marked\n", m.name, size, share * 100);
            if (first < 0) {
                first = share;
                EXPECT_GE(share, m.least);
            }
            EXPECT_NEAR(share, first, first * 0.05);
            EXPECT_GE(share, first / 2) << "the marks thinned out";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ScopedumpMonitorShare,
                         ::testing::Values("ramp", "bars75", "grid", "blocks", "card"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
