// The program under the X server the test script starts, on the simulated
// board: the meter panel's Freeze, freeze-type menu and Line Sel clicked,
// the routing window opened from the control bar, a scene loaded and a cell
// clicked in it, then (with a loudness
// scale stored) the Config button and the dialog's Accept. Checked through
// the board's journal, the configuration store file and the settings.
#include "e2e.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <map>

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
const int kSceneRowHeight = 26;

// In the "Audio Routing" window at range 8: the matrix cell of source x and
// output y, and the scene list's rows ("Default", "Scene 1" .. "Scene 9")
// beside the matrix.
QPoint routingCell(int x, int y)
{
    return QPoint(56 + 24 * x + 12, 56 + 24 * y + 12);
}
QPoint sceneRow(int scene)
{
    return QPoint(56 + 24 * 8 + 12 + 40, 56 + kSceneRowHeight * scene + kSceneRowHeight / 2);
}

// The masks the board was last sent for each output (MCV_AUDIO_ROUTE), and
// how many route blocks it got in all.
struct Routes {
    std::map<int, uint32_t> mask;
    int blocks = 0;
};
Routes routesSent()
{
    static const QRegularExpression line("^set id=226 .* extra3=(\\d+) .* value=(-?\\d+) ");
    Routes out;
    for (const QString &l : journal()) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch()) {
            out.mask[m.captured(1).toInt()] = uint32_t(m.captured(2).toInt());
            ++out.blocks;
        }
    }
    return out;
}

// Waits until all 32 outputs were sent again after `before` blocks and
// output 5 then carries `mask`.
bool sceneSent(int before, uint32_t mask)
{
    return waitForJournal([&](const QStringList &) {
        const Routes r = routesSent();
        return r.blocks >= before + 32 && r.mask.count(5) && r.mask.at(5) == mask;
    });
}

bool journalHas(const QString &a, const QString &b)
{
    return e2e::waitForJournal([&](const QStringList &lines) { return !lines.filter(a).filter(b).isEmpty(); });
}

} // namespace

TEST(MetersEndToEnd, FreezeLineSelectRoutingAndLoudnessConfig)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    resetJournal();
    {
        Program viremo;
        ASSERT_TRUE(viremo.started());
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
        const QString routing = clickForWindow(viremo.pid(), main, kRouting, "Audio Routing");
        ASSERT_FALSE(routing.isEmpty()) << "the routing button opened no Audio Routing window";
        photograph(routing, "meters-e2e-routing.png");
        EXPECT_TRUE(journalHas("set id=226 mask=0x12140 ", " extra3=31 "));
        // Scene 3, then source 2 added to output 5: one block with both.
        int before = routesSent().blocks;
        click(routing, sceneRow(3));
        EXPECT_TRUE(sceneSent(before, 1u << 5)) << "Scene 3 sent no routes";
        click(routing, routingCell(2, 5));
        EXPECT_TRUE(waitForJournal([](const QStringList &) {
            const Routes r = routesSent();
            return r.mask.count(5) && r.mask.at(5) == ((1u << 5) | (1u << 2));
        })) << "the cell's click sent no route";
        photograph(routing, "meters-e2e-routing-scene3.png");
        // "Default" gives the identity back, Scene 3 its stored change.
        before = routesSent().blocks;
        click(routing, sceneRow(0));
        EXPECT_TRUE(sceneSent(before, 1u << 5)) << "Default did not restore output 5";
        before = routesSent().blocks;
        click(routing, sceneRow(3));
        EXPECT_TRUE(sceneSent(before, (1u << 5) | (1u << 2))) << "Scene 3 lost the cell";
        ASSERT_TRUE(viremo.closeBy(main));
    }
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("Settings/freeze_type").toInt(), 8);
        EXPECT_EQ(settings.value("scenes/last_scene").toInt(), 3);
        // Arrays count from 1: entry 6 is output 5.
        EXPECT_EQ(settings.value("scenes/scene3/6/scene3").toUInt(), (1u << 5) | (1u << 2));
        EXPECT_EQ(settings.value("scenes/scene4/6/scene4").toUInt(), 1u << 5);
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
        const QString dialog = clickForWindow(viremo.pid(), main, kConfig, "Loudness Meter Config");
        ASSERT_FALSE(dialog.isEmpty()) << "Config opened no dialog";
        photograph(dialog, "meters-e2e-config.png");
        click(dialog, kAccept);
        const QString store = configPath("config.xml");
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
