// The program under the X server the test script starts, on the simulated
// board: "Scope Config" opened with the control bar's "Scope Setup" button,
// tiles, a selector and layout buttons clicked, a drop-down turned with the
// wheel, a host typed into an edit, the main window closed by the window system, then a restart that must bring
// back the same layout. Checks the settings file and the board's journal.
// (The key commands come with their own issue and are not driven here.)
#include "e2e.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QThread>

namespace {

using namespace e2e;

// Window coordinates: the control bar's first button ("Scope Setup") at the
// default width, and in "Scope Config" the layout buttons and tiles.
const QPoint kScopeSetup(1080 + 30, 618 + 30);
const QPoint kFourPanels(222 + 50, 24);
const QPoint kSixPanels(329 + 50, 24);
constexpr int kTileWidth = 304;
const QPoint kTile11(8 + kTileWidth + kTileWidth / 2, 48 + 212 + 106);
const QPoint kTile10(8 + kTileWidth + kTileWidth / 2, 48 + 106);
// In the option panel of the six-panel window: the A/V Sync selector, and
// for that type the tone drop-down and the time-source edit.
const QPoint kAvSyncSelector(1479, 344);
const QPoint kToneDropDown(1086, 116);
const QPoint kClockDropDown(1086, 141);
const QPoint kClockEdit(1086, 161);
const char *const kHost = "time.example.org";

// Panel 1's draw record carried the tone "Silence".
bool toneIsSilence(const QStringList &lines)
{
    for (const QString &line : lines.filter("set id=64007 ").filter(" index=1 ")) {
        const QString value2 = line.section(" value2=", 1).section(' ', 0, 0);
        if ((uint32_t(value2.toInt()) & 0xC0000000u) == 0x80000000u)
            return true;
    }
    return false;
}

bool hostSent(const QStringList &lines)
{
    return !lines.filter("set id=64026 ").filter(QString::fromLatin1("text=") + QByteArray(kHost).toHex()).isEmpty();
}

// Panel 1 was drawn as A/V Sync.
bool avSyncDrawn(const QStringList &lines)
{
    return !lines.filter("set id=64007 ").filter(" index=1 ").filter(" value=31 ").isEmpty();
}

// Panels 4 and 5 got zero draw records.
bool fourPanels(const QStringList &lines)
{
    const QStringList zero = lines.filter("set id=64007 mask=0x10570 ");
    return !zero.filter("index=4 ").isEmpty() && !zero.filter("index=5 ").isEmpty();
}

} // namespace

TEST(LayoutEndToEnd, ScopeConfigDrivesTheLayoutAndItSurvivesARestart)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    resetJournal();
    {
        Program viremo;
        const QString main = findWindow(viremo.pid(), "Viremo");
        ASSERT_FALSE(main.isEmpty());
        // The start-up splash covers the window until it goes; a click while
        // the window is still starting can be lost: clicked again until
        // Scope Config shows.
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
        const QString config = clickForWindow(viremo.pid(), main, kScopeSetup, "Scope Config");
        ASSERT_FALSE(config.isEmpty()) << "the Scope Setup button opened no Scope Config";
        const QImage six = photograph(config, "scopeconfig-e2e-6.png");
        EXPECT_EQ(six.size(), QSize(1576, 480));

        // Quadrant 11 (Waveform RGB): its tile gets the frame of the selection.
        click(config, kTile11);
        const auto tile11Framed = [](const QImage &image) {
            return image.pixelColor(kTile11.x() - kTileWidth / 2 + 2, kTile11.y()) == QColor(215, 215, 215);
        };
        QImage shot = photographUntil(config, "scopeconfig-e2e-11.png", tile11Framed);
        EXPECT_TRUE(tile11Framed(shot));

        // Quadrant 10 becomes A/V Sync; the wheel turns its tone to
        // "Silence" and its time source from the local clock to NTP; a
        // time-source host is typed into the edit that NTP enables.
        click(config, kTile10);
        click(config, kAvSyncSelector);
        EXPECT_TRUE(waitForJournal(avSyncDrawn));
        click(config, kToneDropDown, "5");
        EXPECT_TRUE(waitForJournal(toneIsSilence));
        click(config, kClockDropDown, "5");
        click(config, kClockEdit);
        run("xdotool", {"key", "ctrl+a"});
        run("xdotool", {"type", "--delay", "20", kHost});
        run("xdotool", {"key", "Return"});
        EXPECT_TRUE(waitForJournal(hostSent));
        photograph(config, "scopeconfig-e2e-avsync.png");
        click(config, kFourPanels);
        EXPECT_TRUE(waitForJournal(fourPanels));
        shot = photographUntil(config, "scopeconfig-e2e-4.png",
                               [](const QImage &image) { return image.size() == QSize(1256, 480); });
        EXPECT_EQ(shot.size(), QSize(1256, 480));
        ASSERT_TRUE(viremo.closeBy(main));
    }
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("quadrants/count_quad").toInt(), 4);
        EXPECT_EQ(settings.value("quadrants/quad11/type").toInt(), 4);
        EXPECT_EQ(settings.value("quadrants/quad10/type").toInt(), 31);
        EXPECT_EQ(settings.value("quadrants/quad10/synctone").toLongLong(), -2147483648LL);
        EXPECT_EQ(settings.value("quadrants/quad10/syncsrcclock").toString(), QString::fromLatin1(kHost));
    }
    // The tone reached panel 1's draw record; the host its own value.
    const QStringList lines = journal();
    EXPECT_TRUE(toneIsSilence(lines));
    EXPECT_TRUE(hostSent(lines));
    EXPECT_TRUE(fourPanels(lines));

    // Restart: the layout comes back as it was left.
    resetJournal();
    {
        Program viremo;
        const QString main = findWindow(viremo.pid(), "Viremo");
        ASSERT_FALSE(main.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
        const QString config = clickForWindow(viremo.pid(), main, kScopeSetup, "Scope Config");
        ASSERT_FALSE(config.isEmpty());
        EXPECT_EQ(photographUntil(config, "scopeconfig-e2e-restart.png",
                                  [](const QImage &image) { return image.size() == QSize(1256, 480); })
                      .size(),
                  QSize(1256, 480));
        click(config, kSixPanels);
        photographUntil(config, "scopeconfig-e2e-restart-6.png",
                        [](const QImage &image) { return image.size() == QSize(1576, 480); });
        ASSERT_TRUE(viremo.closeBy(main));
    }
    EXPECT_EQ(QSettings(settingsPath(), QSettings::IniFormat).value("quadrants/count_quad").toInt(), 6);
}
