// The program under the X server the test script starts, on the simulated
// board: the meter panel's Freeze, freeze-type menu and Line Sel clicked,
// the routing window opened from the control bar, then (with a loudness
// scale stored) the Config button and the dialog's Accept. Checked through
// the board's journal, the configuration store file and the settings.
#include "e2e.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

namespace {

using namespace e2e;

// Window coordinates at the default size (1280 by 850): the meter panel
// stands at (1080, 8); the control bar's routing button in column 2, row 3.
const QPoint kPanel(1080, 8);
const QPoint kFreeze = kPanel + QPoint(30, 425);
const QPoint kType = kPanel + QPoint(95, 425);
const QPoint kLineSel = kPanel + QPoint(30, 461);
const QPoint kConfig = kPanel + QPoint(155, 350);
// In the "Loudness Meter Config" dialog.
const QPoint kAccept(80, 358);
const QPoint kRouting(1080 + 2 * 67 + 30, 618 + 3 * 67 + 20);

bool journalHas(const QString &a, const QString &b)
{
    return e2e::waitForJournal([&](const QStringList &lines) { return !lines.filter(a).filter(b).isEmpty(); });
}

QString configDir()
{
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Korvane");
}

} // namespace

TEST(MetersEndToEnd, FreezeLineSelectRoutingAndLoudnessConfig)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    resetJournal();
    {
        Program viremo;
        const QString main = findWindow(viremo.pid(), "Viremo");
        ASSERT_FALSE(main.isEmpty());
        QThread::msleep(1500);
        photograph(main, "meters-e2e-level.png");
        click(main, kFreeze);
        EXPECT_TRUE(journalHas("set id=300 mask=0x10140 ", " value=3 ")) << "Freeze without a type freezes the frame";
        click(main, kType);
        run("xdotool", {"key", "l"});
        EXPECT_TRUE(journalHas("set id=300 mask=0x10140 ", " value=8 ")) << "Live while frozen is sent at once";
        click(main, kLineSel);
        EXPECT_TRUE(journalHas("set id=64008 mask=0x10560 ", " extra2=0 "));
        click(main, kRouting);
        const QString routing = findWindow(viremo.pid(), "Audio Routing");
        ASSERT_FALSE(routing.isEmpty()) << "the routing button opened no Audio Routing window";
        photograph(routing, "meters-e2e-routing.png");
        EXPECT_TRUE(journalHas("set id=226 mask=0x12140 ", " extra3=31 "));
        ASSERT_TRUE(viremo.closeBy(main));
    }
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("Settings/freeze_type").toInt(), 8);
        EXPECT_EQ(settings.value("scenes/last_scene").toInt(), 0);
        EXPECT_TRUE(settings.value("Audio Routing/visible").toBool());
        EXPECT_TRUE(settings.contains("Audio Routing/geometry"));
        EXPECT_TRUE(settings.contains("scenes/scene9/size"));
        settings.setValue("Settings/audioScaleType", 256);
    }
    {
        Program viremo;
        const QString main = findWindow(viremo.pid(), "Viremo");
        ASSERT_FALSE(main.isEmpty());
        QThread::msleep(1500);
        click(main, kConfig);
        const QString dialog = findWindow(viremo.pid(), "Loudness Meter Config");
        ASSERT_FALSE(dialog.isEmpty()) << "Config opened no dialog";
        photograph(dialog, "meters-e2e-config.png");
        click(dialog, kAccept);
        const QString store = QDir(configDir()).filePath("config.xml");
        EXPECT_TRUE(waitUntil(
            [&] {
                QFile file(store);
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("LoudnessMeterFormat8");
            },
            kCatchUpTimeoutMs))
            << "Accept saved the eight meters' set-up";
        photograph(main, "meters-e2e-loudness.png");
        ASSERT_TRUE(viremo.closeBy(main));
    }
}
