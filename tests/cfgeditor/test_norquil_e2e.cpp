// The real program under the X server that the test script starts: it opens
// a prepared config.xml, shows its window, and ends cleanly when the user
// presses "Close". Driven with xdotool, photographed with ImageMagick.
#include "e2e.h"

#include <zivereraz.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

using namespace e2e;

const int kStartTimeoutMs = 20000;
// The bottom row's right-most button is "Close"; the window's margin is 11.
const int kCloseButtonInsetX = 30;
const int kCloseButtonInsetY = 22;
// A window with anything drawn in it spreads its grey levels beyond this.
const double kPaintedSpread = 0.02;

struct Shot {
    double mean = 0;
    double spread = 0;
};

// Photographs the window itself (not the shared root window) and measures it.
Shot photographAndMeasure(const QString &window, const QString &path)
{
    QFile::remove(path);
    int exitCode = -1;
    run("import", {"-window", window, path}, &exitCode);
    Shot shot;
    if (exitCode != 0 || !QFile::exists(path))
        return shot;
    const QStringList figures = run("convert", {path, "-colorspace", "Gray", "-format",
                                                "%[fx:mean] %[fx:standard_deviation]", "info:"})
                                    .split(' ');
    if (figures.size() == 2) {
        shot.mean = figures[0].toDouble();
        shot.spread = figures[1].toDouble();
    }
    return shot;
}

// Waits until the window shows something rather than for a fixed time.
Shot photographOncePainted(const QString &window, const QString &path)
{
    Shot shot;
    waitUntil(
        [&] {
            shot = photographAndMeasure(window, path);
            return shot.spread > kPaintedSpread;
        },
        kStartTimeoutMs);
    return shot;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(NorquilEndToEnd, OpensAPreparedStoreShowsItsWindowAndClosesCleanly)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";

    char dir[KVOS_MAX_PATH] = {};
    ASSERT_EQ(kvOSGetConfigDir(dir, 0), 0);
    const QString config = QFile::decodeName(dir) + "config.xml";
    const KVCFGHANDLE store = kvCFGOpen(QFile::encodeName(config).constData(), 0);
    uint32_t baud = 38400;
    ASSERT_EQ(kvCFGValueDword(store, "HKX\\Panel", "BaudRate", &baud, KVCFG_WRITE), 0);
    ASSERT_EQ(kvCFGValueString(store, "HKX\\Panel", "comPort", const_cast<char *>("/dev/ttyUSB0"),
                               nullptr, KVCFG_WRITE), 0);
    ASSERT_EQ(kvCFGSave(store, nullptr, 0), 0);
    kvCFGClose(store, 0);
    const QByteArray prepared = fileBytes(config);
    ASSERT_FALSE(prepared.isEmpty());

    Program norquil("norquil");
    ASSERT_TRUE(norquil.started());

    const QString window = findWindow(norquil.pid(), "Norquil", kStartTimeoutMs);
    ASSERT_FALSE(window.isEmpty()) << "no window titled Norquil";
    EXPECT_EQ(run("xdotool", {"getwindowname", window}), QStringLiteral("Norquil"));
    // Other whole-program tests may share the X server: keep to a corner of
    // the screen of our own, on top.
    const QStringList display = run("xdotool", {"getdisplaygeometry"}).split(' ');
    ASSERT_EQ(display.size(), 2);
    run("xdotool", {"windowmove", window, QString::number(qMax(0, display[0].toInt() - 700)),
                    QString::number(qMax(0, display[1].toInt() - 520))});
    run("xdotool", {"windowraise", window});

    const QString shotDir = QStringLiteral(VIREMO_BINARY_DIR "/screenshots");
    QDir().mkpath(shotDir);
    const QString path = shotDir + "/norquil-e2e.png";
    const Shot shot = photographOncePainted(window, path);
    ASSERT_TRUE(QFile::exists(path));
    // The window is the dark theme, not blank.
    EXPECT_LT(shot.mean, 0.4) << "window is not dark";
    EXPECT_GT(shot.spread, kPaintedSpread) << "window shows nothing";

    const QString geometry = run("xdotool", {"getwindowgeometry", "--shell", window});
    int width = 0, height = 0;
    for (const QString &line : geometry.split('\n')) {
        const QStringList pair = line.split('=');
        if (pair.size() != 2)
            continue;
        if (pair[0] == "WIDTH") width = pair[1].toInt();
        if (pair[0] == "HEIGHT") height = pair[1].toInt();
    }
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);

    // Press "Close" as a user would.
    run("xdotool", {"windowraise", window});
    run("xdotool", {"mousemove", "--window", window, QString::number(width - kCloseButtonInsetX),
                    QString::number(height - kCloseButtonInsetY), "click", "1"});
    EXPECT_EQ(norquil.exitCode(kStartTimeoutMs), 0) << "Norquil did not end cleanly after Close";
    EXPECT_EQ(fileBytes(config), prepared) << "nothing was edited, so nothing may be written";
}
