// The real program under the X server that the test script starts, on the
// simulated board: its window, its side column, the About box, and both
// ways out, with what they leave in the store, the settings and the board's
// journal. Driven with xdotool, photographed with ImageMagick.
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include "e2e.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <optional>

namespace {

using namespace e2e;

const QColor kWindowBackground(55, 55, 55);
// Window coordinates of the side column at the default width of 1280.
const QPoint kStrip(1075, 300);
const QPoint kScopeArea(500, 300);
const QPoint kFirstBarButton(1080 + 30, 618 + 30);
// At the default height the bar's last six buttons are one row of small
// ones under the third row; Info is the fifth.
const QPoint kInfoButton(1080 + 4 * 32 + 15, 618 + 199 + 15);
const int kSideColumn = 209;     // the scope view ends this far from the right
const int kMenuButtonHalf = 24;  // the view's 48-pixel menu button

void prepareStore()
{
    zivTestReset();
    uint32_t limit = 2, dither = 1;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\HKXUNC", "LimitSDI", &limit, KVCFG_WRITE);
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\HKXUNC", "Dither8Bit", &dither, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
}

} // namespace

TEST(ViremoEndToEnd, StartsShowsItsWindowAndEndsBothWaysRestoringTheStore)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    prepareStore();
    resetJournal();

    // First run: "-p" as the last argument, closed by the window system.
    {
        Program viremo("viremo", {"-p"});
        ASSERT_TRUE(viremo.started());
        const QString window = findWindow(viremo.pid(), "Viremo");
        ASSERT_FALSE(window.isEmpty()) << "no window titled Viremo";
        EXPECT_EQ(storedDword("HKX\\Advanced\\HKXUNC", "LimitSDI"), 0u);
        EXPECT_EQ(storedDword("HKX\\Advanced\\HKXUNC", "Dither8Bit"), 0u);
        EXPECT_EQ(storedDword("HKX\\Advanced\\AvHAL", "ShowVITCLines"), 1u);

        // Let the start-up splash go (its time runs from a start that is slow
        // on a loaded machine), then photograph the window alone.
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
        const QImage shot = photograph(window, "viremo-main.png");
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), QSize(1280, 850));
        EXPECT_EQ(shot.pixelColor(kStrip), kWindowBackground);
        EXPECT_EQ(shot.pixelColor(kScopeArea), QColor(0, 0, 0));
        EXPECT_NE(shot.pixelColor(kFirstBarButton), kWindowBackground);

        // At the default size the Info button is reachable: the About box
        // shows and goes again about six seconds later.
        click(window, kInfoButton);
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 2; }, kCatchUpTimeoutMs))
            << "no About box";
        QElapsedTimer shown;
        shown.start();
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
        EXPECT_GT(shown.elapsed(), 3000);

        EXPECT_TRUE(viremo.closeBy(window));
    }
    EXPECT_EQ(storedDword("HKX\\Advanced\\HKXUNC", "LimitSDI"), 2u);
    EXPECT_EQ(storedDword("HKX\\Advanced\\HKXUNC", "Dither8Bit"), 1u);
    EXPECT_EQ(storedDword("HKX\\Advanced\\VGA", "DisableFullScreenXO"), 1u);
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        EXPECT_TRUE(settings.contains("board"));
        EXPECT_EQ(settings.value("position").toRect().size(), QSize(1280, 850));
        EXPECT_EQ(settings.value("fullscreen").toString(), "false");
    }
    // The option panel's first-start values, as an outside INI reader sees
    // the keys QSettings escaped.
    EXPECT_EQ(run("python3", {"-c",
                              "import configparser,sys\n"
                              "p=configparser.ConfigParser(interpolation=None)\n"
                              "p.optionxform=str\n"
                              "p.read(sys.argv[1])\n"
                              "s=p['Settings']\n"
                              "print(s['Lockpan\\\\zoom'],s['100%25Marks'],s['intensity'],s['quality'],s['gratBrightness'])",
                              settingsPath()}),
              "1 1 50 60 50");
    QStringList lines = journal();
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("open board=0 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("set id=64002 ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("set id=602 ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("set id=64021 ")) << lines[3].toStdString();
    EXPECT_TRUE(lines.filter("set id=727 ").isEmpty());
    EXPECT_EQ(lines.last(), "close");

    // Second run: full screen by a double-click, then the menu's Quit.
    resetJournal();
    {
        Program viremo;
        ASSERT_TRUE(viremo.started());
        const QString window = findWindow(viremo.pid(), "Viremo");
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
        // A double-click on the scope area asks for full screen and shows the
        // view's menu button at its bottom right. Without a window manager
        // the window keeps its size, the side column its place.
        doubleClick(window, kScopeArea);
        // A busy GUI thread (software GL building the panels' meshes) may take
        // a while to act on the double-click: click the menu button until its
        // menu shows as a second window of the program.
        bool menuShown = false;
        for (int attempt = 0; attempt < 30 && !menuShown; ++attempt) {
            const QSize size = windowSize(window);
            const bool wholeScreen = size == QSize(1920, 1080);
            const int viewWidth = wholeScreen ? size.width() : size.width() - kSideColumn;
            if (attempt == 0)
                photograph(window, "viremo-fullscreen.png");
            click(window, QPoint(viewWidth - kMenuButtonHalf, size.height() - kMenuButtonHalf));
            menuShown = waitUntil([&] { return visibleWindows(viremo.pid()).size() >= 2; }, 2000);
        }
        ASSERT_TRUE(menuShown);
        photograph(window, "viremo-menu.png");
        run("xdotool", {"key", "Up", "Return"});
        EXPECT_EQ(viremo.exitCode(), 0);
    }
    EXPECT_EQ(storedDword("HKX\\Advanced\\HKXUNC", "LimitSDI"), 2u);
    EXPECT_EQ(storedDword("HKX\\Advanced\\HKXUNC", "Dither8Bit"), 1u);
    lines = journal();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_FALSE(lines.filter("set id=727 ").isEmpty());
    EXPECT_EQ(lines.last(), "close");
    QSettings settings(settingsPath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("fullscreen").toString(), "true");
    EXPECT_TRUE(settings.contains("position"));
}
