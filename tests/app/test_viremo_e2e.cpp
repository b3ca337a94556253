// The real program under the X server that the test script starts, on the
// simulated board: its window, its side column, the About box, and both
// ways out, with what they leave in the store, the settings and the board's
// journal. Driven with xdotool, photographed with ImageMagick.
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include "e2e.h"
#include "titlewatch.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

using namespace e2e;

const QColor kWindowBackground(55, 55, 55);
// Window coordinates of the side column at the default width of 1280.
const QPoint kStrip(1075, 300);
const QPoint kScopeArea(500, 300);
// Above the picture panel's letterboxed bars: black in the scope area (the
// default chromaticity panel is the light display).
const QPoint kScopeBlack(20, 20);
const QPoint kFirstBarButton(1080 + 30, 618 + 30);
// At the default height the bar's last six buttons are one row of small
// ones under the third row; Info is the fifth.
const QPoint kInfoButton(1080 + 4 * 32 + 15, 618 + 199 + 15);
const int kSideColumn = 209;     // the scope view ends this far from the right
const int kMenuButtonHalf = 24;  // the view's 48-pixel menu button

// The red the board writes NO SIGNAL in (the status page's fault colour).
bool noSignalRed(const QColor &c)
{
    return c.red() > 220 && c.green() < 90 && c.blue() < 90;
}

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
        EXPECT_EQ(shot.pixelColor(kScopeBlack), QColor(0, 0, 0));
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
        // A double-click on the scope area asks for full screen: the scopes
        // fill the window, with the view's menu button at its bottom right,
        // also where no window manager makes the window the screen's size.
        // Escape brings the side column back, as does a second double-click.
        const auto columnShown = [](const QImage &shot) {
            return shot.pixelColor(kStrip) == kWindowBackground && shot.pixelColor(kFirstBarButton) != kWindowBackground;
        };
        for (const char *way : {"escape", "double-click"}) {
            doubleClick(window, kScopeArea);
            EXPECT_FALSE(columnShown(photographUntil(window, QStringLiteral("viremo-fullscreen-%1.png").arg(way),
                                                     [&](const QImage &shot) { return !columnShown(shot); })))
                << way;
            if (QByteArray(way) == "escape")
                key(window, "Escape");
            else
                doubleClick(window, kScopeArea);
            EXPECT_TRUE(columnShown(photographUntil(window, QStringLiteral("viremo-windowed-%1.png").arg(way),
                                                    columnShown)))
                << way;
        }
        doubleClick(window, kScopeArea);
        // A busy GUI thread (software GL building the panels' meshes) may take
        // a while to act on the double-click: click the menu button until its
        // menu shows as a second window of the program.
        bool menuShown = false;
        for (int attempt = 0; attempt < 30 && !menuShown; ++attempt) {
            const QSize size = windowSize(window);
            if (attempt == 0)
                photograph(window, "viremo-fullscreen.png");
            click(window, QPoint(size.width() - kMenuButtonHalf, size.height() - kMenuButtonHalf));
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

// A lost input on the default six-panel view: the title says so within two
// seconds of the loss and the scope area goes dark (a black picture that
// says NO SIGNAL, empty scopes). The loss is timed by the script from the first opening of the
// main channel, which the board's journal shows.
TEST(ViremoEndToEnd, LostInputShowsInTheTitleAndTheScopesGoDark)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    constexpr int kLossMs = 20000;
    zivTestReset();
    const QByteArray script = QByteArray::number(kLossMs) + ":none";
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>(script.constData()), nullptr,
                     KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
    resetJournal();

    QElapsedTimer clock;
    clock.start();
    Program viremo;
    ASSERT_TRUE(viremo.started());
    qint64 opened = -1;
    for (int i = 0; i < 1500 && opened < 0; ++i) {
        for (const QString &line : journal())
            if (line.startsWith("open ")) {
                opened = clock.elapsed();
                break;
            }
        if (opened < 0)
            QThread::msleep(20);
    }
    ASSERT_GE(opened, 0) << "the main channel never opened";
    const QString window = findWindow(viremo.pid(), "Viremo", 60000);
    ASSERT_FALSE(window.isEmpty());

    // The share of vivid pixels in the scope area: the bars, the traces and
    // the meter bars are vivid; the graticules are grey or dim, so a board
    // without input leaves next to none.
    // The picture panel is the first of the three columns' top row.
    auto picturePanel = [](const QImage &shot) {
        return QRect(0, 0, (shot.width() - kSideColumn) / 3, shot.height() / 2);
    };
    auto brightShare = [&](const QImage &shot) {
        const QRect area(0, 0, std::max(1, shot.width() - kSideColumn), shot.height() - 60);
        long bright = 0, all = 0;
        for (int y = area.top(); y < area.bottom(); y += 4)
            for (int x = area.left(); x < area.right(); x += 4, ++all) {
                if (picturePanel(shot).contains(x, y) && noSignalRed(shot.pixelColor(x, y)))
                    continue;
                const QColor c = shot.pixelColor(x, y);
                const int high = std::max({c.red(), c.green(), c.blue()});
                const int low = std::min({c.red(), c.green(), c.blue()});
                bright += high > 120 && high - low > 80;
            }
        return double(bright) / double(std::max(1L, all));
    };
    ASSERT_LT(clock.elapsed(), opened + kLossMs - 2000) << "the window came up too late to see the signal";
    const QImage live = photographUntil(window, "lost-input-live.png",
                                        [&](const QImage &shot) { return brightShare(shot) > 0.03; }, 20000);
    EXPECT_GT(brightShare(live), 0.03) << "the bars before the loss";

    // Polled from before the loss: no title read after two seconds past it
    // (each read counted from when it was asked for, so a slow read never
    // blames the program) may still name the input.
    // Each read is one round trip on the test's own connection to the X
    // server, so the reads can come often without costing a tool's start.
    const qint64 loss = opened + kLossMs;
    qint64 lateOld = -1;
    bool lostShown = false;
    QStringList seen;
    TitleWatch titles(window);
    ASSERT_TRUE(titles.watching());
    while (!lostShown && clock.elapsed() < loss + 30000) {
        const qint64 asked = clock.elapsed();
        const QString title = titles.title();
        seen << QString::number(asked - loss) + " ms: " + title;
        lostShown = title.contains("Current Input: No Input Signal");
        if (!lostShown && asked > loss + 2000 + 150 && lateOld < 0)
            lateOld = asked - loss;
        QThread::msleep(50);
    }
    SCOPED_TRACE(seen.mid(std::max(0, int(seen.size()) - 6)).join('\n').toStdString());
    ASSERT_TRUE(lostShown) << "the title never said the input was lost";
    // Two seconds, plus the journal's granularity.
    EXPECT_LT(lateOld, 0) << "the title still named the input " << lateOld << " ms after the loss";
    const QImage dark = photographUntil(window, "lost-input-dark.png",
                                        [&](const QImage &shot) { return brightShare(shot) < 0.003; }, 20000);
    EXPECT_LT(brightShare(dark), 0.003) << "picture and scopes keep the last input";
    // The text across the middle of the picture panel.
    const QRect picture = picturePanel(dark);
    int marked = 0, above = 0, below = 0;
    for (int y = picture.top(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x)
            if (noSignalRed(dark.pixelColor(x, y))) {
                ++marked;
                (y < picture.center().y() ? above : below)++;
            }
    EXPECT_GT(marked, 200) << "no NO SIGNAL on the picture panel";
    EXPECT_GT(above, marked / 4) << "NO SIGNAL off the middle";
    EXPECT_GT(below, marked / 4) << "NO SIGNAL off the middle";
    EXPECT_TRUE(viremo.closeBy(window));
}
