// scopedump --region: the board's scopes look at the active region only.
// FFmpeg crops the same frame and draws its vectorscope: the board's
// vectorscope of the region lights the same points; the whole frame given
// as a region changes nothing; bad regions are refused with a message.
#include "scopeimages.h"
#include "testfiles.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

const std::string kTool = std::string(VIREMO_BINARY_DIR) + "/bin/scopedump";

QImage dump(const std::string &options, const std::string &name, int *status = nullptr, std::string *err = nullptr)
{
    const std::string png = tempPath(name + ".png"), errFile = tempPath(name + ".err");
    const int s = commandStatus(kTool + " --source bars75 " + options + " --png " + png + " 2> " + errFile);
    if (status)
        *status = s;
    if (err) {
        const std::vector<uint8_t> e = readFileBytes(errFile);
        err->assign(e.begin(), e.end());
    }
    return s == 0 ? QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32) : QImage();
}

} // namespace

TEST(ScopedumpRegion, TheVectorscopeOfARegionLightsFfmpegsPointsOfTheCroppedFrame)
{
    const std::string v210 = tempPath("bars75.v210");
    ASSERT_EQ(commandStatus(kTool + " --source bars75 --grab " + v210), 0);
    const int side = 1200;
    const QImage whole = dump("--type 2 --size 1200x1200", "whole");
    ASSERT_FALSE(whole.isNull());
    const size_t wholeSpots = scopeimages::litSpots(whole, 128, 6).size();
    EXPECT_EQ(wholeSpots, 7u) << "six colours and the centre";
    // The 75 % bars are 240 pixels wide: white, yellow, cyan, green,
    // magenta, red, blue, black.
    const struct {
        const char *region, *crop;
        size_t points;
    } cases[] = {
        {"240,960,0,1080", "720:1080:240:0", 3},      // yellow, cyan, green
        {"960,1680,300,700", "720:400:960:300", 3},   // magenta, red, blue
        {"0,240,540,541", "240:1:0:540", 1},          // one line of white: the centre
        {"1200,1680,0,1080", "480:1080:1200:0", 2},   // red and blue
    };
    // FFmpeg's vectorscope of each crop, all from one run over the frame.
    std::string outputs;
    for (size_t i = 0; i < std::size(cases); ++i)
        outputs += std::string(" -vf crop=") + cases[i].crop + ",vectorscope=mode=gray:intensity=1,format=gray "
                   "-frames:v 1 -f rawvideo " + tempPath("ffmpeg-vector" + std::to_string(i) + ".gray");
    ASSERT_EQ(commandStatus("ffmpeg -nostdin -v error -y -f v210 -video_size 1920x1080 -i " + v210 + outputs), 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.region);
        const std::vector<uint8_t> bytes = readFileBytes(tempPath("ffmpeg-vector" + std::to_string(i) + ".gray"));
        ASSERT_EQ(bytes.size(), 1024u * 1024u) << "ffmpeg drew no vectorscope";
        const QImage ffmpeg = QImage(bytes.data(), 1024, 1024, 1024, QImage::Format_Grayscale8)
                                  .convertToFormat(QImage::Format_RGB32);
        const std::vector<QPoint> marked = scopeimages::litSpots(ffmpeg, 1, 4);
        const QImage board = dump(std::string("--type 2 --size 1200x1200 --region ") + c.region, "region");
        ASSERT_FALSE(board.isNull());
        const std::vector<QPoint> lit = scopeimages::litSpots(board, 128, 6);
        EXPECT_EQ(marked.size(), c.points);
        EXPECT_EQ(lit.size(), marked.size());
        for (const QPoint &m : scopeimages::unlitPoints(marked, lit, side, 5))
            ADD_FAILURE() << "ffmpeg's point at Cb " << m.x() << ", Cr " << 1023 - m.y()
                          << " is dark on the board's vectorscope of the region";
    }
}

TEST(ScopedumpRegion, TheWholeFrameAsARegionChangesNothingAndBadRegionsAreRefused)
{
    for (const char *type : {"2", "3", "4", "6", "7"}) {
        SCOPED_TRACE(type);
        const std::string options = std::string("--type ") + type + " --size 640x360";
        const QImage plain = dump(options, "plain");
        ASSERT_FALSE(plain.isNull());
        EXPECT_EQ(dump(options + " --region 0,1920,0,1080", "whole"), plain);
        // A region the frame does not hold all of is cut at its edges.
        EXPECT_EQ(dump(options + " --region 0,8000,0,8000", "beyond"), plain);
        EXPECT_NE(dump(options + " --region 240,960,0,1080", "part"), plain);
    }
    for (const char *bad : {"960,240,0,1080", "0,1920,540,540", "0,1920,0", "0,1920,0,1080,5", "a,b,c,d",
                            "-1,1920,0,1080", "0,9000,0,1080", "0,1920,0,1080x"}) {
        SCOPED_TRACE(bad);
        int status = 0;
        std::string err;
        dump(std::string("--type 3 --region ") + bad, "bad", &status, &err);
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find("--region takes LEFT,RIGHT,TOP,BOTTOM"), std::string::npos) << err;
    }
}

// --zoom: the scope as a panel zoomed by the wheel shows it; the
// vectorscope's points move out from the panel's centre.
TEST(ScopedumpZoom, TheVectorscopesPointsMoveOutFromTheCentre)
{
    const QImage plain = dump("--type 2 --size 1200x1200", "plain");
    const QImage zoomed = dump("--type 2 --size 1200x1200 --zoom 1.5", "zoomed");
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(zoomed.isNull());
    const std::vector<QPoint> before = scopeimages::litSpots(plain, 128, 6);
    const std::vector<QPoint> after = scopeimages::litSpots(zoomed, 128, 6);
    ASSERT_EQ(before.size(), 7u);
    EXPECT_EQ(after.size(), before.size());
    const QPointF centre(600, 600);
    for (const QPoint &p : before) {
        const QPointF want = centre + (QPointF(p) - centre) * 1.5;
        const bool found = std::any_of(after.begin(), after.end(), [&](const QPoint &q) {
            return std::abs(q.x() - want.x()) <= 4 && std::abs(q.y() - want.y()) <= 4;
        });
        EXPECT_TRUE(found) << "the spot at " << p.x() << ", " << p.y() << " is not at " << want.x() << ", "
                           << want.y() << " zoomed";
    }
    for (const char *bad : {"0.4", "11", "x", "2x", "nan"}) {
        SCOPED_TRACE(bad);
        int status = 0;
        std::string err;
        dump(std::string("--type 2 --zoom ") + bad, "bad", &status, &err);
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find("--zoom takes a number from 0.5 to 10"), std::string::npos) << err;
    }
}
