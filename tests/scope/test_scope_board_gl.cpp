// A panel on the simulated board itself (no scripted answers), in a real GL
// context: for each scope draw type the panel's framebuffer matches what
// the board's own composition of its planes (scopedump's) shows, and the
// textures the board filled have the sizes and formats the draw type needs;
// a change of graticule brightness reaches the grabbed panel once the board
// has settled, in one rebuild however many changes came meanwhile; the draw
// record's intensity brightens the trace on the screen.
#include "GLVideo.h"
#include "boardfixture.h"
#include "boardgateway.h"
#include "compose.h"
#include "panelrules.h"
#include "scopeimages.h"
#include "vidsignal.h"

#include <felmar_sim.h>
#include <mcblock.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <QOpenGLContext>
#include <QTest>

#include <GL/gl.h>
#include <GL/glext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kWidth = 356, kHeight = 425;
constexpr size_t kStructureRoom = 117544;

double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

double litShare(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 16;
    return double(lit) / (image.width() * image.height());
}

// Share of the pixels lit in either image that are lit in only one.
double litDifference(const QImage &a, const QImage &b)
{
    int either = 0, one = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool la = qGray(a.pixel(x, y)) > 16, lb = qGray(b.pixel(x, y)) > 16;
            either += la || lb;
            one += la != lb;
        }
    return either ? double(one) / either : 0;
}

// The simulator plays `name` (as its board-select list stores it) while
// this lives, the bars again after.
class PlayedInput {
public:
    explicit PlayedInput(const std::string &name) { store(name.c_str()); }
    ~PlayedInput() { store("bars75"); }
    PlayedInput(const PlayedInput &) = delete;
    PlayedInput &operator=(const PlayedInput &) = delete;

private:
    static void store(const char *name)
    {
        kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(name), nullptr, 1);
    }
};

struct TexInfo {
    int width, height, format;
};

class PanelOnTheBoard : public BoardChannelTest {
protected:
    PanelOnTheBoard() : BoardChannelTest(SimChannel{2000000, 0xFF, 0x700, false, &g_dChanInt}) {}
    void SetUp() override
    {
        BoardChannelTest::SetUp();
        // No active region set yet, as when the program starts.
        setActiveRegion(0, -1, 0, -1);
    }
    // Panel 0 shows `type`: its draw record, then frames until it has painted.
    // By default the graticule is off: the board's own composition of its
    // images shows none.
    std::unique_ptr<GLVideo> showPanel(int type, uint32_t flags = 0x800000 | DF_GRATICULE_OFF, int intensity = 50,
                                       QSize size = QSize(kWidth, kHeight))
    {
        auto panel = std::make_unique<GLVideo>(0, nullptr);
        panel->resize(size);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        MEDIACMD record = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_FULL);
        record.index = 0;
        record.value = type;
        record.value2 = int32_t(flags);
        record.value3 = intensity;
        record.extra1 = 500;
        record.extra3 = size.width() << 16 | size.height();
        avSetMode(&g_dChanInt, &record);
        panel->setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
        // The first paints take the draw type, then the answered picture size.
        for (int i = 0; i < 4; ++i) {
            felmarSimAdvanceFrames(1);
            felmarSimSettle();
            panel->onCheckDrawFlags();
            panel->grabFramebuffer();
        }
        return panel;
    }
    // What the board's composition of its planes shows for panel 0.
    QImage composed(int type)
    {
        std::vector<uint8_t> request(MEDIACMD_HEAD_BYTES + 2 * kStructureRoom, 0);
        MEDIACMD head =
            mediaCmdValue(MCMD_GET_VALUE, MCV_DRAW_TYPE, MCMD_MASK_VALUES | MCMD_VALID_EXTRA1 | MCMD_VALID_TEXT);
        head.size = uint32_t(request.size());
        head.value = 0;
        head.value2 = kWidth;
        head.value3 = kHeight;
        std::memcpy(request.data(), &head, MEDIACMD_HEAD_BYTES);
        avSetMode(&g_dChanInt, reinterpret_cast<MEDIACMD *>(request.data()));
        const std::vector<uint8_t> structure(request.begin() + MEDIACMD_HEAD_BYTES, request.end());
        std::vector<PanelPlane> planes;
        for (int p = 0;; ++p) {
            PanelPlane plane;
            const int64_t bytes = felmarSimPanelPlane(0, p, &plane.info, nullptr, 0);
            if (bytes < 0)
                break;
            plane.bytes.resize(size_t(bytes));
            felmarSimPanelPlane(0, p, &plane.info, plane.bytes.data(), plane.bytes.size());
            planes.push_back(std::move(plane));
        }
        return composePanel(type, 0, kWidth, kHeight, structure, planes);
    }
    // The graticule brightness of panel 0 in percent, as the panel's draw
    // record sends it.
    static void setBrightness(int percent)
    {
        MEDIACMD quality = mediaCmdValue(MCMD_SET_VALUE, MCV_PANEL_QUALITY, MCMD_MASK_VALUES | MCMD_VALID_INDEX);
        quality.aux = -1;
        quality.index = 0;
        quality.value = 100;
        quality.value2 = percent;
        quality.value3 = 0x10001000;
        avSetMode(&g_dChanInt, &quality);
    }
    static TexInfo textureInfo(GLVideo *panel, int i)
    {
        panel->makeCurrent();
        TexInfo t{};
        glBindTexture(GL_TEXTURE_2D, panel->texture(i));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &t.format);
        glBindTexture(GL_TEXTURE_2D, 0);
        panel->doneCurrent();
        return t;
    }
};

TEST_F(PanelOnTheBoard, EachScopeShowsTheBoardsImageInItsFilledTextures)
{
    // Vector: a 320 x 320 square (0.9 of the panel's width); the waveforms
    // take the panel's size, YCbCr with half-wide chroma planes.
    const struct {
        int type;
        int planes;
        TexInfo t0, t1;
    } cases[] = {
        {2, 1, {320, 320, GL_R16}, {}},
        {3, 3, {kWidth, kHeight, GL_R16}, {kWidth / 2, kHeight, GL_R16}},
        {4, 3, {kWidth, kHeight, GL_R16}, {kWidth, kHeight, GL_R16}},
        // The board sizes it to the trace width; bit 31 (graticule off) is
        // also the histogram's overlap, so its three bands share one.
        {6, 1, {kWidth - 48, kHeight - 20, GL_RGBA}, {}},
        {7, 1, {1024, 1024, GL_RGBA}, {}},
    };
    std::vector<QImage> shots;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "draw type " << c.type);
        auto panel = showPanel(c.type);
        const QImage shot = panel->grabFramebuffer();
        EXPECT_EQ(panel->drawType(), c.type);
        EXPECT_GE(psnr(shot, composed(c.type)), 25.0);
        EXPECT_GT(litShare(shot), 0.0);
        for (int i = 0; i < c.planes; ++i) {
            const TexInfo want = i == 0 ? c.t0 : c.t1, got = textureInfo(panel.get(), i);
            EXPECT_EQ(got.width, want.width) << "plane " << i;
            EXPECT_EQ(got.height, want.height) << "plane " << i;
            EXPECT_EQ(got.format, want.format) << "plane " << i;
        }
        for (const QImage &other : shots)
            EXPECT_GT(litDifference(shot, other), 0.5) << "looks like another draw type";
        shots.push_back(shot);
    }
}

using scopeimages::brightest;

// The draw record's intensity reaches the screen: at 84 % the trace is
// brighter than at 30 % where it is, and it is there at both. The input is
// a picture of smooth colour gradients (ffmpeg's), whose samples spread
// over many levels: the bars' would be at full brightness at both.
TEST_F(PanelOnTheBoard, IntensityBrightensTheTraceOnScreen)
{
    const std::string picture = std::string(std::getenv("TMPDIR")) + "/gradients.png";
    const std::string make = "ffmpeg -v error -y -f lavfi -i gradients=s=1920x1080:n=8:seed=7 -frames:v 1 " + picture;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string input = "file:" + picture;
    const PlayedInput played(input);
    for (int type : {DT_VECTOR, DT_WAVE, DT_WAVE_RGB}) {
        SCOPED_TRACE(testing::Message() << "draw type " << type);
        const QImage dim = showPanel(type, 0x800000 | DF_GRATICULE_OFF, 30)->grabFramebuffer();
        const QImage bright = showPanel(type, 0x800000 | DF_GRATICULE_OFF, 84)->grabFramebuffer();
        ASSERT_EQ(dim.size(), bright.size());
        // Where the dim trace is lit below full scale, the bright one has
        // room to show more.
        long litDim = 0, litBright = 0, sumDim = 0, sumBright = 0, darker = 0;
        for (int y = 0; y < dim.height(); ++y)
            for (int x = 0; x < dim.width(); ++x) {
                const int a = brightest(dim.pixel(x, y)), b = brightest(bright.pixel(x, y));
                litDim += a > 16;
                litBright += b > 16;
                darker += b + 2 < a;
                if (a <= 16 || a >= 200)
                    continue;
                sumDim += a;
                sumBright += b;
            }
        std::printf("draw type %d: %ld pixels lit at 30 %%, %ld at 84 %%; brightness below full scale %ld at 30 %%, "
                    "%ld there at 84 %%\n",
                    type, litDim, litBright, sumDim, sumBright);
        EXPECT_GE(litDim, 200) << "no trace at 30 %";
        EXPECT_GE(litBright, litDim);
        EXPECT_GE(double(sumBright), 1.5 * double(sumDim)) << "the trace is not brighter at 84 %";
        EXPECT_LE(darker, litBright / 100) << "trace pixels darker at 84 %";
    }
}

// Line Select as the meter panel sends it: the board's active region one
// line high, and the same lines as the panels' region.
void selectLine(int row)
{
    MEDIACMD region = mediaCmdValue(MCMD_SET_VALUE, MCV_ACTIVE_REGION, MCMD_MASK_VALUES | MCMD_VALID_INDEX);
    region.extra2 = 0;
    region.extra3 = 1920;
    region.value2 = row;
    region.value3 = row + 1;
    avSetMode(&g_dChanInt, &region);
    setActiveRegion(0, 1920, row, row + 1);
}

// The reference's bright samples (at least half scale) that the shot shows.
std::pair<int, int> brightShown(const QImage &shot, const QImage &reference)
{
    return scopeimages::brightShown(shot, reference, reference.rect(), 128);
}

// With one line selected (lines 540 and 701 of the 1080-line signal, rows
// 498 and 659 of the picture) the vectorscope and the waveforms show that
// line's trace, as the board drew it, on every input: the still patterns,
// the moving one and a file made by ffmpeg.
TEST_F(PanelOnTheBoard, ASelectedLineShowsItsTraceOnEveryInput)
{
    // The clip's first frame held: the file is decoded on a thread of its
    // own, and the reference is read after the photograph.
    const std::string clip = std::string(std::getenv("TMPDIR")) + "/testsrc2.mp4";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=s=1920x1080:r=30 -vf loop=loop=-1:size=1 "
                             "-frames:v 30 -pix_fmt yuv420p " + clip;
    ASSERT_EQ(std::system(make.c_str()), 0);
    for (const std::string &input : {std::string("bars75"), std::string("ramp"), std::string("moving"), "file:" + clip}) {
        const PlayedInput played(input);
        for (int row : {498, 659}) {
            selectLine(row);
            for (int type : {DT_VECTOR, DT_WAVE, DT_WAVE_RGB}) {
                SCOPED_TRACE(testing::Message() << input << ", row " << row << ", draw type " << type);
                const QImage shot = showPanel(type)->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
                const QImage reference = composed(type).convertToFormat(QImage::Format_RGB32);
                const auto [bright, shown] = brightShown(shot, reference);
                EXPECT_GE(bright, 9) << "the board drew no trace of the line";
                EXPECT_GE(shown, bright * 95 / 100) << "the line's trace is missing on the screen";
                EXPECT_GE(psnr(shot, reference), 25.0);
            }
        }
    }
}

// A picture panel outlines the selected line inside its own picture: across
// the picture's width, on the line's row, nowhere in the bars beside or
// above it (a panel wider than the picture and one taller).
TEST_F(PanelOnTheBoard, ASelectedLineIsMarkedInsideThePicture)
{
    // A grey picture, lit to its edges (the bars end in a black one).
    const std::string clip = std::string(std::getenv("TMPDIR")) + "/grey.mp4";
    const std::string make = "ffmpeg -v error -y -f lavfi -i color=c=gray:s=1920x1080:r=30 -frames:v 30 "
                             "-pix_fmt yuv420p " + clip;
    ASSERT_EQ(std::system(make.c_str()), 0);
    const PlayedInput played("file:" + clip);
    constexpr int kRow = 100;
    selectLine(kRow);
    for (const QSize size : {QSize(700, 200), QSize(356, 425)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage shot = showPanel(DT_PICTURE_VIEW, 0x800000 | DF_GRATICULE_OFF, 50, size)
                                ->grabFramebuffer()
                                .convertToFormat(QImage::Format_RGB32);
        const auto marker = [](QRgb p) { return qRed(p) == 250 && qGreen(p) == 200 && qBlue(p) == 0; };
        // The picture is where the grey is lit.
        QRect picture;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) > 16 && !marker(shot.pixel(x, y)))
                    picture |= QRect(x, y, 1, 1);
        ASSERT_FALSE(picture.isEmpty()) << "no picture";
        const int row = picture.top() + kRow * picture.height() / 1080;
        int outside = 0, offRow = 0;
        std::vector<bool> columns(size_t(shot.width()), false);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (marker(shot.pixel(x, y))) {
                    outside += !picture.contains(x, y);
                    offRow += std::abs(y - row) > 2;
                    columns[size_t(x)] = true;
                }
        EXPECT_EQ(outside, 0) << "marked outside the picture " << picture.width() << " x " << picture.height();
        EXPECT_EQ(offRow, 0) << "marked away from row " << row;
        EXPECT_GE(std::count(columns.begin(), columns.end(), true), picture.width() * 9 / 10)
            << "the line is not marked across the picture";
    }
}

// Share of the graticule's pixels that the grab shows as the graticule's
// white over black would look: its alpha as grey.
double graticuleShown(const QImage &shot, const QImage &graticule)
{
    int inked = 0, shown = 0;
    for (int y = 0; y < graticule.height(); ++y)
        for (int x = 0; x < graticule.width(); ++x) {
            const int alpha = qAlpha(graticule.pixel(x, y));
            if (alpha == 0)
                continue;
            ++inked;
            shown += std::abs(qGray(shot.pixel(x, y)) - alpha) <= 3;
        }
    return inked ? double(shown) / inked : 0;
}

TEST_F(PanelOnTheBoard, BrightnessChangesRebuildTheGraticuleOnceTheBoardHasSettled)
{
    uint32_t now = 2000000;
    setBrightness(90);
    auto panel = showPanel(DT_VECTOR, 0x800000);
    pontelSimSetTime(now += 1000);
    panel->grabFramebuffer();
    ASSERT_TRUE(panel->hasGraticulePixmap());
    ASSERT_FALSE(panel->graticuleSettling());

    // Two changes before the settle time is over: the poll of each paint
    // takes them in, the graticule stays as it was meanwhile.
    const qint64 before = panel->graticulePixmap().cacheKey();
    setBrightness(20);
    panel->grabFramebuffer();
    pontelSimSetTime(now += 100);
    setBrightness(60);
    panel->grabFramebuffer();
    EXPECT_TRUE(panel->graticuleSettling());
    pontelSimSetTime(now += 49);
    panel->grabFramebuffer();
    EXPECT_EQ(panel->graticulePixmap().cacheKey(), before);

    // 150 ms after the first change: the next grab shows the last level,
    // from one rebuild, as a panel that had it from the start.
    pontelSimSetTime(now += 1);
    const QImage shot = panel->grabFramebuffer();
    const QImage graticule = panel->graticulePixmap().toImage();
    const qint64 rebuilt = panel->graticulePixmap().cacheKey();
    EXPECT_NE(rebuilt, before);
    EXPECT_FALSE(panel->graticuleSettling());
    pontelSimSetTime(now += 1000);
    panel->grabFramebuffer();
    EXPECT_EQ(panel->graticulePixmap().cacheKey(), rebuilt);
    EXPECT_GT(graticuleShown(shot, graticule), 0.9);

    auto fresh = showPanel(DT_VECTOR, 0x800000);
    pontelSimSetTime(now += 1000);
    fresh->grabFramebuffer();
    EXPECT_TRUE(fresh->graticulePixmap().toImage() == graticule) << "not the graticule of 60 %";
}

} // namespace
