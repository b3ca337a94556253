// The real program on a still (the simulator's file source) under the X
// server that the test script starts, driven with xdotool and photographed
// with ImageMagick: crosshairs placed and taken away, the wheel's zoom, the
// right click's reset, a drag's pan and the horizontal-only Ctrl+wheel.
#include "e2e.h"
#include "settingsvmo.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

namespace {

const int kStartTimeoutMs = 30000;
const int kSideColumn = 209;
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

// The simulator plays the still; one full-size quadrant in a 1280 by 850 window.
void prepare(const QString &still)
{
    zivTestReset();
    const QByteArray input = ("file:" + still).toUtf8();
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", const_cast<char *>(input.constData()), nullptr,
                     KVCFG_WRITE);
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    zivTestReset();
    QSettingsVmo settings;
    settings.clear();
    settings.setValue("quadrants/count_quad", 1);
    settings.setValue("quadrants/quad00/type", 1);
    settings.setValue("position", QRect(0, 0, 1280, 850));
    settings.sync();
}

// The window driven with xdotool, with modifiers held around a click.
class Pointer {
public:
    explicit Pointer(const QString &window) : m_window(window) {}
    QImage shot(const QString &name)
    {
        QThread::msleep(1500);
        return e2e::photograph(m_window, "overlay-" + name + ".png").convertToFormat(QImage::Format_RGB32);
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
    QImage before;
    QElapsedTimer clock;
    clock.start();
    QSize view;
    do {
        before = program.shot("start");
        view = QSize(before.width() - kSideColumn, before.height());
    } while (boxCorner(before, view).x() < 0 && clock.elapsed() < 60000);
    const QPoint corner = boxCorner(before, view);
    ASSERT_GE(corner.x(), 0) << "the still never showed";

    // Shift+click draws a "+" at the click; Shift+Alt+click takes it away.
    const QPoint p(corner.x() / 2, view.height() / 2);
    const QRect around(p - QPoint(15, 20), QSize(30, 30));
    program.click(p, "shift", 1);
    const QImage plus = program.shot("plus");
    EXPECT_GT(changed(before, plus, around), 5);
    program.click(QPoint(20, 20), "shift+alt", 1);
    EXPECT_LE(changed(before, program.shot("unplus"), around), 2);
    // Shift+right click clears all.
    program.click(p, "shift", 1);
    program.click(p + QPoint(0, 60), "shift", 1);
    program.click(QPoint(20, 20), "shift", 3);
    const QImage cleared = program.shot("cleared");
    EXPECT_LE(changed(before, cleared, around), 2);
    EXPECT_LE(changed(before, cleared, around.translated(0, 60)), 2);

    // The wheel zooms about the centre: the box grows both ways.
    program.moveTo(QPoint(view.width() / 2, view.height() / 2));
    program.xdo({"click", "4"});
    const QImage zoomed = program.shot("zoom");
    const QPoint zc = boxCorner(zoomed, view);
    EXPECT_LT(zc.x(), corner.x() - 5);
    EXPECT_LT(zc.y(), corner.y() - 5);
    // "Zoom: 1.1" in green at the bottom right.
    int green = 0;
    for (int y = view.height() - 36; y < view.height(); ++y)
        for (int x = view.width() - 120; x < view.width(); ++x)
            green += qGreen(zoomed.pixel(x, y)) > 150 && qRed(zoomed.pixel(x, y)) < 100;
    EXPECT_GT(green, 10);
    // A right click returns the picture pixel for pixel.
    program.click(QPoint(view.width() / 2, view.height() / 2), "", 3);
    const QImage reset = program.shot("reset");
    EXPECT_EQ(changed(before, reset, QRect(QPoint(0, 0), view - QSize(1, 1))), 0);

    // A left drag moves the picture by the drag distance.
    const QPoint from(view.width() / 2, view.height() / 2), by(40, 25);
    program.moveTo(from);
    program.xdo({"mousedown", "1"});
    program.moveTo(from + by / 2);
    program.moveTo(from + by);
    program.xdo({"mouseup", "1"});
    EXPECT_EQ(boxCorner(program.shot("pan"), view), corner + by);
    program.click(QPoint(view.width() / 2, view.height() / 2), "", 3);

    // Ctrl+wheel zooms horizontally only.
    program.moveTo(QPoint(view.width() / 2, view.height() / 2));
    program.xdo({"keydown", "ctrl"});
    program.xdo({"click", "4"});
    program.xdo({"keyup", "ctrl"});
    const QPoint hc = boxCorner(program.shot("hzoom"), view);
    EXPECT_LT(hc.x(), corner.x() - 5);
    EXPECT_NEAR(hc.y(), corner.y(), 1);
}
