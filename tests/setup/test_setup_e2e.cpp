// The set-up window in the real program under the test script's X server:
// opened from the control bar, photographed, changed with xdotool, and
// checked through the board's journal file, "config.xml" and the settings.
#include "e2e.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>

#include <optional>

namespace {

using namespace e2e;

// The control bar's "System Configuration" button in a 1280-wide window.
const QPoint kSetupButton(1080 + 67 + 30, 618 + 30);

// Whether a visible window of the program has a title starting with prefix now.
bool shows(qint64 pid, const QString &prefix)
{
    return !findWindow(pid, prefix, 0).isEmpty();
}

// Whether a journal line of a set of id carries every word given.
bool journalHas(int id, const QStringList &words)
{
    for (const QString &line : journal()) {
        if (!line.startsWith(QString("set id=%1 ").arg(id)))
            continue;
        const QStringList parts = line.split(' ');
        if (std::all_of(words.begin(), words.end(), [&](const QString &w) { return parts.contains(w); }))
            return true;
    }
    return false;
}

QVariant setting(const QString &key)
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    return settings.value(key);
}

// Whether a photograph shows the set-up window itself: a window just mapped
// by a busy GUI thread is photographed with what lies beneath it, and clicks
// sent then would land there too. The lists' grey stands beside their text.
bool showsLists(const QImage &shot)
{
    const QColor grey(84, 84, 84);
    return shot.pixelColor(420, 56) == grey && shot.pixelColor(420, 92) == grey && shot.pixelColor(420, 452) == grey;
}

} // namespace

TEST(SetupEndToEnd, ChangesReachTheBoardTheStoreAndTheSettings)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    resetJournal();

    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString main = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(main.isEmpty());
    // The start-up splash goes: a click meant for the window could land on it.
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));

    const QString setup = clickForWindow(viremo.pid(), main, kSetupButton, "Simulated Board (v8.0.216)");
    ASSERT_FALSE(setup.isEmpty()) << "no set-up window";
    const QImage shot = photographUntil(setup, "setup-window.png", showsLists);
    ASSERT_EQ(shot.size(), QSize(480, 814));
    ASSERT_TRUE(showsLists(shot)) << "the set-up window never showed its lists";
    EXPECT_EQ(shot.pixelColor(142, 300), QColor(0, 0, 0)); // between the labels and the lists
    // Opening the window sent no channel count and reopened nothing.
    EXPECT_TRUE(journal().filter(QRegExp("^(set id=100 |close$)")).isEmpty()) << "opening reopened the channel";

    // Channel count 16, then the pair 9/10.
    click(setup, QPoint(146 + 72 + 12, 656 + 12));
    EXPECT_TRUE(waitUntil([] { return journalHas(100, {"value=65535"}); }));
    EXPECT_TRUE(waitUntil([] { return setting("Settings/AudioChannels").toInt() == 16; }));
    click(setup, QPoint(146 + 12, 712 + 12));
    EXPECT_TRUE(waitUntil([] { return journalHas(228, {"value=4"}); }));

    // Scope VBlank off, the computer speakers on.
    click(setup, QPoint(146 + 210 + 12, 596 + 12));
    EXPECT_TRUE(waitUntil([] { return journalHas(735, {"value=0"}) && journalHas(64017, {"value=0"}); }));
    EXPECT_TRUE(waitUntil([] { return setting("Settings/ScopeVBlank").toInt() == 0; }));
    click(setup, QPoint(146 + 12, 620 + 12));
    EXPECT_TRUE(waitUntil([] { return storedDword("HKX\\Advanced\\AvHAL", "PlayAudioComputerSpeakers") == 1u; }));

    // An over-range X1 is clamped to the width.
    click(setup, QPoint(186 + 20, 548 + 12));
    run("xdotool", {"key", "ctrl+a", "type", "--delay", "50", "9999"});
    run("xdotool", {"key", "Tab"});
    EXPECT_TRUE(waitUntil([] { return journalHas(64008, {"extra2=1920"}); }));

    // A combo's popup is a window of its own: keys go to it once it shows,
    // and the next popup is asked for once the last has gone.
    const qsizetype windows = visibleWindows(viremo.pid()).size();
    const auto popUp = [&](QPoint at) {
        click(setup, at);
        return waitUntil([&] { return visibleWindows(viremo.pid()).size() > windows; }, 10000);
    };

    // Closed caption "CC2 (608)": the combo's popup, two rows down.
    ASSERT_TRUE(popUp(QPoint(300, 8 + 9 * 36 + 12))) << "no caption popup";
    run("xdotool", {"key", "--delay", "100", "Down", "Down", "Return"});
    EXPECT_TRUE(waitUntil([] { return setting("Settings/ccType").toInt() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == windows; }, 10000)) << "the popup stays";

    // Another back end: the window closes and reopens on the IP board.
    ASSERT_TRUE(popUp(QPoint(300, 8 + 12 * 36 + 12))) << "no back-end popup";
    run("xdotool", {"key", "--delay", "100", "Down", "Return"});
    const QString ip = findWindow(viremo.pid(), "IP Video (ST 2110) (v8.0.216)");
    ASSERT_FALSE(ip.isEmpty()) << "the set-up window did not reopen on the IP back end";
    EXPECT_TRUE(waitUntil([] { return journal().filter(QRegExp("^open board=1 ")).size() > 0; }));
    EXPECT_TRUE(waitUntil([] { return setting("board").toInt() == 1; }));
    const QImage ipShot = photographUntil(ip, "setup-window-ip.png", showsLists);
    ASSERT_EQ(ipShot.size(), QSize(480, 814));
    ASSERT_TRUE(showsLists(ipShot)) << "the reopened set-up window never showed its lists";

    // The update switch and the check with an answer file.
    click(ip, QPoint(8 + 12, 814 - 68 + 15));
    EXPECT_TRUE(waitUntil([] { return setting("CheckForUpdates").toString() == "false"; }));
    QFile answer(configPath("update-answer.txt"));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write("0\n\n\nThis is the newest version.\n");
    answer.close();
    // The automatic check at start stored its day; an up-to-date answer
    // changes nothing.
    const QVariant lastCheck = setting("LastUpdateTime");
    click(ip, QPoint(8 + 72, 814 - 38 + 15));
    const QString box = findWindow(viremo.pid(), "ZivorurEdiza");
    ASSERT_FALSE(box.isEmpty()) << "no update message";
    photograph(box, "setup-update.png");
    // A key sent before the box holds the focus is lost: focus it and ask again.
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        key(box, "Return");
        closed = waitUntil([&] { return !shows(viremo.pid(), "ZivorurEdiza"); }, 3000);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(setting("LastUpdateTime"), lastCheck);

    click(ip, QPoint(480 - 80 + 36, 814 - 38 + 15));
    EXPECT_TRUE(waitUntil([&] { return !shows(viremo.pid(), "IP Video"); }));
}
