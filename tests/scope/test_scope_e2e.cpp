// The real program on the simulated board under the X server that the test
// script starts: the stored layouts of 1, 2, 4 and 6 panels applied at
// start, each window photographed with ImageMagick (the PNGs are kept in the
// build folder's "e2e-shots" for a person to look at). Each panel is held
// against an outside rendering: the picture against ffmpeg's BT.709
// rendering of the simulator's frame, and every panel, the picture too,
// against what the board's scopedump draws for its type, panel size and
// source (30 dB over the whole panel, 35 dB on the trace); so again with an
// active region dragged out on the picture (scopedump draws the region the
// board was sent) and with every scope zoomed by the wheel (the reference
// scaled as the zoom maps it). On the moving pattern Space freezes and
// thaws the picture; a change of board type in the set-up window reopens
// the channel with the panels back. Each scope type of a table, in the
// default and the one-panel layout, is not blank and shows its labels.
#include "e2e.h"
#include "scopeimages.h"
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
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using e2e::run;
using scopeimages::brightest;
using scopeimages::litSpots;

// A start on a loaded machine (several programs side by side) is slow.
const int kStartTimeoutMs = e2e::kCatchUpTimeoutMs;
// Between two photographs of a window that is settling: a photograph
// itself takes a good part of that, and a still input paints nothing new.
const int kSettleMs = 150;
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
                if (!e2e::windowName(id).startsWith("Viremo"))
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

// Starts the program on an emptied board journal; its main window, or an
// empty name when it did not start or show one.
QString startOnAFreshJournal(std::optional<e2e::Program> &viremo)
{
    e2e::resetJournal();
    viremo.emplace();
    return viremo->started() ? mainWindowOf(viremo->pid()) : QString();
}

// Scope types per quadrant (quad00, 10, 20, 01, 11, 21): picture, vector,
// waveform, RGB waveform, histogram, chromaticity.
const char *const kQuads[6] = {"quad00", "quad10", "quad20", "quad01", "quad11", "quad21"};
const int kScopeTypes[6] = {DT_PICTURE, DT_VECTOR, DT_WAVE, DT_WAVE_RGB, DT_HISTOGRAM, DT_CHROMATICITY};
// The main window's side column and the gap before it (the scope view
// takes the rest of the window's width).
const int kSideColumn = 192 + 17;
// The control bar's Area Select toggle in the default 1280 x 850 window
// (the bar's compact form, its first small button).
const QPoint kAreaSelect(1080 + 15, 618 + 199 + 15);

// The board's draw type of panel i: the type of its quadrant (column and
// row in the layout's grid), the picture as the scope view draws it.
int drawTypeOf(int i, int count)
{
    const int columns = count == 6 ? 3 : (count == 1 ? 1 : 2);
    const int quadrant = i / columns * 3 + i % columns;
    return kScopeTypes[quadrant] == DT_PICTURE ? DT_PICTURE_VIEW : kScopeTypes[quadrant];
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

// PSNR over the pixels outside `skip`.
double psnr(const QImage &a, const QImage &b, const QRect &skip = QRect())
{
    double sum = 0;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (skip.contains(x, y))
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
            n += 3;
        }
    const double mse = n ? sum / double(n) : 0;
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

// What the panels look at besides the plain frame: the active region the
// board was sent (left, right, top, bottom; right and bottom one past) and
// the zoom of every scope panel.
struct Look {
    std::optional<std::array<int, 4>> region;
    double zoom = 1;
};

struct Reference {
    QImage image;     // the trace with the graticule over it
    QImage trace;     // the trace alone
    QImage graticule; // the graticule alone
    QImage covered;   // where the graticule is drawn (and a pixel around)
    QRect label;      // the zoom label's box, left out of every comparison
};

// PSNR over the pixels the graticule leaves free: the trace as the board
// computed it against the panel.
double tracePsnr(const QImage &shot, const Reference &ref)
{
    double sum = 0;
    long n = 0;
    for (int y = 0; y < std::min(shot.height(), ref.trace.height()); ++y)
        for (int x = 0; x < std::min(shot.width(), ref.trace.width()); ++x) {
            if (qAlpha(ref.covered.pixel(x, y)) || ref.label.contains(x, y))
                continue;
            const QRgb p = shot.pixel(x, y), q = ref.trace.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
            n += 3;
        }
    const double mse = n ? sum / double(n) : 0;
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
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
            // The graticule is drawn over the trace: where it hides it (the
            // target boxes' marks cross the vectorscope's dots) the trace is
            // not seen, where it lets it through (an antialiased edge) it is.
            const int want = brightest(ref.trace.pixel(x, y));
            if (want < 128 || brightest(ref.image.pixel(x, y)) * 10 < want * 6 ||
                ref.label.contains(x, y))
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
// scopedump (for the active region when there is one, zoomed as the panel
// is), with the graticule that panelshot paints from the board's structure
// over it (at the board's default graticule brightness): the program draws
// the graticule unzoomed.
Reference scopedumpReference(const QString &dir, int type, QSize size, uint32_t flags, const Look &look)
{
    const QString base = QString("%1/scopedump-%2-%3x%4").arg(dir).arg(type).arg(size.width()).arg(size.height());
    const QString sz = QString("%1x%2").arg(size.width()).arg(size.height());
    const QString word = QString::number(flags);
    QStringList options{"--source", "bars75", "--type", QString::number(type), "--flags", word, "--size", sz,
                        "--png", base + ".png", "--structure", base + ".bin"};
    if (look.region) {
        const auto &g = *look.region;
        options << "--region" << QString("%1,%2,%3,%4").arg(g[0]).arg(g[1]).arg(g[2]).arg(g[3]);
    }
    if (look.zoom != 1)
        options << "--zoom" << QString::number(look.zoom);
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/scopedump"), options);
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/panelshot"),
        {"graticule", "--type", QString::number(type), "--flags", word, "--brightness", "50", "--size", sz,
         "--structure", base + ".bin", base + "-graticule.png"});
    Reference ref;
    ref.trace = QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    // A zoomed panel shows the zoom's value bottom right in a box 120 x 36.
    if (look.zoom != 1)
        ref.label = QRect(size.width() - 1 - 119, size.height() - 1 - 35, 120, 36);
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

// A word of a journal record ("value2", "extra3", ...).
int recordWord(const QString &record, const char *name)
{
    const QString key = QString(" %1=").arg(name);
    const int at = record.indexOf(key);
    return at < 0 ? 0 : int(record.mid(at + key.size()).section(' ', 0, 0).toLongLong());
}

// The draw-flag word panel `index` was last drawn with, as the board's
// journal has it (without the scope view's DF_SENT): the board honours the
// options, so the reference is drawn with the same word.
uint32_t panelWord(int index)
{
    return uint32_t(recordWord(lastRecord(e2e::journal(), index), "value2")) & ~uint32_t(DF_SENT);
}

// Each scope panel's trace figure (dB), by panel.
using TraceFigures = std::map<int, double>;

// Each panel shows what it should: the picture's eight 75 % bars as ffmpeg
// renders the frame; a scope what scopedump draws for its type and size
// (and the look's region and zoom).
TraceFigures checkPanels(const QImage &shot, int count, const QString &dir, const QImage &bars, const Look &look,
                         const char *name)
{
    const QSize view(shot.width() - kSideColumn, shot.height());
    std::vector<QImage> panels;
    TraceFigures figures;
    for (int i = 0; i < count; ++i) {
        const int type = drawTypeOf(i, count);
        SCOPED_TRACE(testing::Message() << name << ": panel " << i << " draw type " << type);
        const QRect r = panelRect(i, count, view);
        // The next panel covers the shared column; the view clips the last.
        const QRect seen = QRect(r.topLeft(), QSize(r.width() - 1, r.height() - 1)) & QRect(QPoint(0, 0), view);
        const QImage part = shot.copy(seen);
        EXPECT_GE(litPixels(part), 5) << "blank panel";
        for (size_t j = 0; j < panels.size(); ++j)
            EXPECT_GT(litDifference(part, panels[j]), 0.5) << "looks like panel " << j;
        panels.push_back(part);
        if (type == DT_PICTURE_VIEW) {
            // The area selection shades the picture around the region.
            if (look.region)
                continue;
            // The 16:9 picture fills the panel's width, centred vertically.
            const int y = r.top() + r.height() / 2;
            for (int k = 0; k < 8; ++k) {
                const QRgb got = shot.pixel(r.left() + (2 * k + 1) * r.width() / 16, y);
                const QRgb want = bars.pixel(k * 240 + 120, 540);
                EXPECT_NEAR(qRed(got), qRed(want), 24) << "bar " << k;
                EXPECT_NEAR(qGreen(got), qGreen(want), 24) << "bar " << k;
                EXPECT_NEAR(qBlue(got), qBlue(want), 24) << "bar " << k;
            }
        }
        // The picture is not zoomed by the wheel.
        Reference ref = scopedumpReference(dir, type, r.size(), panelWord(i), type == DT_PICTURE_VIEW ? Look{} : look);
        const QRect inside(QPoint(0, 0), seen.size());
        ref.image = ref.image.copy(inside);
        ref.trace = ref.trace.copy(inside);
        ref.covered = ref.covered.copy(inside);
        ref.graticule = ref.graticule.copy(inside);
        const double db = psnr(part, ref.image, ref.label), traceDb = tracePsnr(part, ref);
        const auto [bright, shown] = brightShown(part, ref);
        std::printf("%d panels, %s: panel %d (draw type %d, %dx%d) PSNR %.1f dB against scopedump, trace %.1f dB, "
                    "%d of %d bright samples bright\n",
                    count, name, i, type, r.width(), r.height(), db, traceDb, shown, bright);
        if (type != DT_PICTURE_VIEW)
            figures[i] = traceDb;
        // The whole panel, graticule and all, and the trace alone.
        EXPECT_GE(db, 30.0);
        EXPECT_GE(traceDb, 35.0);
        // The board's bright samples are bright on the screen too: a panel
        // that lost its trace would pass the PSNR on a mostly black scope.
        if (type != DT_HISTOGRAM && type != DT_CHROMATICITY && type != DT_PICTURE_VIEW) {
            EXPECT_GE(bright, 9) << "the reference has no bright trace";
        }
        EXPECT_GE(shown, bright * 95 / 100) << "bright trace samples missing on the screen";
        if (type == 2 && !look.region) {
            // The 75 % bars: six colour dots and the white and black bars
            // at the centre, each a 3 x 3 spot at full value, of which the
            // target boxes' marks leave at least three pixels.
            EXPECT_GE(bright, 7 * 3);
        }
    }
    return figures;
}

// The scope view's part of a photograph of the main window.
QImage scopeView(const QImage &shot)
{
    return shot.convertToFormat(QImage::Format_RGB32).copy(0, 0, shot.width() - kSideColumn, shot.height());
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

// Photographs the window until every panel has painted and two
// photographs in a row, kSettleMs apart, agree on the scope view (the still
// bars, the graticules rebuilt after the layout's sizes; the side column's
// running time display changes all the while): a busy machine may take a
// while. The photograph is kept in the build folder's "e2e-shots".
QImage settledShot(const QString &window, int count, const QString &name)
{
    const QString shotsDir = QStringLiteral(VIREMO_BINARY_DIR "/e2e-shots");
    QDir().mkpath(shotsDir);
    const QString file = name + ".png";
    QImage previous;
    QElapsedTimer clock;
    clock.start();
    int shots = 0;
    const QImage image = e2e::photographUntil(
                             window, file,
                             [&](const QImage &shot) {
                                 const QImage now = scopeView(shot);
                                 const bool settled =
                                     !now.isNull() && allPainted(shot.convertToFormat(QImage::Format_RGB32), count) &&
                                     now == previous;
                                 previous = now;
                                 ++shots;
                                 if (!settled)
                                     QThread::msleep(kSettleMs);
                                 return settled;
                             },
                             kPaintTimeoutMs)
                             .convertToFormat(QImage::Format_RGB32);
    std::printf("%s: settled after %lld ms, %d photographs\n", qPrintable(name), qint64(clock.elapsed()), shots);
    QFile::remove(QDir(shotsDir).filePath(file));
    QFile::copy(QDir::temp().filePath(file), QDir(shotsDir).filePath(file));
    return image;
}

// The last active region the board was sent (left, right, top, bottom).
std::optional<std::array<int, 4>> sentRegion(const QStringList &lines)
{
    const QStringList sets = lines.filter("set id=64008 ");
    if (sets.isEmpty())
        return std::nullopt;
    const QString &last = sets.last();
    return std::array<int, 4>{recordWord(last, "extra2"), recordWord(last, "extra3"), recordWord(last, "value2"),
                              recordWord(last, "value3")};
}

// The area selection as a user makes it: the control bar's Area Select,
// then a drag over the picture panel (panel 0) from `from` to `to` (panel
// pixels). The region the board received, once it has.
std::optional<std::array<int, 4>> dragRegion(const QString &window, QPoint from, QPoint to)
{
    const int before = e2e::journal().filter("set id=64008 ").size();
    e2e::click(window, kAreaSelect);
    // Selection mode sends the region it starts from, once per panel.
    if (!e2e::waitForJournal(
            [&](const QStringList &lines) { return lines.filter("set id=64008 ").size() > before; }))
        return std::nullopt;
    QThread::msleep(300);
    const auto selecting = sentRegion(e2e::journal());
    const auto move = [&](QPoint at) {
        run("xdotool", {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
    };
    move(from);
    run("xdotool", {"mousedown", "1"});
    for (int k = 1; k <= 4; ++k)
        move(from + (to - from) * k / 4);
    run("xdotool", {"mouseup", "1"});
    std::optional<std::array<int, 4>> dragged;
    e2e::waitForJournal([&](const QStringList &lines) {
        dragged = sentRegion(lines);
        return dragged != selecting;
    });
    return dragged != selecting ? dragged : std::nullopt;
}

// Turns the wheel `steps` notches up over the middle of every scope panel
// (each notch zooms by 0.1), then takes the mouse off the scope view.
void zoomScopes(const QString &window, int count, QSize view, int steps)
{
    for (int i = 0; i < count; ++i) {
        if (drawTypeOf(i, count) == DT_PICTURE_VIEW)
            continue;
        const QPoint centre = panelRect(i, count, view).center();
        run("xdotool", {"mousemove", "--window", window, QString::number(centre.x()), QString::number(centre.y()),
                        "click", "--repeat", QString::number(steps), "--delay", "60", "4"});
    }
    run("xdotool", {"mousemove", "--window", window, QString::number(view.width() + 100), "20"});
}

enum class Change { None, Region, Zoom };

struct PanelsCase {
    int count;
    Change change;
};

const char *changeName(Change c)
{
    return c == Change::Region ? "region" : c == Change::Zoom ? "zoom" : "plain";
}

// The case as ctest lists it.
void PrintTo(const PanelsCase &c, std::ostream *os)
{
    *os << c.count << " panels, " << changeName(c.change);
}

class StoredLayoutsShowTheirPanels : public testing::TestWithParam<PanelsCase>
{
};

// Each case starts the program once on its own X server (ctest runs the
// cases side by side): the layout's panels against the engine's images,
// then, for a region or zoom case, the same panels again after the change.
TEST_P(StoredLayoutsShowTheirPanels, AsTheEngineDrawsThem)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    const auto [count, change] = GetParam();
    const QString dir = QDir::tempPath();
    const QImage bars = ffmpegBars(dir);
    ASSERT_FALSE(bars.isNull()) << "ffmpeg did not render the simulator's frame";
    storeLayout(count);
    // Ended once its last photograph is taken: the references are drawn with
    // the whole machine, not beside a program still painting six panels at
    // the input's rate. The journal keeps the panels' words, for the
    // references.
    std::optional<e2e::Program> viremo;
    const QString window = startOnAFreshJournal(viremo);
    ASSERT_FALSE(window.isEmpty()) << "the program did not start or show its window";
    const QString name = change == Change::None ? QString("layout%1").arg(count)
                                                : QString("layout%1-%2").arg(count).arg(changeName(change));
    const QImage plain = settledShot(window, count, change == Change::None ? name : name + "-before");
    ASSERT_FALSE(plain.isNull());
    EXPECT_GE(plain.width(), 1000);
    if (change == Change::None) {
        viremo.reset();
        checkPanels(plain, count, dir, bars, Look{}, "plain");
        return;
    }
    const TraceFigures before = checkPanels(plain, count, dir, bars, Look{}, "plain");

    const QSize view(plain.width() - kSideColumn, plain.height());
    Look look;
    if (change == Change::Region) {
        // Over the picture: the columns of the yellow to the red bar, the
        // middle half of the lines (a region that holds only some of them).
        const QRect picture = panelRect(0, count, view);
        look.region = dragRegion(window, QPoint(picture.width() * 3 / 16, picture.height() / 2 - 50),
                                 QPoint(picture.width() * 12 / 16, picture.height() / 2 + 50));
        ASSERT_TRUE(look.region) << "the board received no region";
        const auto &g = *look.region;
        std::printf("region %d %d %d %d\n", g[0], g[1], g[2], g[3]);
        EXPECT_TRUE(g[0] > 0 && g[1] < 1920 && g[0] < g[1] && g[2] > 0 && g[3] < 1080 && g[2] < g[3])
            << "not the dragged region";
    } else {
        const int steps = 5;
        zoomScopes(window, count, view, steps);
        look.zoom = 1 + 0.1 * steps;
    }
    const QImage changed = settledShot(window, count, name);
    ASSERT_FALSE(changed.isNull());
    viremo.reset();
    const TraceFigures after = checkPanels(changed, count, dir, bars, look, changeName(change));
    // Each figure beside the plain one: the panel and the reference sample
    // the board's textures alike, so a region or a zoom costs no agreement.
    // Above 48 dB (every pixel within one level, the GPU's rounding of a
    // filtered texel) two figures are the same.
    const auto agreement = [](double db) { return std::min(db, 48.0); };
    for (const auto &[panel, db] : after)
        if (before.count(panel)) {
            std::printf("%d panels: panel %d (draw type %d) trace %.1f dB plain, %.1f dB %s (%+.1f dB)\n", count,
                        panel, drawTypeOf(panel, count), before.at(panel), db,
                        change == Change::Region ? "with the region" : "zoomed", db - before.at(panel));
            EXPECT_NEAR(agreement(db), agreement(before.at(panel)), 2.0) << "panel " << panel;
        }
    EXPECT_EQ(after.size(), before.size());
}

std::string caseName(const testing::TestParamInfo<PanelsCase> &info)
{
    const Change c = info.param.change;
    const char *suffix = c == Change::Region ? "Region" : c == Change::Zoom ? "Zoom" : "";
    return "Layout" + std::to_string(info.param.count) + suffix;
}

INSTANTIATE_TEST_SUITE_P(ScopeLayouts, StoredLayoutsShowTheirPanels,
                         testing::Values(PanelsCase{1, Change::None}, PanelsCase{2, Change::None},
                                         PanelsCase{4, Change::None}, PanelsCase{6, Change::None},
                                         PanelsCase{6, Change::Region}, PanelsCase{6, Change::Zoom}),
                         caseName);

// Every scope type in a panel of the real window, in the default layout
// (six panels, the type in the top middle quadrant) and alone in the
// one-panel layout: the panel is not blank and shows the labels scopedump
// draws for that type and size. A row per type: its draw type, name and the
// part of the panel (fractions of its width and height) where its labels
// stand (titles, scale texts) and do not change with the input's time, the
// changes between bright and dark those labels make at least (a text page
// many, a plot's few scale numbers fewer), the share of the panel that is
// lit at least, in thousandths (a plot of the bars' levels is sparse), and
// for a trace that moves with the input's time (the sound's), the share lit
// where the graticule is not, so that the graticule alone does not pass,
// and the level from which a label's pixel counts as bright (the
// graticule's own labels are drawn at its brightness, half by default).
struct TypeRow {
    int type;
    const char *name;
    QRectF labels;
    int strokes;
    int litPerMille;
    int tracePerMille = 0;
    int labelLevel = 128;
};
const TypeRow kTypeRows[] = {
    {12, "Status", {0, 0, 1, 0.1}, 200, 10},
    {16, "IpTiming", {0, 0, 1, 0.1}, 200, 10},
    {17, "IpTimingAlt", {0, 0, 1, 0.1}, 200, 10},
    {32, "StreamInfo", {0, 0, 1, 0.1}, 200, 10},
    {18, "AncMonitor", {0, 0, 1, 0.1}, 200, 10},
    // The plots of the still bars: labels and trace alike stand still.
    {30, "SixBarGamut", {0, 0, 1, 1}, 200, 10},
    {22, "YcbcrVector", {0, 0, 1, 1}, 100, 5},
    {23, "ChannelPlot", {0, 0, 1, 1}, 50, 5},
    {24, "YcPeak", {0, 0, 1, 1}, 100, 5},
    {29, "LumaPeak", {0, 0, 1, 1}, 20, 5},
    {25, "LumaQVector", {0, 0, 1, 1}, 40, 5},
    {26, "ColorCube", {0, 0, 1, 1}, 50, 5},
    {21, "LoudnessMeters", {0, 0, 1, 1}, 200, 10},
    // The board's tone as a trace per channel; the labels of the first
    // band ("L") stand clear of the trace.
    {0x40000, "AudioWave", {0, 0, 0.12, 0.12}, 10, 5, 5, 60},
    {0x20000, "AudioScope", {0, 0, 0.12, 0.12}, 10, 5, 5, 60},
};

struct TypeCase {
    TypeRow row;
    int count; // 6: the default layout, 1: the type alone
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.row.name << " in " << c.count << " panels";
}

// The stored layout of `count` panels with `type` in the panel the case
// looks at (quad10 of six, quad00 alone); the other quadrants keep the
// layout test's types.
int storeTypeLayout(int type, int count)
{
    storeLayout(count);
    QSettingsVmo settings;
    const int panel = count == 6 ? 1 : 0;
    settings.setValue(QString("quadrants/%1/type").arg(kQuads[panel]), type);
    settings.sync();
    return panel;
}


// Changes between bright and dark along the rows of `area`: text makes many
// (each stroke of each letter), a lone mark or a filled box few.
int strokes(const QImage &image, const QRect &area, int level)
{
    int changes = 0;
    const QRect inside = area & QRect(QPoint(0, 0), image.size());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left() + 1; x <= inside.right(); ++x)
            changes += (brightest(image.pixel(x, y)) >= level) != (brightest(image.pixel(x - 1, y)) >= level);
    return changes;
}

class ScopeTypesInPanels : public testing::TestWithParam<TypeCase>
{
};

TEST_P(ScopeTypesInPanels, ShowTheirLabels)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    const auto [row, count] = GetParam();
    const QString dir = QDir::tempPath();
    const int panel = storeTypeLayout(row.type, count);
    std::optional<e2e::Program> viremo;
    const QString window = startOnAFreshJournal(viremo);
    ASSERT_FALSE(window.isEmpty()) << "the program did not start or show its window";
    const QString name = QString("type-%1-%2").arg(row.name).arg(count);
    // Taken once every panel has painted and the panel looked at is lit as
    // its type lights it and shows text where its labels stand: the
    // program's labels and the board's first image of the panel come in
    // either order, and a page that counts time never settles, so the first
    // photograph that shows both is the one.
    const auto panelIn = [&](const QImage &s) {
        return panelRect(panel, count, QSize(s.width() - kSideColumn, s.height()));
    };
    const auto panelPart = [&](const QImage &s) {
        const QRect r = panelIn(s);
        return s.copy(QRect(r.topLeft(), QSize(r.width() - 1, r.height() - 1)) &
                      QRect(0, 0, s.width() - kSideColumn, s.height()));
    };
    const auto litEnough = [&](const QImage &part) {
        return litPixels(part) >= part.width() * part.height() * row.litPerMille / 1000;
    };
    // Where the labels stand in a panel of that size.
    const auto labelsIn = [&](QSize panelSize) {
        const int w = panelSize.width(), h = panelSize.height();
        return QRect(int(row.labels.left() * w), int(row.labels.top() * h), int(row.labels.width() * w),
                     int(row.labels.height() * h));
    };
    const QImage shot = e2e::photographUntil(
                            window, name + ".png",
                            [&](const QImage &s) {
                                const QImage rgb = s.convertToFormat(QImage::Format_RGB32);
                                if (!allPainted(rgb, count))
                                    return false;
                                const QImage part = panelPart(rgb);
                                return litEnough(part) &&
                                       strokes(part, labelsIn(panelIn(rgb).size()), row.labelLevel) >= row.strokes;
                            },
                            kPaintTimeoutMs)
                            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    const QString shotsDir = QStringLiteral(VIREMO_BINARY_DIR "/e2e-shots");
    QDir().mkpath(shotsDir);
    QFile::remove(QDir(shotsDir).filePath(name + ".png"));
    QFile::copy(QDir::temp().filePath(name + ".png"), QDir(shotsDir).filePath(name + ".png"));
    const uint32_t word = panelWord(panel);
    viremo.reset();

    const QRect r = panelIn(shot);
    const QImage part = panelPart(shot);
    EXPECT_TRUE(litEnough(part)) << "blank panel: " << litPixels(part) << " pixels lit";
    const Reference ref = scopedumpReference(dir, row.type, r.size(), word, Look{});
    ASSERT_FALSE(ref.image.isNull());
    const QRect labels = labelsIn(r.size());
    const auto [bright, shown] = scopeimages::brightShown(part, ref.image, labels, row.labelLevel);
    std::printf("%s in %d panels (%dx%d): %d of %d bright label pixels shown, %d strokes\n", row.name, count,
                r.width(), r.height(), shown, bright, strokes(part, labels, row.labelLevel));
    EXPECT_GE(bright, 50) << "scopedump drew no labels there";
    EXPECT_GE(shown, bright * 95 / 100) << "labels missing on the screen";
    // Text, not a mark: a square and a bar (a page's old stand-in) make a
    // few dozen changes at most.
    EXPECT_GE(strokes(part, labels, row.labelLevel), row.strokes) << "no text where the labels stand";
    if (row.tracePerMille) {
        int trace = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                trace += isLit(part.pixel(x, y)) && !(ref.covered.valid(x, y) && qAlpha(ref.covered.pixel(x, y)));
        std::printf("%s in %d panels: %d pixels lit outside the graticule\n", row.name, count, trace);
        EXPECT_GE(trace, part.width() * part.height() * row.tracePerMille / 1000) << "no trace";
    }
}

std::vector<TypeCase> typeCases()
{
    std::vector<TypeCase> cases;
    for (const TypeRow &row : kTypeRows)
        for (int count : {6, 1})
            cases.push_back({row, count});
    return cases;
}

std::string typeCaseName(const testing::TestParamInfo<TypeCase> &info)
{
    return std::string(info.param.row.name) + (info.param.count == 6 ? "Default" : "Alone");
}

INSTANTIATE_TEST_SUITE_P(ScopeTypes, ScopeTypesInPanels, testing::ValuesIn(typeCases()), typeCaseName);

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
    const int side = 1200;
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/scopedump"),
        {"--source", "bars75", "--type", "2", "--size", QString("%1x%1").arg(side), "--png", ours});
    const QImage board = QImage(ours).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(board.isNull());
    const std::vector<QPoint> lit = litSpots(board, 128, 6);
    EXPECT_EQ(marked.size(), 7u);
    EXPECT_EQ(lit.size(), marked.size());
    for (const QPoint &m : scopeimages::unlitPoints(marked, lit, side, 5)) {
        const QPointF want = scopeimages::vectorPanelPoint(m, side);
        ADD_FAILURE() << "ffmpeg's point at Cb " << m.x() << ", Cr " << 1023 - m.y() << " (panel " << want.x()
                      << ", " << want.y() << ") is dark on the board's vectorscope";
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
        // The program writes its settings file a moment after the change.
        const auto stored = [] {
            return QSettings(e2e::settingsPath(), QSettings::IniFormat).value("quadrants/quad10/type").toInt();
        };
        EXPECT_TRUE(e2e::waitUntil([&] { return stored() == letter.type; })) << "stored type " << stored();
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

// The meter panel's Line Sel button and its line field in the default
// 1280 x 850 window.
const QPoint kLineSelect(1080 + 20, 470), kLineField(1080 + 118, 470);
// A line of the 1080-line signal as the user numbers it (its first
// picture line is line 42) and the picture row it is.
constexpr int kTypedLine = 540, kLineRow = kTypedLine - 42;

bool lineRegionSent(const QStringList &lines)
{
    const auto region = sentRegion(lines);
    return region && (*region)[2] == kLineRow && (*region)[3] == kLineRow + 1;
}

// Line Select on the moving pattern, the line typed into the field: the
// vectorscope, the YCbCr waveform and the RGB parade show that line's
// trace, as scopedump draws one line of the bars (the moving box crosses
// the line now and then: most of the bars' bright samples, not all).
TEST(ScopeLive, ASelectedLineShowsItsTraceInTheScopes)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    constexpr int kCount = 6;
    storeLayout(kCount);
    playMovingPattern();
    std::optional<e2e::Program> viremo;
    const QString window = startOnAFreshJournal(viremo);
    ASSERT_FALSE(window.isEmpty()) << "the program did not start or show its window";
    e2e::photographUntil(window, "line-before.png", [](const QImage &shot) {
        return allPainted(shot.convertToFormat(QImage::Format_RGB32), kCount);
    });

    e2e::click(window, kLineSelect);
    e2e::click(window, kLineField);
    e2e::key(window, "ctrl+a");
    run("xdotool", {"type", "--delay", "50", QString::number(kTypedLine)});
    run("xdotool", {"key", "Return"});
    ASSERT_TRUE(e2e::waitForJournal(lineRegionSent)) << "the board was sent no one-line region";

    const QSize view = scopeView(e2e::photograph(window, "line-size.png")).size();
    struct Shown {
        int panel;
        Reference ref;
    };
    std::vector<Shown> scopes;
    for (int i = 0; i < kCount; ++i) {
        const int type = drawTypeOf(i, kCount);
        if (type == DT_VECTOR || type == DT_WAVE || type == DT_WAVE_RGB)
            scopes.push_back({i, scopedumpReference(QDir::tempPath(), type, panelRect(i, kCount, view).size(),
                                                    panelWord(i), Look{sentRegion(e2e::journal()), 1})});
    }
    ASSERT_EQ(scopes.size(), 3u);
    // Each scope's bright samples of the reference and how many of them
    // the photograph shows.
    const auto counts = [&](const QImage &shot) {
        const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
        std::vector<std::pair<int, int>> c;
        for (const Shown &s : scopes)
            c.push_back(brightShown(rgb.copy(panelRect(s.panel, kCount, view)), s.ref));
        return c;
    };
    const auto mostShown = [](std::pair<int, int> c) { return c.first >= 9 && c.second * 100 >= c.first * 85; };
    // The line's trace arrives within a few frames: photographed until
    // every scope shows it (or the time is up).
    const QImage shot = e2e::photographUntil(window, "line-selected.png", [&](const QImage &s) {
        const auto c = counts(s);
        return std::all_of(c.begin(), c.end(), mostShown);
    });
    const auto c = counts(shot);
    for (size_t k = 0; k < scopes.size(); ++k) {
        const int panel = scopes[k].panel;
        std::printf("line %d: panel %d (draw type %d) shows %d of the line's %d bright trace samples\n", kTypedLine,
                    panel, drawTypeOf(panel, kCount), c[k].second, c[k].first);
        EXPECT_TRUE(mostShown(c[k])) << "panel " << panel << ": the line's trace is missing";
    }
    EXPECT_TRUE(viremo->closeBy(window));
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

// The view a first start shows (nothing stored but the window's place):
// its chromaticity panel, the top middle one, is the light (inverted)
// diagram, and the bars' points, which scopedump draws dark on it for the
// panel's size and word, are dark on the screen, on a panel that is light
// around them.
TEST(ScopeDefaultView, LightChromaticityShowsTheBarsPoints)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    constexpr int kCount = 6, kPanel = 1;
    {
        QSettingsVmo settings;
        settings.clear();
        settings.setValue("position", QRect(0, 0, 1280, 850));
        settings.sync();
    }
    std::optional<e2e::Program> viremo;
    const QString window = startOnAFreshJournal(viremo);
    ASSERT_FALSE(window.isEmpty()) << "the program did not start or show its window";
    // Taken once every panel has painted (the audio meters move all the
    // while; the diagram of the still bars does not).
    const QImage shot =
        e2e::photographUntil(
            window, "default-view.png",
            [&](const QImage &s) { return allPainted(s.convertToFormat(QImage::Format_RGB32), kCount); },
            kPaintTimeoutMs)
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    const QString shotsDir = QStringLiteral(VIREMO_BINARY_DIR "/e2e-shots");
    QDir().mkpath(shotsDir);
    QFile::remove(QDir(shotsDir).filePath("default-view.png"));
    QFile::copy(QDir::temp().filePath("default-view.png"), QDir(shotsDir).filePath("default-view.png"));
    ASSERT_TRUE(lastDrawType(e2e::journal(), kPanel, DT_CHROMATICITY)) << "the default view's top middle panel";
    const uint32_t word = panelWord(kPanel);
    viremo.reset();
    EXPECT_TRUE(word & DF_CHROMA_INVERT) << "the light diagram is the default";

    const QSize view(shot.width() - kSideColumn, shot.height());
    const QRect r = panelRect(kPanel, kCount, view);
    const QImage part = shot.copy(r & QRect(QPoint(0, 0), view));
    const Reference ref = scopedumpReference(QDir::tempPath(), DT_CHROMATICITY, r.size(), word, Look{});
    ASSERT_FALSE(ref.trace.isNull());
    // The points: dark spots of the trace where the graticule is not.
    QImage dark = ref.trace;
    dark.invertPixels();
    for (int y = 0; y < dark.height(); ++y)
        for (int x = 0; x < dark.width(); ++x)
            if (qAlpha(ref.covered.pixel(x, y)))
                dark.setPixel(x, y, qRgb(0, 0, 0));
    const std::vector<QPoint> points = litSpots(dark, 160, 6);
    EXPECT_GE(points.size(), 6u) << "scopedump drew fewer than the six bars' points";
    int light = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            light += brightest(part.pixel(x, y)) >= 160;
    EXPECT_GE(light, part.width() * part.height() / 3) << "the light diagram is not light on the screen";
    for (const QPoint &p : points) {
        int darkest = 255;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (part.valid(p.x() + dx, p.y() + dy))
                    darkest = std::min(darkest, brightest(part.pixel(p.x() + dx, p.y() + dy)));
        EXPECT_LE(darkest, 96) << "the point at " << p.x() << ", " << p.y() << " is not dark on the screen";
    }
}
