// The graticule painters: the line walkers and label primitives, each
// class painted from a small structure and checked against the structure's
// own numbers and a golden image, the draw flags' edge cases, and board
// answers that are garbage (all 0xFF, short, random) for every class.
#include "graticulefixtures.h"

#include "drawprims.h"
#include "graticulepaint.h"
#include "overlayrules.h"
#include "panelrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

using namespace panel;

namespace {

const QSize kPanel(fixtures::kWidth, fixtures::kHeight);

QImage paint(int cls, int type, uint32_t flags, const std::vector<uint8_t> &bytes, uint32_t brightness = 100,
             int scale = 1, QSize size = kPanel)
{
    GraticuleJob job;
    job.graticuleClass = cls;
    job.drawType = type;
    job.flags = flags;
    job.brightness = brightness;
    job.size = size;
    job.bytes = bytes.data();
    job.byteCount = bytes.size();
    job.audioScaleType = scale;
    QPixmap pixmap;
    EXPECT_TRUE(paintGraticule(job, &pixmap));
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Ink at a line's row: antialiased 1-pixel lines on whole coordinates
// spread over the row and the one above.
int inkAt(const QImage &img, int x, int y)
{
    int best = 0;
    for (int yy = y - 1; yy <= y; ++yy)
        if (img.valid(x, yy))
            best = std::max(best, qAlpha(img.pixel(x, yy)));
    return best;
}

bool inked(const QImage &img, int x, int y)
{
    return inkAt(img, x, y) > 60;
}

// Compares with tests/data/graticule/<name>.png; VIREMO_UPDATE_GOLDEN=1
// writes the golden instead. Font rasterisation may move a few text
// pixels between machines, so a small share of differing pixels passes.
void expectGolden(const QImage &img, const char *name)
{
    const QString path = QString(VIREMO_SOURCE_DIR "/tests/data/graticule/%1.png").arg(name);
    if (qEnvironmentVariableIsSet("VIREMO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(img.save(path));
        return;
    }
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "no golden " << path.toStdString();
    golden = golden.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(golden.size(), img.size());
    int differing = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb a = img.pixel(x, y), b = golden.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (d > 48)
                ++differing;
        }
    EXPECT_LE(differing, img.width() * img.height() / 300) << name;
}

} // namespace

TEST(LineWalk, DrawsFromTheFirstSetPixelToOneShortOfTheEnd)
{
    const struct { int x1, y1, x2, y2; bool drawn; QLine line; } cases[] = {
        {10, 20, 100, 20, true, QLine(10, 20, 99, 20)},
        {5, 0, 5, 50, true, QLine(5, 1, 5, 49)},
        {0, 0, 10, 5, true, QLine(1, 1, 9, 4)},
        {100, 20, 10, 20, true, QLine(100, 20, 11, 20)},
        {0, 0, 10, -5, true, QLine(1, -1, 9, -5)},
        {7, 7, 7, 7, false, QLine()},
        {0, 0, 1, 0, true, QLine(0, 0, 0, 0)},
        // The far ends of int: no overflow, no walk of four billion steps.
        {-2147483647 - 1, 3, 2147483647, 3, true, QLine(-2147483647 - 1, 3, 2147483646, 3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        const WalkedLine w = walkLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(w.drawn, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(w.line, c.line);
        }
    }
}

TEST(Primitives, KeepThePenAndLeaveNoBrush)
{
    QImage img(100, 60, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    const QPen pen(QColor(1, 2, 3), 2.5);
    painter.setPen(pen);
    painter.setBrush(Qt::green);
    drawLabel(&painter, RECT{10, 10, 60, 30}, "x", Qt::white);
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
    painter.setBrush(Qt::green);
    drawLabel(&painter, tagRECTF{10, 10, 60, 30}, "x", Qt::white);
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
    LineIfZero(&painter, 1, 1, 50, 1);
    EXPECT_EQ(painter.pen(), pen);
    DashIfZero(&painter, 1, 50, 90, 50, 4, 4, 256);
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(fromRECT(RECT{10, 20, 30, 40}, 0, 0), QRect(QPoint(10, 20), QPoint(29, 39)));
    EXPECT_EQ(fromRECTF(tagRECTF{1.5, 2, 3.5, 6}, 0, 0), QRectF(1.5, 2, 2, 4));
}

TEST(Primitives, DashesInTheBrightnessGrey)
{
    QImage img(100, 20, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter painter(&img);
        DashIfZero(&painter, 0, 10, 100, 10, 4, 4, 252);
    }
    // Without antialiasing the dash covers whole pixels of row 10 or 9.
    int grey = -1;
    for (int x = 1; x < 99 && grey < 0; ++x)
        for (int y : {9, 10})
            if (qAlpha(img.pixel(x, y)) == 255)
                grey = qRed(img.pixel(x, y));
    EXPECT_EQ(grey, 252);
    EXPECT_EQ(graticuleBrightness(100).opacity, 0.99);
    EXPECT_EQ(graticuleBrightness(100).grey, 252u);
    EXPECT_EQ(graticuleBrightness(50).grey, 127u);
    EXPECT_DOUBLE_EQ(graticuleBrightness(50).opacity, 0.5);
}

TEST(Primitives, TextsStayInsideTheirField)
{
    const char field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(fieldText(field, sizeof field), "abcd");
    const char shorter[4] = {'a', 0, 'c', 'd'};
    EXPECT_EQ(fieldText(shorter, sizeof shorter), "a");
}

TEST(GraticuleFetch, AnswersAndClasses)
{
    EXPECT_TRUE(acceptsAnswer(GRAT_WAVEFORM, 25, 3));
    // The Luma Q Vector and the Colour Cube answer structures of their own,
    // painted as plots (not the waveform painted before them).
    EXPECT_TRUE(acceptsAnswer(GRAT_WAVEFORM, 25, 25));
    EXPECT_TRUE(acceptsAnswer(GRAT_WAVEFORM, 26, 26));
    EXPECT_EQ(classAfterAnswer(GRAT_WAVEFORM, 25), GRAT_PLOT);
    EXPECT_EQ(classAfterAnswer(GRAT_WAVEFORM, 26), GRAT_PLOT);
    EXPECT_TRUE(acceptsAnswer(GRAT_AUDIO_SCOPE, 128, 0x40000));
    EXPECT_FALSE(acceptsAnswer(GRAT_VECTOR, 2, 3));
    EXPECT_EQ(classAfterAnswer(GRAT_WAVEFORM, 23), GRAT_PLOT);
    EXPECT_EQ(classAfterAnswer(GRAT_WAVEFORM, 4), GRAT_WAVEFORM);
    EXPECT_EQ(graticuleClassFor(0x20000), GRAT_AUDIO_SCOPE);
    EXPECT_EQ(graticuleClassFor(129), GRAT_NONE);
    EXPECT_EQ(graticuleClassFor(133), GRAT_NONE);
    EXPECT_TRUE(fetchesNothing(GRAT_NONE));
    EXPECT_FALSE(fetchesNothing(GRAT_IP_TIMING));
}

TEST(Graticule, VectorFollowsItsStructureAndFlags)
{
    const auto bytes = fixtures::bytesOf(*fixtures::vector());
    const QImage plain = paint(GRAT_VECTOR, 2, 0, bytes);
    EXPECT_TRUE(inked(plain, 195, 85));            // angle marker
    EXPECT_TRUE(inked(plain, 130, 90));            // skin tone
    EXPECT_TRUE(inked(plain, 290, 31));            // luma stick A-B
    EXPECT_TRUE(inked(plain, 90, 115));            // 100 % target of Yl
    EXPECT_TRUE(inked(plain, 90, 118));            // 75 % target of Yl
    EXPECT_TRUE(inked(plain, 160 - 71, 120 - 70)); // the circle
    expectGolden(plain, "vector");

    const uint32_t off = DF_ANGLE_MARKER_OFF | DF_SKIN_TONE_OFF | DF_LUMA_STICK_OFF | DF_MARKS100_OFF;
    const QImage hidden = paint(GRAT_VECTOR, 2, off, bytes);
    EXPECT_FALSE(inked(hidden, 195, 85));
    EXPECT_FALSE(inked(hidden, 130, 90));
    EXPECT_FALSE(inked(hidden, 290, 31));
    EXPECT_FALSE(inked(hidden, 90, 115));
    EXPECT_TRUE(inked(hidden, 90, 118));
    expectGolden(hidden, "vector_hidden");

    const QImage colour = paint(GRAT_VECTOR, 2, DF_COLOR | DF_MARKS75_OFF, bytes);
    const QRgb yellow = colour.pixel(90, 114);
    EXPECT_GT(qRed(yellow), 150);
    EXPECT_GT(qGreen(yellow), 150);
    EXPECT_LT(qBlue(yellow), 60);
    EXPECT_FALSE(inked(colour, 90, 118));
    expectGolden(colour, "vector_colour");
}

TEST(Graticule, WaveformPassesTakeTheirLinesAndStep)
{
    const auto bytes = fixtures::bytesOf(*fixtures::waveform());
    const QImage ycc = paint(GRAT_WAVEFORM, 3, 0, bytes);
    // Pass 0 is luma: luma lines, not chroma; passes 1 and 2 the reverse.
    // (Column 290 lies right of the caption boxes.)
    for (int y : {10, 30, 50})
        EXPECT_TRUE(inked(ycc, 290, y)) << y;
    EXPECT_FALSE(inked(ycc, 290, 20));
    for (int o : {78, 156}) {
        EXPECT_TRUE(inked(ycc, 290, 20 + o)) << o;
        EXPECT_TRUE(inked(ycc, 290, 40 + o)) << o;
        EXPECT_FALSE(inked(ycc, 290, 10 + o)) << o;
        EXPECT_TRUE(inked(ycc, 290, 70 + o)) << o;  // common line
    }
    expectGolden(ycc, "wave_ycbcr");
    expectGolden(paint(GRAT_WAVEFORM, 4, 0, bytes), "wave_rgb");
    const QImage luma = paint(GRAT_WAVEFORM, 3, DF_ONLY_LUMA, bytes);
    EXPECT_TRUE(inked(luma, 290, 30));
    EXPECT_FALSE(inked(luma, 290, 98));
    expectGolden(luma, "wave_luma");
    expectGolden(paint(GRAT_WAVEFORM, 3, DF_PARADE, bytes), "wave_parade");
    expectGolden(paint(GRAT_WAVEFORM, 3, DF_OVERLAY, bytes), "wave_overlay");
    expectGolden(paint(GRAT_WAVEFORM, 3, 0, bytes, 50), "wave_half");
    expectGolden(paint(GRAT_PLOT, 22, 0, bytes), "plot");
}

TEST(Graticule, DashedLinesOnlyBelowTheirOwnCount)
{
    auto s = fixtures::waveform();
    s->dashLumaCount = 1;  // chroma count 3 is larger
    const QImage img = paint(GRAT_WAVEFORM, 3, DF_ONLY_LUMA, fixtures::bytesOf(*s));
    int dashed = 0;
    for (int x = 41; x < 300; ++x)
        dashed += inked(img, x, 60) ? 1 : 0;
    EXPECT_GT(dashed, 50);
    EXPECT_LT(dashed, 250);  // dashes, not a solid line
}

TEST(Graticule, BrightnessScalesTheInk)
{
    const auto bytes = fixtures::bytesOf(*fixtures::waveform());
    const int full = inkAt(paint(GRAT_WAVEFORM, 3, DF_ONLY_LUMA, bytes, 100), 200, 30);
    const int half = inkAt(paint(GRAT_WAVEFORM, 3, DF_ONLY_LUMA, bytes, 50), 200, 30);
    EXPECT_NEAR(double(half) / full, 0.5, 0.08);
    // The graticule switched off still gives a (transparent) pixmap.
    const QImage off = paint(GRAT_WAVEFORM, 3, DF_GRATICULE_OFF, bytes);
    EXPECT_EQ(inkAt(off, 200, 30), 0);
}

TEST(Graticule, HistogramPassesAndTicks)
{
    const auto bytes = fixtures::bytesOf(*fixtures::histogram());
    const QImage three = paint(GRAT_HISTOGRAM, 6, 0, bytes);
    for (int o : {0, 78, 156})
        EXPECT_TRUE(inked(three, 100, 30 + o)) << o;
    expectGolden(three, "histogram");
    const QImage one = paint(GRAT_HISTOGRAM, 6, DF_ONLY_LUMA, bytes);
    EXPECT_TRUE(inked(one, 100, 30));
    EXPECT_FALSE(inked(one, 100, 30 + 78));
    expectGolden(one, "histogram_luma");
    expectGolden(paint(GRAT_HISTOGRAM, 6, DF_RGB_HISTOGRAM, bytes), "histogram_rgb");
}

TEST(Graticule, OtherScopesAndMeters)
{
    const QImage cie = paint(GRAT_CHROMATICITY, 7, 0, fixtures::bytesOf(*fixtures::cie()));
    EXPECT_TRUE(inked(cie, 100, 100));
    EXPECT_TRUE(inked(cie, 190, 121));
    expectGolden(cie, "cie");
    const QImage audio = paint(GRAT_AUDIO_SCOPE, 128, 0, fixtures::bytesOf(*fixtures::audioScope()));
    EXPECT_TRUE(inked(audio, 160, 100));
    EXPECT_GT(qAlpha(audio.pixel(288, 230)), 200);  // the box of the label without text
    expectGolden(audio, "audioscope");
    const QImage gamut = paint(GRAT_BAR_GAMUT, 30, 0, fixtures::bytesOf(*fixtures::barGamut()));
    const QRgb red = gamut.pixel(100, 200);
    EXPECT_GT(qRed(red), 150);
    EXPECT_LT(qGreen(red), 60);
    expectGolden(gamut, "bargamut");
    const QImage meter = paint(GRAT_AUDIO_METERS, 19, 0, fixtures::bytesOf(*fixtures::audMeter()));
    for (int x : {20, 60, 100})
        EXPECT_TRUE(inked(meter, x, 150)) << x;
    const QRgb yellow = meter.pixel(200, 60);
    EXPECT_GT(qGreen(yellow), 150);
    EXPECT_LT(qBlue(yellow), 60);
    expectGolden(meter, "audmeter");
}

TEST(Graticule, ChromaticityLinesStandOutOnTheDiagram)
{
    // The diagram is black, or white when inverted: the grid drawn over it
    // must differ from it at a line's pixels, and the labels keep their
    // black boxes on either.
    const auto bytes = fixtures::bytesOf(*fixtures::cie());
    struct Case {
        uint32_t flags;
        QRgb behind;
    } const cases[] = {{0, qRgb(0, 0, 0)}, {DF_CHROMA_NOT_BLACK, qRgb(0, 0, 0)},
                       {DF_CHROMA_INVERT, qRgb(255, 255, 255)},
                       {DF_CHROMA_INVERT | DF_CHROMA_NOT_BLACK, qRgb(255, 255, 255)}};
    for (const Case &c : cases) {
        QImage shown(kPanel, QImage::Format_ARGB32);
        shown.fill(c.behind);
        QPainter(&shown).drawImage(0, 0, paint(GRAT_CHROMATICITY, 7, c.flags, bytes));
        for (const QPoint line : {QPoint(100, 100), QPoint(190, 121)}) {
            int contrast = 0;
            for (int y = line.y() - 1; y <= line.y(); ++y)
                contrast = std::max(contrast, std::abs(qGray(shown.pixel(line.x(), y)) - qGray(c.behind)));
            // An antialiased line on a whole coordinate: half its ink in
            // each of two rows.
            EXPECT_GT(contrast, 100) << "flags 0x" << std::hex << c.flags << std::dec << " at " << line.x() << ","
                                     << line.y();
        }
    }
}

TEST(Graticule, LoudnessNoticeUnlessLoudnessUnits)
{
    const auto bytes = fixtures::bytesOf(*fixtures::audMeter());
    const struct { int cls, scale; bool notice; } cases[] = {
        {GRAT_LOUDNESS_METERS, 0, true},    {GRAT_LOUDNESS_METERS, 1, true},
        {GRAT_LOUDNESS_METERS, 257, true},  {GRAT_LOUDNESS_METERS, 513, true},
        {GRAT_LOUDNESS_METERS, 256, false}, {GRAT_LOUDNESS_METERS, 512, false},
        {GRAT_AUDIO_METERS, 0, false},      {GRAT_SURROUND_METERS, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cls << " scale " << c.scale);
        const QImage img = paint(c.cls, 21, 0, bytes, 100, c.scale);
        EXPECT_EQ(qAlpha(img.pixel(5, kPanel.height() / 2)) > 150, c.notice);
    }
    expectGolden(paint(GRAT_LOUDNESS_METERS, 21, 0, bytes, 100, 1), "loudness_notice");
}

namespace {

// The box of the loudness notice's dark text on its grey box.
QRect noticeInk(const QImage &img)
{
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qAlpha(p) > 150 && qRed(p) < 100)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

} // namespace

// The notice's text measured in pixels: 12 points up to a 700-pixel panel,
// 16 points from 701 on, so its line of ink grows by 16/12.
TEST(Graticule, LoudnessNoticeTextGrowsPastSevenHundredPixels)
{
    const std::vector<uint8_t> empty(structureBytes(GRAT_LOUDNESS_METERS), 0);
    const auto inkBox = [&](int width) {
        return noticeInk(paint(GRAT_LOUDNESS_METERS, 21, 0, empty, 100, 1, QSize(width, kPanel.height())));
    };
    const QRect at699 = inkBox(699), at700 = inkBox(700), at701 = inkBox(701);
    ASSERT_FALSE(at699.isEmpty());
    EXPECT_EQ(at700.size(), at699.size());
    const double wide = double(at701.width()) / at699.width();
    EXPECT_NEAR(wide, 16.0 / 12.0, 0.08) << at699.width() << " -> " << at701.width();
    EXPECT_GT(at701.height(), at699.height());
    // Centred in the band of the panel's middle third.
    for (const auto &[ink, width] : {std::pair(at699, 699), std::pair(at701, 701)}) {
        EXPECT_NEAR(ink.center().x(), width / 2, 2);
        EXPECT_NEAR(ink.center().y(), kPanel.height() / 2, 3);
    }
}

// At every panel size the notice's text stays inside its band and clear
// of the panel's sides: wrapped, and smaller where the band is short.
TEST(Graticule, LoudnessNoticeFitsThePanelAtEverySize)
{
    const std::vector<uint8_t> empty(structureBytes(GRAT_LOUDNESS_METERS), 0);
    for (const QSize size : {QSize(160, 90), QSize(213, 120), QSize(320, 240), QSize(427, 240), QSize(640, 360),
                             QSize(699, 240), QSize(960, 540), QSize(1920, 1080), QSize(400, 60)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage img = paint(GRAT_LOUDNESS_METERS, 21, 0, empty, 100, 0, size);
        const QRect ink = noticeInk(img);
        ASSERT_FALSE(ink.isEmpty()) << "the notice's text";
        const int top = size.height() / 3, bottom = 2 * size.height() / 3;
        EXPECT_GE(ink.left(), 2) << "cut at the left";
        EXPECT_LE(ink.right(), size.width() - 3) << "cut at the right";
        EXPECT_GE(ink.top(), top) << "above the band";
        EXPECT_LT(ink.bottom(), bottom) << "below the band";
    }
}

TEST(Graticule, GarbageAnswersPaintWithoutHarm)
{
    const int classes[] = {GRAT_VECTOR, GRAT_WAVEFORM, GRAT_PLOT, GRAT_HISTOGRAM, GRAT_CHROMATICITY,
                           GRAT_AUDIO_SCOPE, GRAT_BAR_GAMUT, GRAT_AUDIO_METERS, GRAT_LOUDNESS_METERS};
    const uint32_t flagWords[] = {0, 0xFFFFFFFFu & ~DF_GRATICULE_OFF, DF_COLOR};
    std::mt19937 rng(7);
    for (int cls : classes) {
        const size_t size = structureBytes(GraticuleClass(cls));
        std::vector<std::vector<uint8_t>> inputs;
        inputs.emplace_back(size, 0xFF);
        inputs.emplace_back(size, 'A');  // texts without a NUL
        inputs.emplace_back(10, 0x7F);   // short
        std::vector<uint8_t> random(size);
        for (uint8_t &b : random)
            b = uint8_t(rng());
        inputs.push_back(random);
        // Huge counts and NaN coordinates.
        std::vector<uint8_t> nan(size);
        for (size_t i = 0; i + 8 <= size; i += 8) {
            const double v = (i / 8) % 3 == 0 ? std::nan("") : (i / 8) % 3 == 1 ? 1e300 : -4e9;
            std::memcpy(nan.data() + i, &v, 8);
        }
        inputs.push_back(nan);
        for (const auto &input : inputs)
            for (uint32_t flags : flagWords) {
                SCOPED_TRACE(testing::Message() << "class " << cls << " bytes " << input.size());
                paint(cls, cls == GRAT_PLOT ? 22 : 3, flags, input, 37);
            }
    }
}

// The board's own structures at the panel sizes of the usual layouts: every
// label drawn lies inside the panel and over no other, and the names a
// reader needs stay (each pass's caption, the meter's top and its
// alignment level).
TEST(Graticule, BoardLabelsLieInsideThePanelApartAndKeepTheirNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        int type;
        QSize size;
        QStringList needed;
    } cases[] = {
        {DT_WAVE, QSize(357, 425), {"y luma", "cb chroma", "cr chroma", "940", "512"}},
        {DT_WAVE, QSize(535, 425), {"y luma", "cb chroma", "cr chroma", "940", "512"}},
        {DT_WAVE, QSize(357, 283), {"y luma", "cb chroma", "cr chroma"}},
        // -18 and -20, 0 VU of the EBU and of the SMPTE scale, both stay.
        {DT_AUDIO_METERS, QSize(357, 425), {"0", "-6", "-12", "-18", "-20", "-30", "-60"}},
        {DT_AUDIO_METERS, QSize(357, 283), {"0", "-6", "-12", "-18", "-20", "-30", "-60"}},
        {DT_AUDIO_METERS, QSize(427, 240), {"0", "-6", "-12", "-18", "-20", "-30", "-60"}},
        {DT_AUDIO_METERS, QSize(960, 540), {"0", "-6", "-12", "-18", "-20", "-30", "-40", "-50", "-60"}},
        {DT_LOUDNESS_METERS, QSize(357, 425), {"LUFS -23", "EBU 9", "-14", "-23", "-41", "1", "8"}},
        {DT_LOUDNESS_METERS, QSize(427, 240), {"LUFS -23", "EBU 9", "-14", "-23", "-41", "1", "8"}},
        // The diagram's scales at six panels and at one: the last numbers
        // of both axes, at the panel's right and top edges.
        {DT_CHROMATICITY, QSize(570, 540), {"0.8", "0.9"}},
        {DT_CHROMATICITY, QSize(357, 425), {"0.8", "0.9"}},
        {DT_CHROMATICITY, QSize(1711, 1080), {"0.8", "0.9"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.size.width() << "x" << c.size.height());
        const QString structure = dir.filePath("structure");
        QProcess dump;
        dump.start(VIREMO_BINARY_DIR "/bin/scopedump",
                   {"--type", QString::number(c.type), "--size",
                    QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()), "--png",
                    dir.filePath("image.png"), "--structure", structure});
        ASSERT_TRUE(dump.waitForFinished(60000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        QFile file(structure);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        GraticuleJob job;
        job.graticuleClass = graticuleClassFor(c.type);
        job.drawType = c.type;
        job.size = c.size;
        job.bytes = bytes.constData();
        job.byteCount = size_t(bytes.size());
        const std::vector<LabelSpace::Label> labels = graticuleLabels(job);
        QStringList names;
        const QRectF panel(QPointF(0, 0), QSizeF(c.size));
        for (size_t i = 0; i < labels.size(); ++i) {
            names << labels[i].text;
            EXPECT_TRUE(panel.contains(labels[i].area)) << labels[i].text.toStdString();
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].area.intersects(labels[j].area))
                    << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
        }
        for (const QString &name : c.needed)
            EXPECT_TRUE(names.contains(name)) << name.toStdString() << " missing from " << names.join(' ').toStdString();
    }
}

// The loudness meters at the panel sizes of the usual layouts: the scale's
// name lies whole between the panel's top and the scale's top line, and
// the notice that asks for a loudness scale stands over the graticule (no
// line or label shows through its band).
TEST(Graticule, LoudnessTitleClearsTheScaleAndTheNoticeStandsOverTheGraticule)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSize sizes[] = {{1071, 850}, {535, 850}, {535, 425}, {357, 425}, {427, 240}};
    for (const QSize &size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QString structure = dir.filePath("structure");
        QProcess dump;
        dump.start(VIREMO_BINARY_DIR "/bin/scopedump",
                   {"--type", QString::number(DT_LOUDNESS_METERS), "--size",
                    QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "--png", dir.filePath("image.png"),
                    "--structure", structure});
        ASSERT_TRUE(dump.waitForFinished(60000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        QFile file(structure);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        GraticuleJob job;
        job.graticuleClass = GRAT_LOUDNESS_METERS;
        job.drawType = DT_LOUDNESS_METERS;
        job.brightness = 60;
        job.size = size;
        job.bytes = bytes.constData();
        job.byteCount = size_t(bytes.size());
        ASSERT_TRUE(showsLoudnessNotice(job.audioScaleType));
        QPixmap pixmap;
        ASSERT_TRUE(paintGraticule(job, &pixmap));
        const QImage g = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);

        // The scale's top line: the first row inked across most of the panel.
        int line = -1;
        for (int y = 0; y < g.height() && line < 0; ++y) {
            int ink = 0;
            for (int x = 0; x < g.width(); ++x)
                ink += inked(g, x, y);
            if (ink > g.width() / 2)
                line = y;
        }
        ASSERT_GT(line, 0);
        const std::vector<LabelSpace::Label> labels = graticuleLabels(job);
        const auto title = std::find_if(labels.begin(), labels.end(),
                                         [](const LabelSpace::Label &l) { return l.text == "LUFS -23"; });
        ASSERT_NE(title, labels.end());
        const int left = std::max(0, int(title->area.left())), right = std::min(g.width() - 1, int(title->area.right()));
        const auto rowInked = [&](int y) {
            for (int x = left; x <= right; ++x)
                if (inked(g, x, y))
                    return true;
            return false;
        };
        int top = -1;
        for (int y = 0; y < line && top < 0; ++y)
            if (rowInked(y))
                top = y;
        ASSERT_GE(top, 0) << "no title above the scale";
        EXPECT_GT(top, 0) << "the title's top is cut at the panel's edge";
        EXPECT_FALSE(rowInked(line - 1)) << "the title runs into the scale's top line at row " << line;
        for (int y = line + 3; y < line + 6; ++y)
            EXPECT_FALSE(rowInked(y)) << "the title reaches below the scale's top line, row " << y;

        // The band: its own grey, with the text in black, and nothing
        // lighter (but at its edges, where the labels of the marks beside
        // it are drawn whole).
        const int labelHalf = 8 * graticuleLabelScale(job);
        const QRect band = loudnessNoticeBand(size).toAlignedRect().adjusted(1, labelHalf, -1, -labelHalf);
        int grey = 0, lighter = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QRgb p = g.pixel(x, y);
                grey += qAlpha(p) >= 190 && std::abs(qRed(p) - 200) <= 2;
                lighter += qRed(p) > 202 || qGreen(p) > 202 || qBlue(p) > 202;
            }
        EXPECT_GT(grey, band.width() * band.height() / 2) << "no notice band";
        EXPECT_EQ(lighter, 0) << "the graticule shows through the notice";
    }
}

namespace {

// The panels the label tests draw at: those of 1, 2, 4 and 6 panels, and a
// wide one.
const QSize kLabelSizes[] = {{1071, 850}, {535, 850}, {535, 425}, {357, 425}, {960, 270}};

struct LabelledScope {
    int type;
    uint32_t flags;
    const char *what;
};

const LabelledScope kLabelledWaves[] = {
    {DT_WAVE, 0, "YCbCr waveform"},
    {DT_WAVE, DF_PARADE, "YCbCr parade"},
    {DT_WAVE_RGB, 0, "RGB waveform"},
    {DT_WAVE_RGB, DF_PARADE, "RGB parade"},
};

// What scopedump draws of `source` for a panel: the trace image and the
// structure's bytes.
struct Dumped {
    QImage trace;
    QByteArray structure;
};

Dumped dumpPanel(const QString &dir, const char *source, int type, uint32_t flags, QSize size)
{
    const QString base = QStringLiteral("%1/%2-%3").arg(dir, QFileInfo(QString::fromLatin1(source)).completeBaseName()).arg(type);
    QProcess dump;
    dump.start(VIREMO_BINARY_DIR "/bin/scopedump",
               {"--source", source, "--type", QString::number(type), "--flags", QString::number(flags), "--size",
                QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "--png", base + ".png", "--structure",
                base + ".bin"});
    Dumped d;
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0)
        return d;
    d.trace = QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    QFile file(base + ".bin");
    if (file.open(QIODevice::ReadOnly))
        d.structure = file.readAll();
    return d;
}

// The graticule job of a dumped panel's structure.
GraticuleJob jobOf(const LabelledScope &scope, QSize size, const QByteArray &structure, uint32_t brightness)
{
    GraticuleJob job;
    job.graticuleClass = graticuleClassFor(scope.type);
    job.drawType = scope.type;
    job.flags = scope.flags;
    job.brightness = brightness;
    job.size = size;
    job.bytes = structure.constData();
    job.byteCount = size_t(structure.size());
    return job;
}

// The brightest ink of the pixels in `area` (all of them when null), as
// grey over black.
int brightestInk(const QImage &img, const QRect &area, const std::vector<QRect> &skip = {})
{
    int most = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (!area.isNull() && !area.contains(x, y))
                continue;
            if (std::any_of(skip.begin(), skip.end(), [&](const QRect &r) { return r.contains(x, y); }))
                continue;
            most = std::max(most, inkAt(img, x, y));
        }
    return most;
}

} // namespace

// The captions and scale labels of the scopes the default view shows, at
// the panel sizes of its 1, 2, 4 and 6 panels (and a wide one): each lies
// inside the panel, is written in the graticule's colour at its brightness
// (white at the lines' strength), and covers no trace of the bars or the
// ramp (the black level, the bars' levels, the ramp's whole range); the
// chromaticity diagram's axis labels lie inside the panel.
TEST(Graticule, LabelsInTheGraticulesColourInsideThePanelOffTheTraces)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const LabelledScope histograms[] = {
        {DT_HISTOGRAM, 0, "YCbCr histogram"},
        {DT_HISTOGRAM, DF_RGB_HISTOGRAM, "RGB histogram"},
    };
    std::vector<LabelledScope> scopes(std::begin(kLabelledWaves), std::end(kLabelledWaves));
    scopes.insert(scopes.end(), std::begin(histograms), std::end(histograms));
    constexpr uint32_t kBrightness = 60;
    for (const QSize &size : kLabelSizes) {
        const QRectF panel(QPointF(0, 0), QSizeF(size));
        for (const auto &scope : scopes) {
            SCOPED_TRACE(testing::Message() << scope.what << " at " << size.width() << "x" << size.height());
            const Dumped bars = dumpPanel(dir.path(), "bars75", scope.type, scope.flags, size);
            const Dumped ramp = dumpPanel(dir.path(), "ramp", scope.type, scope.flags, size);
            ASSERT_FALSE(bars.trace.isNull() || ramp.trace.isNull() || bars.structure.isEmpty());
            const GraticuleJob job = jobOf(scope, size, bars.structure, kBrightness);
            QPixmap pixmap;
            ASSERT_TRUE(paintGraticule(job, &pixmap));
            const QImage graticule = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            const std::vector<LabelSpace::Label> labels = graticuleLabels(job);
            EXPECT_FALSE(labels.empty()) << "no labels";
            std::vector<QRect> boxes;
            for (const LabelSpace::Label &l : labels)
                boxes.push_back(l.area.toAlignedRect());
            const int lines = brightestInk(graticule, QRect(), boxes);
            for (size_t i = 0; i < labels.size(); ++i) {
                const std::string text = labels[i].text.toStdString();
                const QRect box = boxes[i] & QRect(QPoint(0, 0), size);
                EXPECT_TRUE(panel.contains(labels[i].area)) << text << " reaches out of the panel";
                int coloured = 0, traced = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x) {
                        const QRgb p = graticule.pixel(x, y);
                        coloured += qAlpha(p) >= 64 && (std::abs(qRed(p) - qGreen(p)) > 12 ||
                                                        std::abs(qGreen(p) - qBlue(p)) > 12);
                        for (const QImage *trace : {&bars.trace, &ramp.trace})
                            traced += qGray(trace->pixel(x, y)) > 48 ? 1 : 0;
                    }
                EXPECT_EQ(coloured, 0) << text << " is not in the graticule's colour";
                EXPECT_GE(brightestInk(graticule, box) * 10, lines * 8)
                    << text << " is darker than the graticule's lines (" << lines << ")";
                EXPECT_EQ(traced, 0) << text << " lies over a trace";
            }
        }
        SCOPED_TRACE(testing::Message() << "chromaticity at " << size.width() << "x" << size.height());
        const Dumped cie = dumpPanel(dir.path(), "bars75", DT_CHROMATICITY, 0, size);
        ASSERT_FALSE(cie.structure.isEmpty());
        KVVS_CIE s{};
        readStructure(s, cie.structure.constData(), size_t(cie.structure.size()));
        const size_t count = boundedCount(s.labelCount, capacityOf(s.boxA));
        ASSERT_GT(count, 0u);
        for (size_t i = 0; i < count; ++i)
            for (const auto &[text, box] : {std::make_pair(fieldText(s.textA[i]), s.boxA[i]),
                                           std::make_pair(fieldText(s.textB[i]), s.boxB[i])})
                if (!text.isEmpty()) {
                    EXPECT_TRUE(panel.contains(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom))))
                        << text.toStdString() << " reaches out of the panel";
                }
    }
}

// The waveforms' captions stand over the top of their bands (white: Y, R,
// G and B at 940, luma above it at 1015, Cb and Cr at their top, 960), at
// the panel sizes of 1, 2, 4 and 6 panels (and a wide one): where the
// panel draws the graticule over such a trace, the trace shows through
// every label (no colour of it is darker for the label).
TEST(Graticule, TracesAtTheTopOfEachBandShowThroughTheLabels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // White and luma above it in turn every four pixels, with Cb and Cr at
    // their top in every other chroma sample; made in 10 bits, where geq
    // takes the codes as they stand.
    const std::string top = dir.filePath("top.mkv").toStdString();
    const std::string make = "ffmpeg -v error -y -f lavfi -i color=black:s=1920x1080:d=0.04 -vf "
                             "\"format=yuv422p10le,geq=lum='if(mod(floor(X/4),2),1015,940)':"
                             "cb='if(mod(X,2),960,512)':cr='if(mod(X,2),960,512)'\" -c:v ffv1 -frames:v 1 " + top;
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    for (const QSize &size : kLabelSizes)
        for (const LabelledScope &scope : kLabelledWaves) {
            SCOPED_TRACE(testing::Message() << scope.what << " at " << size.width() << "x" << size.height());
            const Dumped d = dumpPanel(dir.path(), top.c_str(), scope.type, scope.flags, size);
            ASSERT_FALSE(d.trace.isNull() || d.structure.isEmpty());
            const GraticuleJob job = jobOf(scope, size, d.structure, 60);
            QPixmap pixmap;
            ASSERT_TRUE(paintGraticule(job, &pixmap));
            QImage shown = d.trace;
            {
                QPainter painter(&shown);
                painter.drawPixmap(0, 0, pixmap);
            }
            int under = 0;
            for (const LabelSpace::Label &label : graticuleLabels(job)) {
                const QRect box = label.area.toAlignedRect() & QRect(QPoint(0, 0), size);
                int hidden = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x) {
                        const QRgb trace = d.trace.pixel(x, y), over = shown.pixel(x, y);
                        if (qGray(trace) <= 48)
                            continue;
                        ++under;
                        hidden += qRed(over) + 8 < qRed(trace) || qGreen(over) + 8 < qGreen(trace) ||
                                  qBlue(over) + 8 < qBlue(trace);
                    }
                EXPECT_EQ(hidden, 0) << label.text.toStdString() << " hides a trace";
            }
            EXPECT_GT(under, 0) << "no trace under a label: nothing tested";
        }
}

namespace {

// The height of the tallest text among a graticule's labels as painted:
// the rows of a label's area that hold ink but are not a box's outline
// (which runs across the whole box).
int tallestLabelInk(const QImage &graticule, const std::vector<LabelSpace::Label> &labels)
{
    int tallest = 0;
    for (const LabelSpace::Label &label : labels) {
        const QRect area = label.area.toAlignedRect().adjusted(2, 0, -2, 0) & graticule.rect();
        int first = -1, last = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int ink = 0;
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qAlpha(graticule.pixel(x, y)) > 128 && qGray(graticule.pixel(x, y)) > 128;
            if (ink > 0 && ink * 10 < area.width() * 9) {
                first = first < 0 ? y : first;
                last = y;
            }
        }
        if (first >= 0)
            tallest = std::max(tallest, last - first + 1);
    }
    return tallest;
}

} // namespace

// The labels grow with the panel: a waveform's scale numbers and captions,
// a vectorscope's target names, a meter's scale, a plot's, an audio
// scope's and the bar gamut's labels are written at least twice as high on
// one panel of a full-HD window as on one of its six, each still inside the
// panel and over no other.
TEST(Graticule, LabelsGrowWithThePanelWholeAndApart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QSize six(357, 425), one(1071, 850);
    const LabelledScope scopes[] = {
        {DT_WAVE, 0, "YCbCr waveform"},   {DT_VECTOR, 0, "vectorscope"},     {DT_AUDIO_METERS, 0, "audio meters"},
        {DT_YC_PEAK, 0, "Y/C peak"},      {DT_LUMA_Q_VECTOR, 0, "Luma Q Vector"}, {DT_AUDIO_SPECTRUM, 0, "audio spectrum"},
        {DT_BAR_GAMUT, 0, "bar gamut"}};
    for (const LabelledScope &scope : scopes) {
        int tallest[2] = {0, 0};
        for (const QSize &size : {six, one}) {
            SCOPED_TRACE(testing::Message() << scope.what << " at " << size.width() << "x" << size.height());
            const Dumped d = dumpPanel(dir.path(), "bars75", scope.type, 0, size);
            ASSERT_FALSE(d.structure.isEmpty());
            const GraticuleJob job = jobOf(scope, size, d.structure, 100);
            QPixmap pixmap;
            ASSERT_TRUE(paintGraticule(job, &pixmap));
            const QImage graticule = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            const std::vector<LabelSpace::Label> labels = graticuleLabels(job);
            ASSERT_GE(labels.size(), 3u) << "too few labels";
            const QRectF panel(QPointF(0, 0), QSizeF(size));
            for (size_t i = 0; i < labels.size(); ++i) {
                EXPECT_TRUE(panel.contains(labels[i].area)) << labels[i].text.toStdString();
                for (size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(labels[i].area.intersects(labels[j].area))
                        << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
            }
            tallest[size == one] = tallestLabelInk(graticule, labels);
        }
        SCOPED_TRACE(scope.what);
        EXPECT_GE(tallest[0], 7) << "no label text on six panels";
        EXPECT_GE(tallest[1], 2 * tallest[0]) << "labels on one panel are " << tallest[1] << " pixels high, on six "
                                              << tallest[0];
    }
}
