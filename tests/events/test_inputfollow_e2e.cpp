// The real program following its input on the simulated board under the X
// server the test script starts: the script gives the input another format
// and later takes the signal away. The window titles pass through the
// count-down, the switch and the loss in order, today's event file holds one
// format change and one lost input; with following off the system format
// stays.
#include "e2e.h"
#include "titlewatch.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

namespace {

using namespace e2e;

const char kInput[] = "1080i 50";
const char kDefault[] = "1080p 59.94";

void prepare(const char *script, int autoFollow)
{
    zivTestReset();
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>(script), nullptr, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
    QSettings(settingsPath(), QSettings::IniFormat).setValue("Settings/AutoFollowInput", autoFollow);
    // Each test counts only its own events.
    const QString events = eventFile();
    if (!events.isEmpty())
        QFile::remove(events);
}

QString current(const QString &input, const QString &system)
{
    return QString("Current Input: %1   System Setup: %2").arg(input, system);
}

QString announcement(const QString &input)
{
    return "New input detected, changing format to match " + input;
}

// The index of the first title from `from` on that satisfies the check, -1 if none.
int findTitle(const QStringList &titles, int from, const std::function<bool(const QString &)> &check)
{
    for (int k = std::max(0, from); k < titles.size(); ++k)
        if (check(titles[k]))
            return k;
    return -1;
}

} // namespace

TEST(InputFollowEndToEnd, ANewFormatIsTakenOverAndALostInputLoggedOnce)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    // The board's script counts from the opening of its channel, which comes
    // before the window shows: the new format comes late enough for the
    // watch below to see its count-down (five checks a second apart) even
    // when a loaded machine shows the window seconds after the opening, and
    // the loss well after the switch.
    prepare("8000:format=0x1380B219;30000:none", 1);
    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());

    // Up to the second announcement of the lost input: a second loss in a
    // row must write nothing more.
    const QString lost = announcement("No Input Signal");
    TitleWatch watch(window);
    ASSERT_TRUE(watch.watching());
    QStringList titles = watch.until([&](const QStringList &seen) { return seen.count(lost) >= 2; }, 120000);
    const std::string all = titles.join('\n').toStdString();
    ASSERT_GE(titles.count(lost), 2) << all;

    // The steps in order: the count-down under the short title, the
    // announcement, the full title of the switched system, then the same
    // for the lost input, whose system format stays.
    int at = findTitle(titles, 0, [&](const QString &t) {
        return t.contains(current(kInput, kDefault)) && t.endsWith("Build 216");
    });
    EXPECT_GE(at, 0) << all;
    at = findTitle(titles, at, [&](const QString &t) { return t == announcement(kInput); });
    EXPECT_GE(at, 0) << all;
    at = findTitle(titles, at, [&](const QString &t) {
        return t.startsWith("Viremo -  " + current(kInput, kInput) + "     (") && t.endsWith(" Build 216 /");
    });
    EXPECT_GE(at, 0) << all;
    at = findTitle(titles, at, [&](const QString &t) { return t.contains(current("No Input Signal", kInput)); });
    ASSERT_GE(at, 0) << all;
    EXPECT_GE(findTitle(titles, at, [&](const QString &t) { return t == lost; }), 0) << all;
    // Every title up to the check after the second announcement.
    titles = watch.until([](const QStringList &) { return false; }, 2500);
    for (int k = at; k < titles.size(); ++k) {
        if (titles[k].startsWith("Viremo")) {
            EXPECT_TRUE(titles[k].contains("System Setup: " + QString(kInput))) << titles[k].toStdString();
        }
    }

    const QString events = eventFile();
    const QStringList names = eventFields(events, 4);
    EXPECT_EQ(names.count("SignalChanged"), 1) << names.join(' ').toStdString();
    EXPECT_EQ(names.count("VideoInput"), 1) << names.join(' ').toStdString();
    const int changed = int(names.indexOf("SignalChanged"));
    if (changed >= 0) {
        EXPECT_EQ(eventFields(events, 6).value(changed),
                  "Signal format has changed from " + QString(kDefault) + " to " + kInput);
        EXPECT_LT(changed, names.indexOf("VideoInput"));
    }
    photograph(window, "inputfollow-e2e.png");
    EXPECT_TRUE(viremo.closeBy(window));
}

TEST(InputFollowEndToEnd, WithoutFollowingTheSystemFormatStays)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    prepare("1000:format=0x1380B219", 0);
    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());

    const QString differing = current(kInput, kDefault);
    TitleWatch watch(window);
    ASSERT_TRUE(watch.watching());
    QStringList titles = watch.until(
        [&](const QStringList &seen) { return !seen.isEmpty() && seen.last().contains(differing); }, 60000);
    ASSERT_TRUE(!titles.isEmpty() && titles.last().contains(differing)) << titles.join('\n').toStdString();
    // Longer than following would take (five checks and the switch).
    QElapsedTimer held;
    held.start();
    titles = watch.until([&](const QStringList &) { return held.elapsed() > 9000; }, 20000);
    for (const QString &title : titles)
        EXPECT_FALSE(title.startsWith("New input detected")) << title.toStdString();
    EXPECT_TRUE(titles.last().contains(differing)) << titles.last().toStdString();
    EXPECT_FALSE(eventFields(eventFile(), 4).contains("SignalChanged"));
    photograph(window, "inputfollow-off-e2e.png");
    EXPECT_TRUE(viremo.closeBy(window));
}
