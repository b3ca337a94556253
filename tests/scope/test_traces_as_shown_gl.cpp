// What a scope panel shows of its trace, photographed by tools/panelshot
// from the panel's own framebuffer (the graticule over it, as on the
// screen): a small area and a stray sample on every density display, and
// PQ-coded light on the waveform's PQ scale.
#include "testfiles.h"
#include "v210still.h"

#include <drawflags.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kPanelShot = VIREMO_BINARY_DIR "/bin/panelshot";
const QString kScopeDump = VIREMO_BINARY_DIR "/bin/scopedump";
constexpr int kW = 1920, kH = 1080;
constexpr int kWaitMs = 180000;

// The panel sizes of one and of six panels in a 1920 x 1080 window.
const QSize kPanelSizes[] = {{1711, 1080}, {570, 540}};

// Panel photographs taken side by side, each of its own file.
struct Shot {
    QStringList args;
    QString png;
};
std::vector<QImage> photograph(const std::vector<Shot> &shots)
{
    std::vector<std::unique_ptr<QProcess>> tools;
    for (const Shot &s : shots) {
        tools.push_back(std::make_unique<QProcess>());
        tools.back()->start(kPanelShot, QStringList{"panel"} + s.args + QStringList{s.png});
    }
    std::vector<QImage> images;
    for (size_t i = 0; i < shots.size(); ++i) {
        QProcess &tool = *tools[i];
        EXPECT_TRUE(tool.waitForFinished(kWaitMs));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        images.push_back(QImage(shots[i].png).convertToFormat(QImage::Format_RGB32));
        EXPECT_FALSE(images.back().isNull()) << shots[i].png.toStdString();
    }
    return images;
}

QStringList panelArgs(QSize size, int type, uint32_t flags, const QString &still)
{
    return {"--size", QString("%1x%2").arg(size.width()).arg(size.height()), "--type", QString::number(type),
            "--flags", QString("0x%1").arg(flags, 0, 16), "--still", still};
}

// The largest channel difference of two pixels.
int contrast(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// What a picture shows beyond a reference picture of the same panel: the
// pixels that differ, the brightest of those it lights up (a pixel's
// brightest channel, 0..255), and their mean contrast with what the
// reference shows there.
struct Added {
    int pixels = 0, brightest = 0;
    double meanContrast = 0;
};
Added addedTo(const QImage &reference, const QImage &picture)
{
    Added a;
    if (reference.size() != picture.size())
        return a;
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb was = reference.pixel(x, y), now = picture.pixel(x, y);
            if (was == now)
                continue;
            ++a.pixels;
            const int brighter = std::max({qRed(now), qGreen(now), qBlue(now)});
            if (brighter > std::max({qRed(was), qGreen(was), qBlue(was)}))
                a.brightest = std::max(a.brightest, brighter);
            sum += contrast(was, now);
        }
    a.meanContrast = a.pixels ? sum / a.pixels : 0;
    return a;
}

// 10-bit BT.709 codes of a 100 % magenta and of mid grey.
constexpr uint16_t kGreyY = 502, kMagentaY = 314, kMagentaCb = 857, kMagentaCr = 919;

// A grey still with magenta where `magenta(row, pair)` says: a pair's two
// luma samples and its chroma sample.
QString greyStill(const std::string &name, const std::function<bool(int, int)> &magenta)
{
    const QString path = QString::fromStdString(tempPath(name));
    EXPECT_TRUE(v210::write(path, kW, kH, [&](int row, int k) -> uint16_t {
        const bool m = magenta(row, k / 4);
        switch (k % 4) {
        case 0: return m ? kMagentaCb : 512;
        case 2: return m ? kMagentaCr : 512;
        default: return m ? kMagentaY : kGreyY;
        }
    }));
    return path;
}

struct Display {
    const char *name;
    int type;
    uint32_t flags;
};
void PrintTo(const Display &d, std::ostream *os) { *os << d.name; }

// The chromaticity as `setscope` chooses it: the diagram's colours behind
// the trace (Black off), the BT.709 triangle.
constexpr uint32_t kDiagramFlags = DF_CHROMA_NOT_BLACK | DF_TRI_709;

const Display kDensityDisplays[] = {
    {"vector", DT_VECTOR, 0},
    {"YCbCr vector", DT_YCBCR_VECTOR, 0},
    {"luma Q vector", DT_LUMA_Q_VECTOR, 0},
    {"colour cube", DT_COLOR_CUBE, 0},
    {"chromaticity", DT_CHROMATICITY, kDiagramFlags},
    {"chromaticity on black", DT_CHROMATICITY, 0},
    {"luma waveform", DT_WAVE, DF_ONLY_LUMA},
};

class DensityAsShown : public testing::TestWithParam<Display> {};

// An 8 x 8 magenta block on grey (32 chroma pairs of two million samples)
// reads clearly at the default intensity, and brighter than one stray
// magenta pair, which still shows, at one panel and at six. The graticule
// is off: its lines and target boxes lie where the magenta lands.
TEST_P(DensityAsShown, ABlockReadsClearlyAndAStraySampleFaintly)
{
    Display d = GetParam();
    d.flags |= DF_GRATICULE_OFF;
    const QString grey = greyStill("grey.v210", [](int, int) { return false; });
    const QString block = greyStill("block.v210", [](int row, int pair) {
        return row >= 500 && row < 508 && pair >= 500 && pair < 504;
    });
    const QString stray = greyStill("stray.v210", [](int row, int pair) { return row == 300 && pair == 700; });
    for (const QSize size : kPanelSizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QString base = QString::fromStdString(tempPath(d.name)) + QString::number(size.width());
        const std::vector<QImage> shots = photograph({{panelArgs(size, d.type, d.flags, grey), base + "-grey.png"},
                                                      {panelArgs(size, d.type, d.flags, block), base + "-block.png"},
                                                      {panelArgs(size, d.type, d.flags, stray), base + "-stray.png"}});
        ASSERT_EQ(shots.size(), 3u);
        const Added b = addedTo(shots[0], shots[1]), s = addedTo(shots[0], shots[2]);
        ASSERT_GT(b.pixels, 0) << "the block shows nowhere";
        ASSERT_GT(s.pixels, 0) << "the stray sample shows nowhere";
        EXPECT_GE(b.brightest, 128) << "the block's dot";
        EXPECT_GE(b.brightest, 2 * s.brightest) << "the block beside a stray sample";
        // Visible: lit on its own, or (on the diagram's colours, brighter
        // than a faint sample) a spot that stands out from them.
        EXPECT_TRUE(s.brightest >= 16 || s.meanContrast >= 48)
            << "the stray sample stays visible: " << s.brightest << ", contrast " << s.meanContrast;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, DensityAsShown, testing::ValuesIn(kDensityDisplays),
                         [](const testing::TestParamInfo<Display> &info) { return testNameOf(info.param.name); });

// On the diagram's colours a point stands out from the fill under it as a
// spot of the light display's size, as clearly as on the light display.
TEST(DensityAsShown, AChromaticityPointStandsOutFromTheDiagramsColours)
{
    const QString grey = greyStill("grey.v210", [](int, int) { return false; });
    const QString stray = greyStill("stray.v210", [](int row, int pair) { return row == 300 && pair == 700; });
    for (const QSize size : kPanelSizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QString base = QString::fromStdString(tempPath("diagram")) + QString::number(size.width());
        const uint32_t light = kDiagramFlags | DF_CHROMA_INVERT;
        const std::vector<QImage> shots =
            photograph({{panelArgs(size, DT_CHROMATICITY, kDiagramFlags, grey), base + "-grey.png"},
                        {panelArgs(size, DT_CHROMATICITY, kDiagramFlags, stray), base + "-stray.png"},
                        {panelArgs(size, DT_CHROMATICITY, light, grey), base + "-lightgrey.png"},
                        {panelArgs(size, DT_CHROMATICITY, light, stray), base + "-lightstray.png"}});
        ASSERT_EQ(shots.size(), 4u);
        const Added dark = addedTo(shots[0], shots[1]), lit = addedTo(shots[2], shots[3]);
        ASSERT_GT(lit.pixels, 0) << "the light display shows the point";
        EXPECT_GE(dark.pixels, lit.pixels) << "the spot is as large as the light display's";
        EXPECT_GE(dark.meanContrast, 48) << "the spot stands out from the fill";
    }
}

// SMPTE ST 2084: the signal (0..1) of `nits` cd/m2.
double pqSignal(double nits)
{
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                 c3 = 2392.0 / 4096 * 32;
    const double y = std::pow(nits / 10000, m1);
    return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

// The mark's height of a label of the board's scale: its box's middle.
double markOf(const QJsonArray &labels, const QString &text)
{
    for (const QJsonValue &v : labels) {
        const QJsonObject o = v.toObject();
        if (o["text"].toString() == text) {
            const QJsonArray box = o["box"].toArray();
            return (box[1].toDouble() + box[3].toDouble()) / 2;
        }
    }
    ADD_FAILURE() << "no mark " << text.toStdString();
    return -1;
}

// The rows of a column where the trace shows: the waveform's green, not
// the graticule's grey.
std::vector<int> traceRows(const QImage &image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb c = image.pixel(x, y);
        if (qGreen(c) >= 96 && qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40)
            rows.push_back(y);
    }
    return rows;
}

// PQ-coded patches of 100 and 1000 cd/m2 (the left and the right half)
// lie on the PQ scale's 100 and 1000 marks, with the scale topped at 1000
// and at 10000 cd/m2.
TEST(PqScaleAsShown, PatchesLandOnTheirMarksAtEveryTop)
{
    const int code100 = int(std::lround(64 + 876 * pqSignal(100))),
              code1000 = int(std::lround(64 + 876 * pqSignal(1000)));
    const QString still = QString::fromStdString(tempPath("pq.v210"));
    ASSERT_TRUE(v210::write(still, kW, kH, [&](int, int k) -> uint16_t {
        return k % 2 ? uint16_t(k / 2 < kW / 2 ? code100 : code1000) : 512;
    }));
    const QSize size(855, 540);
    for (const uint32_t top : {0x300u, 0xA00u}) {
        SCOPED_TRACE(testing::Message() << "Max HDR 0x" << std::hex << top);
        const uint32_t flags = DF_ST2084 | top | DF_ONLY_LUMA;
        const QString base = QString::fromStdString(tempPath("pq")) + QString::number(top);
        QProcess dump;
        dump.start(kScopeDump, {"--type", QString::number(DT_WAVE), "--flags", QString::number(flags), "--size",
                                QString("%1x%2").arg(size.width()).arg(size.height()), "--png", base + "-dump.png",
                                "--json", base + ".json"});
        ASSERT_TRUE(dump.waitForFinished(kWaitMs));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        QFile json(base + ".json");
        ASSERT_TRUE(json.open(QIODevice::ReadOnly));
        const QJsonArray labels = QJsonDocument::fromJson(json.readAll()).object()["labels"].toArray();
        const double mark100 = markOf(labels, "100"), mark1000 = markOf(labels, "1000");
        ASSERT_GT(mark1000, 0);
        ASSERT_GT(mark100, mark1000) << "100 below 1000";

        const std::vector<QImage> shots = photograph({{panelArgs(size, DT_WAVE, flags, still), base + ".png"}});
        ASSERT_EQ(shots.size(), 1u);
        // The trace's columns of the two halves, clear of the labels.
        for (const auto &[x, mark] : {std::pair{size.width() * 3 / 8, mark100}, std::pair{size.width() * 7 / 8, mark1000}}) {
            const std::vector<int> rows = traceRows(shots[0], x);
            ASSERT_FALSE(rows.empty()) << "no trace at column " << x;
            const double middle = (rows.front() + rows.back()) / 2.0;
            EXPECT_LE(rows.back() - rows.front(), 6) << "one level";
            EXPECT_NEAR(middle, mark, 3.0) << "column " << x;
        }
    }
}

} // namespace
