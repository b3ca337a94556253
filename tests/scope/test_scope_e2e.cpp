// The real program on the simulated board under the X server that the test
// script starts: the stored layouts of 1, 2, 4 and 6 panels applied at
// start, each window photographed with ImageMagick (the PNGs are kept in the
// build folder's "e2e-shots" for a person to look at). Each panel is held
// against an outside rendering: the picture against ffmpeg's BT.709
// rendering of the simulator's frame, each scope against what the board's
// scopedump draws for its type, panel size and source. On the moving
// pattern Space freezes and thaws the picture; a change of board type in the
// set-up window reopens the channel with the panels back.
#include "e2e.h"
#include "settingsvmo.h"

#include <drawflags.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using e2e::run;

// A start on a loaded machine (several programs side by side) is slow.
const int kStartTimeoutMs = e2e::kCatchUpTimeoutMs;
// Between two photographs of a window that is settling.
const int kSettleMs = 500;
const int kPaintTimeoutMs = 60000;

// The program's main window: its largest visible window named after the
// program (the start-up splash covers the screen under no such name).
QString mainWindowOf(qint64 pid)
{
    QString best;
    const bool found = e2e::waitUntil(
        [&] {
            long bestArea = 0;
            for (const QString &id : e2e::visibleWindows(pid)) {
                if (!run("xdotool", {"getwindowname", id}).startsWith("Viremo"))
                    continue;
                const QSize size = e2e::windowSize(id);
                if (long(size.width()) * size.height() > bestArea) {
                    bestArea = long(size.width()) * size.height();
                    best = id;
                }
            }
            return bestArea >= 1000 * 700;
        },
        kStartTimeoutMs);
    // The start-up splash lies over the main window until it goes (its
    // time runs from a start that is slow on a loaded machine).
    if (found)
        e2e::waitUntil([&] { return e2e::visibleWindows(pid).size() == 1; }, e2e::kCatchUpTimeoutMs);
    return found ? best : QString();
}

// Scope types per quadrant (quad00, 10, 20, 01, 11, 21): picture, vector,
// waveform, RGB waveform, histogram, chromaticity.
const char *const kQuads[6] = {"quad00", "quad10", "quad20", "quad01", "quad11", "quad21"};
const int kScopeTypes[6] = {1, 2, 3, 4, 6, 7};
// The main window's side column and the gap before it (the scope view
// takes the rest of the window's width).
const int kSideColumn = 192 + 17;

// The board's draw type of panel i: the type of its quadrant (column and
// row in the layout's grid), the picture as 254.
int drawTypeOf(int i, int count)
{
    const int columns = count == 6 ? 3 : (count == 1 ? 1 : 2);
    const int quadrant = i / columns * 3 + i % columns;
    return kScopeTypes[quadrant] == 1 ? 254 : kScopeTypes[quadrant];
}

void storeLayout(int count)
{
    QSettingsVmo settings;
    settings.clear();
    settings.setValue("quadrants/count_quad", count);
    for (int i = 0; i < 6; ++i) {
        settings.setValue(QString("quadrants/%1/type").arg(kQuads[i]), kScopeTypes[i]);
        // The diagram on black, as the option panel stores it by default
        // (an absent key reads as "black off", which the board now honours).
        settings.setValue(QString("quadrants/%1/blackchromacity").arg(kQuads[i]), true);
    }
    settings.setValue("position", QRect(0, 0, 1280, 850));
    settings.sync();
}

// Panel i's widget rectangle in a scope view of `view` pixels: the panel
// container's layout of 1, 2, 4 or 6 panels (inclusive corners; side by
// side panels share a column).
QRect panelRect(int i, int count, QSize view)
{
    const int W1 = view.width() - 1, H1 = view.height() - 1;
    const int w2 = (W1 + 1) / 2, h2 = (H1 + 1) / 2, w3 = (W1 + 1) / 3;
    switch (count) {
    case 2:
        return i == 0 ? QRect(QPoint(0, 0), QPoint(w2, H1)) : QRect(QPoint(W1 - w2, 0), QPoint(W1, H1));
    case 4:
        return QRect(QPoint(i % 2 * w2, i / 2 * h2), QPoint((i % 2 + 1) * w2, (i / 2 + 1) * h2));
    case 6:
        return QRect(QPoint(i % 3 * w3, i / 3 * h2), QPoint((i % 3 + 1) * w3, (i / 3 + 1) * h2));
    default:
        return QRect(QPoint(0, 0), QPoint(W1, H1));
    }
}

bool isLit(QRgb p)
{
    return qGray(p) > 16;
}

int litPixels(const QImage &image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += isLit(image.pixel(x, y));
    return lit;
}

// Share of the pixels lit in either image that are lit in only one.
double litDifference(const QImage &a, const QImage &b)
{
    int either = 0, one = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const bool la = isLit(a.pixel(x, y)), lb = isLit(b.pixel(x, y));
            either += la || lb;
            one += la != lb;
        }
    return either ? double(one) / either : 0;
}

double psnr(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

// The simulator's own frame as ffmpeg renders it (BT.709, studio range).
QImage ffmpegBars(const QString &dir)
{
    const QString v210 = dir + "/bars75.v210", png = dir + "/bars75-ffmpeg.png";
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/scopedump"), {"--source", "bars75", "--grab", v210});
    run("ffmpeg", {"-v", "error", "-y", "-f", "v210", "-video_size", "1920x1080", "-i", v210, "-vf",
                   "scale=in_color_matrix=bt709:in_range=tv:out_range=pc,format=rgb24", "-frames:v", "1", png});
    return QImage(png);
}

struct Reference {
    QImage image;     // the trace with the graticule over it
    QImage trace;     // the trace alone
    QImage graticule; // the graticule alone
    QImage covered;   // where the graticule is drawn (and a pixel around)
};

// PSNR over the pixels the graticule leaves free: the trace as the board
// computed it against the panel.
double tracePsnr(const QImage &shot, const Reference &ref)
{
    double sum = 0;
    long n = 0;
    for (int y = 0; y < std::min(shot.height(), ref.trace.height()); ++y)
        for (int x = 0; x < std::min(shot.width(), ref.trace.width()); ++x) {
            if (qAlpha(ref.covered.pixel(x, y)))
                continue;
            const QRgb p = shot.pixel(x, y), q = ref.trace.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
            n += 3;
        }
    const double mse = n ? sum / double(n) : 0;
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

int brightest(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)});
}

// The bright samples of the trace (at least half scale) that the panel
// shows at 60 % of their value or more (within a pixel of their place),
// and how many there are.
std::pair<int, int> brightShown(const QImage &shot, const Reference &ref)
{
    int bright = 0, shown = 0;
    const int w = std::min(shot.width(), ref.trace.width()), h = std::min(shot.height(), ref.trace.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The graticule is drawn over the trace (the target boxes' marks
            // cross the vectorscope's dots).
            const int want = brightest(ref.trace.pixel(x, y));
            if (want < 128 || (ref.graticule.valid(x, y) && qAlpha(ref.graticule.pixel(x, y))))
                continue;
            ++bright;
            int got = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                        got = std::max(got, brightest(shot.pixel(x + dx, y + dy)));
            shown += got * 10 >= want * 6;
        }
    return {bright, shown};
}

// What the board shows for a draw type in a panel of that size, drawn by
// scopedump, with the graticule that panelshot paints from the board's
// structure over it (at the board's default graticule brightness).
Reference scopedumpReference(const QString &dir, int type, QSize size, uint32_t flags)
{
    const QString base = QString("%1/scopedump-%2-%3x%4").arg(dir).arg(type).arg(size.width()).arg(size.height());
    const QString sz = QString("%1x%2").arg(size.width()).arg(size.height());
    const QString word = QString::number(flags);
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/scopedump"),
        {"--source", "bars75", "--type", QString::number(type), "--flags", word, "--size", sz, "--png",
         base + ".png", "--structure", base + ".bin"});
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/panelshot"),
        {"graticule", "--type", QString::number(type), "--flags", word, "--brightness", "50", "--size", sz,
         "--structure", base + ".bin", base + "-graticule.png"});
    Reference ref;
    ref.trace = QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    ref.image = ref.trace;
    ref.covered = QImage(ref.trace.size(), QImage::Format_ARGB32);
    ref.covered.fill(Qt::transparent);
    const QImage graticule = QImage(base + "-graticule.png").convertToFormat(QImage::Format_ARGB32);
    ref.graticule = graticule;
    if (!graticule.isNull()) {
        QPainter(&ref.image).drawImage(0, 0, graticule);
        // Text and lines are antialiased on the GPU's blend and in the
        // pixmap alike, not always to the same pixel: a pixel around each
        // graticule pixel is left out of the trace comparison.
        for (int y = 0; y < graticule.height(); ++y)
            for (int x = 0; x < graticule.width(); ++x)
                if (qAlpha(graticule.pixel(x, y)))
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (ref.covered.valid(x + dx, y + dy))
                                ref.covered.setPixel(x + dx, y + dy, qRgba(255, 255, 255, 255));
    }
    return ref;
}

QString lastRecord(const QStringList &lines, int index);

// The draw-flag word panel `index` was last drawn with, as the board's
// journal has it (without the scope view's DF_SENT): the board honours the
// options, so the reference is drawn with the same word.
uint32_t panelWord(int index)
{
    const QString record = lastRecord(e2e::journal(), index);
    const int at = record.indexOf(" value2=");
    return at < 0 ? 0u : uint32_t(record.mid(at + 8).section(' ', 0, 0).toLongLong()) & ~uint32_t(DF_SENT);
}

// Each panel shows what it should: the picture's eight 75 % bars as ffmpeg
// renders the frame; a scope what scopedump draws for its type and size.
void checkPanels(const QImage &shot, int count, const QString &dir, const QImage &bars)
{
    const QSize view(shot.width() - kSideColumn, shot.height());
    std::vector<QImage> panels;
    for (int i = 0; i < count; ++i) {
        const int type = drawTypeOf(i, count);
        SCOPED_TRACE(testing::Message() << "panel " << i << " draw type " << type);
        const QRect r = panelRect(i, count, view);
        // The next panel covers the shared column; the view clips the last.
        const QRect seen = QRect(r.topLeft(), QSize(r.width() - 1, r.height() - 1)) & QRect(QPoint(0, 0), view);
        const QImage part = shot.copy(seen);
        EXPECT_GE(litPixels(part), 5) << "blank panel";
        for (size_t j = 0; j < panels.size(); ++j)
            EXPECT_GT(litDifference(part, panels[j]), 0.5) << "looks like panel " << j;
        panels.push_back(part);
        if (type == 254) {
            // The 16:9 picture fills the panel's width, centred vertically.
            const int y = r.top() + r.height() / 2;
            for (int k = 0; k < 8; ++k) {
                const QRgb got = shot.pixel(r.left() + (2 * k + 1) * r.width() / 16, y);
                const QRgb want = bars.pixel(k * 240 + 120, 540);
                EXPECT_NEAR(qRed(got), qRed(want), 24) << "bar " << k;
                EXPECT_NEAR(qGreen(got), qGreen(want), 24) << "bar " << k;
                EXPECT_NEAR(qBlue(got), qBlue(want), 24) << "bar " << k;
            }
            continue;
        }
        Reference ref = scopedumpReference(dir, type, r.size(), panelWord(i));
        const QRect inside(QPoint(0, 0), seen.size());
        ref.image = ref.image.copy(inside);
        ref.trace = ref.trace.copy(inside);
        ref.covered = ref.covered.copy(inside);
        ref.graticule = ref.graticule.copy(inside);
        const double db = psnr(part, ref.image), traceDb = tracePsnr(part, ref);
        const auto [bright, shown] = brightShown(part, ref);
        std::printf("%d panels: panel %d (draw type %d, %dx%d) PSNR %.1f dB against scopedump, trace %.1f dB, "
                    "%d of %d bright samples bright\n",
                    count, i, type, r.width(), r.height(), db, traceDb, shown, bright);
        // The waveforms' graticule has the most text (scale numbers and
        // captions), whose antialiased edges blend over the trace a little
        // differently on the screen: about 1 dB goes to that.
        const bool textHeavy = type == 3 || type == 4;
        EXPECT_GE(db, textHeavy ? 23.0 : 25.0);
        EXPECT_GE(traceDb, 35.0);
        // The board's bright samples are bright on the screen too: a panel
        // that lost its trace would pass the PSNR on a mostly black scope.
        if (type != 6 && type != 7) {
            EXPECT_GE(bright, 9) << "the reference has no bright trace";
        }
        EXPECT_GE(shown, bright * 95 / 100) << "bright trace samples missing on the screen";
        if (type == 2) {
            // The 75 % bars: six colour dots and the white and black bars
            // at the centre, each a 3 x 3 spot at full value, of which the
            // target boxes' marks leave at least three pixels.
            EXPECT_GE(bright, 7 * 3);
        }
    }
}

// Whether every visible panel has painted something.
bool allPainted(const QImage &shot, int count)
{
    const QSize view(shot.width() - kSideColumn, shot.height());
    for (int i = 0; i < count; ++i)
        if (litPixels(shot.copy(panelRect(i, count, view) & QRect(QPoint(0, 0), view))) < 5)
            return false;
    return true;
}

TEST(ScopeLayouts, StoredLayoutsShowTheirPanels)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    const QString shots = QStringLiteral(VIREMO_BINARY_DIR "/e2e-shots");
    QDir().mkpath(shots);
    const QImage bars = ffmpegBars(shots);
    ASSERT_FALSE(bars.isNull()) << "ffmpeg did not render the simulator's frame";
    for (int count : {1, 2, 4, 6}) {
        SCOPED_TRACE(testing::Message() << count << " panels");
        storeLayout(count);
        e2e::resetJournal(); // the panels' words, for the references
        QProcess viremo;
        viremo.setProcessChannelMode(QProcess::ForwardedChannels);
        viremo.start(QStringLiteral(VIREMO_BINARY_DIR "/bin/viremo"), QStringList());
        ASSERT_TRUE(viremo.waitForStarted());
        const QString window = mainWindowOf(viremo.processId());
        ASSERT_FALSE(window.isEmpty());
        const QString path = QString("%1/layout%2.png").arg(shots).arg(count);
        // Photograph the window until every panel has painted and two
        // photographs in a row agree (the still bars, the graticules rebuilt
        // after the layout's sizes): a busy machine may take a while.
        QImage image, previous;
        QElapsedTimer clock;
        clock.start();
        do {
            previous = image;
            QThread::msleep(kSettleMs);
            run("import", {"-window", window, path});
            image = QImage(path).convertToFormat(QImage::Format_RGB32);
        } while (!image.isNull() && (!allPainted(image, count) || image != previous) &&
                 clock.elapsed() < kPaintTimeoutMs);
        viremo.terminate();
        if (!viremo.waitForFinished(10000))
            viremo.kill();
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        EXPECT_GE(image.width(), 1000);
        checkPanels(image.convertToFormat(QImage::Format_RGB32), count, shots, bars);
    }
}

// Centres of the groups of lit pixels (a pixel within `reach` of a group's
// first pixel joins it).
std::vector<QPoint> litSpots(const QImage &image, int level, int reach)
{
    std::vector<QPoint> spots;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (brightest(image.pixel(x, y)) < level)
                continue;
            const bool near = std::any_of(spots.begin(), spots.end(), [&](const QPoint &p) {
                return std::abs(p.x() - x) <= reach && std::abs(p.y() - y) <= reach;
            });
            if (!near)
                spots.emplace_back(x, y);
        }
    return spots;
}

// FFmpeg's vectorscope of the board's own 75 % bars frame marks the points
// the board's vectorscope lights: six colours and the centre.
TEST(ScopeOutside, FfmpegVectorscopeMarksTheSamePoints)
{
    const QString dir = QDir::tempPath();
    const QString v210 = dir + "/bars75.v210", ours = dir + "/vector.png", theirs = dir + "/ffmpeg-vector.gray";
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/scopedump"), {"--source", "bars75", "--grab", v210});
    // 10-bit input: a 1024 x 1024 scope, Cb to the right and Cr up.
    run("ffmpeg", {"-v", "error", "-y", "-f", "v210", "-video_size", "1920x1080", "-i", v210, "-vf",
                   "vectorscope=mode=gray:intensity=1,format=gray", "-frames:v", "1", "-f", "rawvideo", theirs});
    QFile raw(theirs);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly)) << "ffmpeg drew no vectorscope";
    const QByteArray bytes = raw.readAll();
    ASSERT_EQ(bytes.size(), 1024 * 1024);
    QImage ffmpeg(reinterpret_cast<const uchar *>(bytes.constData()), 1024, 1024, 1024, QImage::Format_Grayscale8);
    const std::vector<QPoint> marked = litSpots(ffmpeg.convertToFormat(QImage::Format_RGB32), 1, 4);
    // The board's vectorscope in a square panel whose trace area (90 %,
    // 1080 pixels) shows the 1024-sample plane.
    const int side = 1200, area = 1080;
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/scopedump"),
        {"--source", "bars75", "--type", "2", "--size", QString("%1x%1").arg(side), "--png", ours});
    const QImage board = QImage(ours).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(board.isNull());
    const std::vector<QPoint> lit = litSpots(board, 128, 6);
    EXPECT_EQ(marked.size(), 7u);
    EXPECT_EQ(lit.size(), marked.size());
    for (const QPoint &m : marked) {
        const QPointF want((side - area) / 2.0 + (m.x() + 0.5) * area / 1024.0,
                           (side - area) / 2.0 + (m.y() + 0.5) * area / 1024.0);
        const bool found = std::any_of(lit.begin(), lit.end(), [&](const QPoint &p) {
            return std::abs(p.x() - want.x()) <= 5 && std::abs(p.y() - want.y()) <= 5;
        });
        EXPECT_TRUE(found) << "ffmpeg's point at Cb " << m.x() << ", Cr " << 1023 - m.y() << " (panel "
                           << want.x() << ", " << want.y() << ") is dark on the board's vectorscope";
    }
}

// The last draw record of panel `index`: its drawing, or a zero record once
// the layout hides it.
QString lastRecord(const QStringList &lines, int index)
{
    const QStringList records = lines.filter("set id=64007 ").filter(QString(" index=%1 ").arg(index));
    return records.isEmpty() ? QString() : records.last();
}

bool lastDrawType(const QStringList &lines, int index, int type)
{
    const QString record = lastRecord(lines, index);
    return record.startsWith("set id=64007 mask=0x12570 ") && record.contains(QString(" value=%1 ").arg(type));
}

bool panelOff(const QStringList &lines, int index)
{
    return lastRecord(lines, index).startsWith("set id=64007 mask=0x10570 ");
}

// The layout keys and the scope letters on the selected quadrant, checked in
// the board's journal and the settings file.
TEST(ScopeLayouts, KeyCommandsSwitchLayoutsAndScopes)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    storeLayout(6);
    e2e::resetJournal();
    e2e::Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = mainWindowOf(viremo.pid());
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(e2e::waitForJournal([](const QStringList &lines) { return lastDrawType(lines, 5, 7); }));

    e2e::key(window, "alt+1");
    EXPECT_TRUE(e2e::waitForJournal([](const QStringList &lines) {
        return panelOff(lines, 1) && panelOff(lines, 5);
    }));
    e2e::key(window, "alt+2");
    EXPECT_TRUE(e2e::waitForJournal([](const QStringList &lines) { return lastDrawType(lines, 1, 2); }));
    e2e::key(window, "alt+6");
    EXPECT_TRUE(e2e::waitForJournal([](const QStringList &lines) { return lastDrawType(lines, 5, 7); }));

    // "2" selects quadrant 10, panel 1 of the six; each letter gives it its scope.
    e2e::key(window, "2");
    const struct {
        const char *keys;
        int type;
        int drawType;
    } letters[] = {{"ctrl+p", 1, 254}, {"ctrl+w", 3, 3}, {"ctrl+r", 4, 4},
                   {"ctrl+h", 6, 6},   {"ctrl+g", 7, 7}, {"ctrl+v", 2, 2}};
    for (const auto &letter : letters) {
        SCOPED_TRACE(letter.keys);
        e2e::key(window, letter.keys);
        EXPECT_TRUE(e2e::waitForJournal([&](const QStringList &lines) {
            return lastDrawType(lines, 1, letter.drawType);
        }));
        EXPECT_EQ(QSettings(e2e::settingsPath(), QSettings::IniFormat).value("quadrants/quad10/type").toInt(),
                  letter.type);
    }
    e2e::photographUntil(window, "keys-6.png",
                         [](const QImage &shot) { return allPainted(shot.convertToFormat(QImage::Format_RGB32), 6); });
    // Alt+letters: monitor display modes (C clipping, N off).
    for (const auto &[keys, mode] : {std::pair<const char *, int>{"alt+c", 7}, {"alt+n", 0}}) {
        e2e::key(window, keys);
        EXPECT_TRUE(e2e::waitForJournal([mode = mode](const QStringList &lines) {
            const QStringList sent = lines.filter("set id=64018 ");
            return !sent.isEmpty() && sent.last().contains(QString(" value=%1 ").arg(mode));
        })) << keys;
    }
    e2e::key(window, "alt+4");
    EXPECT_TRUE(e2e::waitForJournal([](const QStringList &lines) {
        return panelOff(lines, 4) && panelOff(lines, 5) && lastDrawType(lines, 1, 2);
    }));
    EXPECT_TRUE(allPainted(e2e::photographUntil(window, "keys-4.png",
                                                [](const QImage &shot) {
                                                    return allPainted(shot.convertToFormat(QImage::Format_RGB32), 4);
                                                })
                               .convertToFormat(QImage::Format_RGB32),
                           4));
}

// The simulator plays its moving pattern.
void playMovingPattern()
{
    zivTestReset();
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>("moving"), nullptr, KVCFG_WRITE);
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    zivTestReset();
}

// The scope view's part of a photograph of the main window.
QImage scopeView(const QImage &shot)
{
    return shot.convertToFormat(QImage::Format_RGB32).copy(0, 0, shot.width() - kSideColumn, shot.height());
}

// Two photographs of the scope view half a second apart, taken until they
// agree (`equal`) or differ as asked: a frame already on its way may still
// show just after a freeze.
bool pictureSettles(const QString &window, bool equal, const QString &name)
{
    return e2e::waitUntil(
        [&] {
            const QImage first = scopeView(e2e::photograph(window, name + "-a.png"));
            QThread::msleep(500);
            const QImage second = scopeView(e2e::photograph(window, name + "-b.png"));
            return !first.isNull() && (first == second) == equal;
        },
        e2e::kCatchUpTimeoutMs);
}

int freezeRecords(const QStringList &lines, int value)
{
    return lines.filter("set id=300 mask=0x10140 ").filter(QString(" value=%1 ").arg(value)).size();
}

// Presses Space until the board received the freeze command with `value`:
// a key sent before the window holds the focus is lost.
bool spaceSends(const QString &window, int value)
{
    const int before = freezeRecords(e2e::journal(), value);
    for (int attempt = 0; attempt < 3; ++attempt) {
        e2e::key(window, "space");
        if (e2e::waitForJournal([&](const QStringList &lines) { return freezeRecords(lines, value) > before; }))
            return true;
    }
    return false;
}

TEST(ScopeLive, SpaceFreezesAndThawsTheMovingPicture)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    storeLayout(1);
    playMovingPattern();
    e2e::resetJournal();
    e2e::Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = mainWindowOf(viremo.pid());
    ASSERT_FALSE(window.isEmpty());
    e2e::photographUntil(window, "live-start.png",
                         [](const QImage &shot) { return allPainted(shot.convertToFormat(QImage::Format_RGB32), 1); });
    EXPECT_TRUE(pictureSettles(window, false, "live-moving")) << "the pattern does not move";

    // Space goes to the meter panel's Freeze: the picture stands still.
    ASSERT_TRUE(spaceSends(window, 3)) << "Space froze nothing";
    EXPECT_TRUE(pictureSettles(window, true, "live-frozen")) << "the picture still moves";
    // Space again: live.
    ASSERT_TRUE(spaceSends(window, 0)) << "Space did not thaw";
    EXPECT_TRUE(pictureSettles(window, false, "live-thawed")) << "the picture stays frozen";
    EXPECT_TRUE(viremo.closeBy(window));
}

// Whether each of the first `count` panels was drawn again (a record with
// its rectangle) after the journal's last open of board `board`.
bool panelsDrawnAfterOpen(const QStringList &lines, int board, int count)
{
    int open = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QString("open board=%1 ").arg(board)))
            open = i;
    if (open < 0)
        return false;
    const QStringList after = lines.mid(open + 1);
    for (int index = 0; index < count; ++index)
        if (!lastRecord(after, index).startsWith("set id=64007 mask=0x12570 "))
            return false;
    return true;
}

TEST(ScopeLive, PanelsComeBackAfterAnIpSetup)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    const int count = 2;
    storeLayout(count);
    e2e::resetJournal();
    e2e::Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = mainWindowOf(viremo.pid());
    ASSERT_FALSE(window.isEmpty());
    e2e::photographUntil(window, "reopen-before.png", [](const QImage &shot) {
        return allPainted(shot.convertToFormat(QImage::Format_RGB32), count);
    });

    // The control bar's "System Configuration" button, then the board type
    // list two entries down: the IP back end.
    const QPoint setupButton(1080 + 67 + 30, 618 + 30);
    QString setup;
    for (int attempt = 0; attempt < 5 && setup.isEmpty(); ++attempt) {
        e2e::click(window, setupButton);
        setup = e2e::findWindow(viremo.pid(), "Simulated Board", 5000);
    }
    ASSERT_FALSE(setup.isEmpty()) << "no set-up window";
    QThread::msleep(500);
    e2e::click(setup, QPoint(300, 8 + 12 * 36 + 12));
    QThread::msleep(300);
    run("xdotool", {"key", "--delay", "100", "Down", "Return"});
    const QString ip = e2e::findWindow(viremo.pid(), "IP Video (ST 2110)", e2e::kCatchUpTimeoutMs);
    ASSERT_FALSE(ip.isEmpty()) << "the set-up window did not reopen on the IP back end";
    e2e::click(ip, QPoint(480 - 80 + 36, 814 - 38 + 15));
    EXPECT_TRUE(e2e::waitUntil([&] { return e2e::findWindow(viremo.pid(), "IP Video", 0).isEmpty(); }));

    EXPECT_TRUE(e2e::waitForJournal([](const QStringList &lines) { return panelsDrawnAfterOpen(lines, 1, count); }));
    const QImage after = e2e::photographUntil(window, "reopen-after.png", [](const QImage &shot) {
        return allPainted(shot.convertToFormat(QImage::Format_RGB32), count);
    });
    EXPECT_TRUE(allPainted(after.convertToFormat(QImage::Format_RGB32), count)) << "blank panels after the re-open";
    EXPECT_TRUE(viremo.closeBy(window));
}

} // namespace
