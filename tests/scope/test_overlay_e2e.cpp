// The real program on a still (the simulator's file source) under the X
// server that the test script starts, driven with xdotool and photographed
// with ImageMagick: crosshairs placed and taken away, the wheel's zoom, the
// right click's reset, a drag's pan and the horizontal-only Ctrl+wheel; and
// the area selection, whose drags reach the board as its active region.
#include "e2e.h"
#include "settingsvmo.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const int kStartTimeoutMs = 30000;
const int kSideColumn = 209;
// The control bar's "Area Select" toggle (column 0, row 3 of its grid).
const QPoint kAreaSelect(1080 + 30, 618 + 3 * 67 + 20);
// The still: black with a white box from (480, 270) to (1439, 809).
const QRect kBox(480, 270, 960, 540);

QString makeStill(const QString &dir)
{
    QImage still(1920, 1080, QImage::Format_RGB32);
    still.fill(Qt::black);
    QPainter(&still).fillRect(kBox, Qt::white);
    const QString png = dir + "/box.png", jpg = dir + "/box.jpg";
    still.save(png);
    // ffmpeg writes the file the board's file source decodes.
    e2e::run("ffmpeg", {"-loglevel", "error", "-y", "-i", png, "-q:v", "2", jpg});
    return jpg;
}

// The simulator plays the still in `count` picture quadrants of a window
// of `size`.
void prepare(const QString &still, int count = 1, QSize size = QSize(1280, 850))
{
    zivTestReset();
    const QByteArray input = ("file:" + still).toUtf8();
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.constData()), nullptr,
                     KVCFG_WRITE);
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    zivTestReset();
    QSettingsVmo settings;
    settings.clear();
    settings.setValue("quadrants/count_quad", count);
    for (const char *quadrant : {"quad00", "quad10", "quad01", "quad11"})
        settings.setValue(QStringLiteral("quadrants/%1/type").arg(quadrant), 1);
    settings.setValue("position", QRect(QPoint(0, 0), size));
    settings.sync();
}

// The window driven with xdotool, with modifiers held around a click.
class Pointer {
public:
    explicit Pointer(const QString &window) : m_window(window) {}
    // Photographs until the window shows what the check looks for (the
    // program acts on the input a moment later), or the time is up.
    QImage shot(const QString &name, const std::function<bool(const QImage &)> &shows)
    {
        QImage out;
        e2e::photographUntil(m_window, "overlay-" + name + ".png", [&](const QImage &image) {
            out = image.convertToFormat(QImage::Format_RGB32);
            return !out.isNull() && shows(out);
        });
        return out;
    }
    void xdo(const QStringList &args) { e2e::run("xdotool", args); }
    void moveTo(QPoint p) { xdo({"mousemove", "--window", m_window, QString::number(p.x()), QString::number(p.y())}); }
    void click(QPoint p, const QString &keys, int button)
    {
        moveTo(p);
        if (!keys.isEmpty())
            xdo({"keydown", keys});
        xdo({"click", QString::number(button)});
        if (!keys.isEmpty())
            xdo({"keyup", keys});
    }

private:
    QString m_window;
};

int changed(const QImage &a, const QImage &b, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 40;
    return n;
}

// The first row (from the top) and column (from the left) of the box on
// screen, searched along the view's centre lines.
QPoint boxCorner(const QImage &shot, QSize view)
{
    int top = -1, left = -1;
    for (int y = 0; y < view.height() && top < 0; ++y)
        if (qGray(shot.pixel(view.width() / 2, y)) > 128)
            top = y;
    for (int x = 0; x < view.width() && left < 0; ++x)
        if (qGray(shot.pixel(x, view.height() / 2)) > 128)
            left = x;
    return QPoint(left, top);
}

// The last row and column of the box, searched back from the view's far edges.
QPoint boxFarCorner(const QImage &shot, QSize view)
{
    int bottom = -1, right = -1;
    for (int y = view.height() - 1; y >= 0 && bottom < 0; --y)
        if (qGray(shot.pixel(view.width() / 2, y)) > 128)
            bottom = y;
    for (int x = view.width() - 1; x >= 0 && right < 0; --x)
        if (qGray(shot.pixel(x, view.height() / 2)) > 128)
            right = x;
    return QPoint(right, bottom);
}

// The active regions the board was sent, oldest first, as video columns
// [left, right) and rows [top, bottom).
struct Region {
    int left, right, top, bottom;
};
std::vector<Region> regionsSent()
{
    static const QRegularExpression line(
        "^set id=64008 .* extra2=(-?\\d+) extra3=(-?\\d+) .* value2=(-?\\d+) value3=(-?\\d+) ");
    std::vector<Region> out;
    for (const QString &l : e2e::journal()) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            out.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                           m.captured(4).toInt()});
    }
    return out;
}

// Waits for a region other than the whole frame to be sent after `after` others.
std::optional<Region> nextRegion(size_t after, const std::function<bool(const Region &)> &wanted)
{
    std::optional<Region> found;
    e2e::waitForJournal([&](const QStringList &) {
        const std::vector<Region> sent = regionsSent();
        for (size_t i = after; i < sent.size(); ++i)
            if (wanted(sent[i]))
                found = sent[i];
        return found.has_value();
    });
    return found;
}

// Starts the program on the box still and waits until the box shows;
// returns its window and the first photograph.
QString startOnTheBox(e2e::Program &viremo, QImage *before, QSize *view)
{
    const QString window = e2e::findWindow(viremo.pid(), "Viremo", kStartTimeoutMs);
    if (window.isEmpty())
        return window;
    // The first photograph of the box that stays the same for a second:
    // every later one is held against it pixel for pixel.
    QImage shown;
    QElapsedTimer unchanged;
    *before = Pointer(window).shot("start", [&](const QImage &shot) {
        *view = QSize(shot.width() - kSideColumn, shot.height());
        const QImage scopes = shot.copy(QRect(QPoint(0, 0), *view));
        if (boxCorner(shot, *view).x() < 0)
            return false;
        if (scopes != shown) {
            shown = scopes;
            unchanged.start();
            return false;
        }
        return unchanged.elapsed() >= 1000;
    });
    return window;
}

// The picture in a panel: where the grey still is lit.
QRect litPicture(const QImage &shot, const QRect &panel)
{
    QRect picture;
    for (int y = panel.top(); y <= panel.bottom(); ++y)
        for (int x = panel.left(); x <= panel.right(); ++x)
            if (std::abs(qGray(shot.pixel(x, y)) - 128) < 40 && qBlue(shot.pixel(x, y)) > 60)
                picture |= QRect(x, y, 1, 1);
    return picture;
}

bool isLineMarker(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 150 && qGreen(p) < 230 && qBlue(p) < 60;
}

} // namespace

TEST(OverlayE2e, CrosshairsZoomPanAndReset)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    prepare(makeStill(QDir::tempPath()));
    e2e::Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = e2e::findWindow(viremo.pid(), "Viremo", kStartTimeoutMs);
    ASSERT_FALSE(window.isEmpty());
    Pointer program(window);
    QSize view;
    QImage before;
    ASSERT_FALSE(startOnTheBox(viremo, &before, &view).isEmpty());
    const QPoint corner = boxCorner(before, view);
    ASSERT_GE(corner.x(), 0) << "the still never showed";
    const QRect wholeView(QPoint(0, 0), view - QSize(1, 1));

    // Shift+click draws a "+" at the click; Shift+Alt+click takes it away.
    const QPoint p(corner.x() / 2, view.height() / 2);
    const QRect around(p - QPoint(15, 20), QSize(30, 30));
    program.click(p, "shift", 1);
    const QImage plus = program.shot("plus", [&](const QImage &shot) { return changed(before, shot, around) > 5; });
    EXPECT_GT(changed(before, plus, around), 5);
    program.click(QPoint(20, 20), "shift+alt", 1);
    EXPECT_LE(changed(before, program.shot("unplus", [&](const QImage &shot) {
                  return changed(before, shot, around) <= 2;
              }),
                      around),
              2);
    // Shift+right click clears all (once both marks have shown).
    program.click(p, "shift", 1);
    program.click(p + QPoint(0, 60), "shift", 1);
    const QImage marked = program.shot("marked", [&](const QImage &shot) {
        return changed(before, shot, around) > 5 && changed(before, shot, around.translated(0, 60)) > 5;
    });
    EXPECT_GT(changed(before, marked, around.translated(0, 60)), 5);
    program.click(QPoint(20, 20), "shift", 3);
    const auto bothGone = [&](const QImage &shot) {
        return changed(before, shot, around) <= 2 && changed(before, shot, around.translated(0, 60)) <= 2;
    };
    const QImage cleared = program.shot("cleared", bothGone);
    EXPECT_LE(changed(before, cleared, around), 2);
    EXPECT_LE(changed(before, cleared, around.translated(0, 60)), 2);

    // The wheel zooms about the centre: the box grows both ways.
    program.moveTo(QPoint(view.width() / 2, view.height() / 2));
    program.xdo({"click", "4"});
    // "Zoom: 1.1" in green at the bottom right.
    const auto greenLabel = [&](const QImage &shot) {
        int green = 0;
        for (int y = view.height() - 36; y < view.height(); ++y)
            for (int x = view.width() - 120; x < view.width(); ++x)
                green += qGreen(shot.pixel(x, y)) > 150 && qRed(shot.pixel(x, y)) < 100;
        return green;
    };
    const QImage zoomed = program.shot("zoom", [&](const QImage &shot) {
        const QPoint zc = boxCorner(shot, view);
        return zc.x() < corner.x() - 5 && zc.y() < corner.y() - 5 && greenLabel(shot) > 10;
    });
    const QPoint zc = boxCorner(zoomed, view);
    EXPECT_LT(zc.x(), corner.x() - 5);
    EXPECT_LT(zc.y(), corner.y() - 5);
    EXPECT_GT(greenLabel(zoomed), 10);
    // A right click returns the picture pixel for pixel.
    program.click(QPoint(view.width() / 2, view.height() / 2), "", 3);
    const QImage reset =
        program.shot("reset", [&](const QImage &shot) { return changed(before, shot, wholeView) == 0; });
    EXPECT_EQ(changed(before, reset, wholeView), 0);

    // A left drag moves the picture by the drag distance.
    const QPoint from(view.width() / 2, view.height() / 2), by(40, 25);
    program.moveTo(from);
    program.xdo({"mousedown", "1"});
    program.moveTo(from + by / 2);
    program.moveTo(from + by);
    program.xdo({"mouseup", "1"});
    EXPECT_EQ(boxCorner(program.shot("pan", [&](const QImage &shot) { return boxCorner(shot, view) == corner + by; }),
                        view),
              corner + by);
    program.click(QPoint(view.width() / 2, view.height() / 2), "", 3);
    program.shot("pan-reset", [&](const QImage &shot) { return changed(before, shot, wholeView) == 0; });

    // Ctrl+wheel zooms horizontally only.
    program.moveTo(QPoint(view.width() / 2, view.height() / 2));
    program.xdo({"keydown", "ctrl"});
    program.xdo({"click", "4"});
    program.xdo({"keyup", "ctrl"});
    const QPoint hc = boxCorner(program.shot("hzoom",
                                             [&](const QImage &shot) {
                                                 const QPoint c = boxCorner(shot, view);
                                                 return c.x() < corner.x() - 5 && std::abs(c.y() - corner.y()) <= 1;
                                             }),
                                view);
    EXPECT_LT(hc.x(), corner.x() - 5);
    EXPECT_NEAR(hc.y(), corner.y(), 1);
}

// "Area Select" on, a drag over the middle of the box: the board gets the
// dragged part of the picture as its active region (the box's own video
// coordinates give the expected numbers), the panel shades the rest; a drag
// from the box out over the bar beside the picture clamps at the picture's
// edge; "Area Select" off gives the whole frame back.
TEST(OverlayE2e, SelectionDragSendsTheActiveRegion)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    prepare(makeStill(QDir::tempPath()));
    e2e::resetJournal();
    e2e::Program viremo;
    ASSERT_TRUE(viremo.started());
    QImage before;
    QSize view;
    const QString window = startOnTheBox(viremo, &before, &view);
    ASSERT_FALSE(window.isEmpty());
    const QPoint near = boxCorner(before, view), far = boxFarCorner(before, view);
    ASSERT_GE(near.x(), 0) << "the still never showed";
    ASSERT_GT(far.x(), near.x());
    Pointer program(window);
    // Screen to video through the box: its edges are video columns 480 and
    // 1440, rows 270 and 810.
    const auto videoX = [&](int x) { return kBox.left() + (x - near.x()) * 960.0 / (far.x() + 1 - near.x()); };
    const auto videoY = [&](int y) { return kBox.top() + (y - near.y()) * 540.0 / (far.y() + 1 - near.y()); };

    const size_t atStart = regionsSent().size();
    e2e::click(window, kAreaSelect);
    const QPoint from(near.x() + (far.x() - near.x()) / 4, near.y() + (far.y() - near.y()) / 4);
    const QPoint to(near.x() + 3 * (far.x() - near.x()) / 4, near.y() + 3 * (far.y() - near.y()) / 4);
    const auto drag = [&](QPoint a, QPoint b) {
        program.moveTo(a);
        program.xdo({"mousedown", "1"});
        program.moveTo((a + b) / 2);
        program.moveTo(b);
        program.xdo({"mouseup", "1"});
    };
    drag(from, to);
    const auto inside = nextRegion(atStart, [](const Region &r) { return r.right - r.left < 1920; });
    ASSERT_TRUE(inside) << "the drag sent no active region";
    EXPECT_NEAR(inside->left, videoX(from.x()), 4);
    EXPECT_NEAR(inside->right, videoX(to.x()), 4);
    EXPECT_NEAR(inside->top, videoY(from.y()), 4);
    EXPECT_NEAR(inside->bottom, videoY(to.y()), 4);

    // The selection in yellow, the box outside it shaded, inside it white.
    const QImage selected = program.shot("selection", [&](const QImage &shot) {
        const QRgb edge = shot.pixel((from.x() + to.x()) / 2, from.y());
        const int shaded = qGray(shot.pixel((near.x() + from.x()) / 2, (from.y() + to.y()) / 2));
        return qRed(edge) > 180 && qGreen(edge) > 180 && qBlue(edge) < 90 &&
               qGray(shot.pixel((from.x() + to.x()) / 2, (from.y() + to.y()) / 2)) > 235 && shaded > 120 &&
               shaded < 200;
    });
    const QRgb edge = selected.pixel((from.x() + to.x()) / 2, from.y());
    EXPECT_GT(qRed(edge), 180);
    EXPECT_GT(qGreen(edge), 180);
    EXPECT_LT(qBlue(edge), 90);
    EXPECT_GT(qGray(selected.pixel((from.x() + to.x()) / 2, (from.y() + to.y()) / 2)), 235);
    const int shaded = qGray(selected.pixel((near.x() + from.x()) / 2, (from.y() + to.y()) / 2));
    EXPECT_GT(shaded, 120);
    EXPECT_LT(shaded, 200);

    // Reversed, from the box's centre up and left past the picture's edge.
    const size_t afterFirst = regionsSent().size();
    drag(QPoint((near.x() + far.x()) / 2, (near.y() + far.y()) / 2), QPoint(3, 3));
    const auto clamped = nextRegion(afterFirst, [](const Region &r) { return r.right < 1920; });
    ASSERT_TRUE(clamped) << "the second drag sent no active region";
    EXPECT_EQ(std::min(clamped->left, clamped->top), 0);
    EXPECT_LE(std::max(clamped->left, clamped->top), 8);
    EXPECT_NEAR(clamped->right, 960, 4);
    EXPECT_NEAR(clamped->bottom, 540, 4);
    program.shot("selection-clamped", [](const QImage &) { return true; });

    const size_t afterSecond = regionsSent().size();
    e2e::click(window, kAreaSelect);
    EXPECT_TRUE(nextRegion(afterSecond, [](const Region &r) {
        return r.left == 0 && r.right == 1920 && r.top == 0 && r.bottom == 1080;
    })) << "leaving area selection gives the whole frame back";
    const QRect wholeView(QPoint(0, 0), view - QSize(1, 1));
    EXPECT_EQ(changed(before,
                      program.shot("selection-off",
                                   [&](const QImage &shot) { return changed(before, shot, wholeView) == 0; }),
                      wholeView),
              0);
}

// Line Sel with a line typed in, four picture panels narrower than their
// panels (black bars beside each picture): every picture marks the line at
// its own place, across its own width, and nothing else of the window is
// marked, neither the bars beside the pictures nor the gaps between panels.
TEST(OverlayE2e, LineSelMarksTheLineInsideEachPicture)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    const QString still = QDir::tempPath() + "/grey.jpg";
    e2e::run("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=1920x1080", "-frames:v",
                        "1", "-q:v", "2", still});
    prepare(still, 4, QSize(1920, 780));
    e2e::Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = e2e::findWindow(viremo.pid(), "Viremo", kStartTimeoutMs);
    ASSERT_FALSE(window.isEmpty());
    Pointer program(window);
    // The meter panel's Line Sel and its line field, at the side column's top.
    const QImage first = program.shot("linesel-start", [](const QImage &shot) {
        return !litPicture(shot, QRect(0, 0, shot.width() - kSideColumn, shot.height())).isEmpty();
    });
    const int column = first.width() - kSideColumn;
    program.click(QPoint(column + 46, 469), "", 1);
    program.click(QPoint(column + 125, 469), "", 1);
    e2e::key(window, "ctrl+a");
    program.xdo({"type", "582"});
    e2e::key(window, "Return");
    // The field's first line is 42: line 582 is row 540, the frame's middle.
    constexpr int kRow = 540;

    const QSize view(column, first.height());
    std::vector<QRect> panels;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            panels.push_back(QRect(QPoint(col * view.width() / 2, row * view.height() / 2),
                                   QPoint((col + 1) * view.width() / 2 - 1, (row + 1) * view.height() / 2 - 1)));
    // Per panel: its picture, and of the marker in it the pixels off the
    // line's row and the columns it covers.
    struct Marks {
        QRect picture;
        int offRow = 0, columns = 0;
    };
    const auto marksIn = [&](const QImage &shot, const QRect &panel) {
        Marks m;
        m.picture = litPicture(shot, panel);
        const int row = m.picture.top() + kRow * m.picture.height() / 1080;
        for (int x = m.picture.left(); x <= m.picture.right(); ++x) {
            bool marked = false;
            for (int y = panel.top(); y <= panel.bottom(); ++y)
                if (isLineMarker(shot.pixel(x, y))) {
                    marked = true;
                    m.offRow += std::abs(y - row) > 2;
                }
            m.columns += marked;
        }
        return m;
    };
    const QImage marked = program.shot("linesel", [&](const QImage &shot) {
        return std::all_of(panels.begin(), panels.end(), [&](const QRect &panel) {
            const Marks m = marksIn(shot, panel);
            return !m.picture.isEmpty() && m.columns >= m.picture.width() * 9 / 10 && m.offRow == 0;
        });
    });
    std::vector<QRect> pictures;
    for (const QRect &panel : panels) {
        SCOPED_TRACE(testing::Message() << "panel at " << panel.x() << ", " << panel.y());
        const Marks m = marksIn(marked, panel);
        ASSERT_FALSE(m.picture.isEmpty()) << "no picture";
        EXPECT_LT(m.picture.width(), panel.width() - 20) << "the picture fills its panel: no bars beside it";
        EXPECT_EQ(m.offRow, 0) << "marked away from the line's row";
        EXPECT_GE(m.columns, m.picture.width() * 9 / 10) << "the line is not marked across the picture";
        pictures.push_back(m.picture);
    }
    // No marker anywhere else: not in the bars beside a picture, not
    // between the panels.
    int outside = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            if (isLineMarker(marked.pixel(x, y)))
                outside += std::none_of(pictures.begin(), pictures.end(),
                                        [&](const QRect &picture) { return picture.contains(x, y); });
    EXPECT_EQ(outside, 0) << "marked outside the pictures";
}
