// The program under the X server the test script starts, on the simulated
// board's colour bars: a bounded run of what once left panels blank until a
// restart (layout switches by key, preset save and load, round trips to the
// Hex view, option boxes clicked in Scope Config). After every step each
// panel of the layout must show something again: a panel that stays black
// is a panel that went silently empty.
#include "e2e.h"

#include <drawflags.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

using namespace e2e;

// The scope view at the default window: everything left of the side column.
const QRect kScopeView(0, 0, 1071, 850);
const QPoint kDataButton(1080 + 30, 618 + 134 + 30);
const QPoint kScopeSetupButton(1080 + 30, 618 + 30);
// Scope Config with six panels: its tiles, and the option boxes of the
// histogram's tile (the option group stands 648 pixels from the right
// edge).
constexpr int kOptionsPanel = 5;
QPoint configTile(int panel)
{
    return QPoint(8 + 304 * (panel % 3) + 152, 48 + 212 * (panel / 3) + 106);
}
const QPoint kGraticuleBox(1576 - 648 + 8 + 8, 50 + 8 + 9);
const QPoint kOnlyLumaBox(1576 - 648 + 132 + 8, 50 + 8 + 9);
constexpr int kRounds = 3;
// A panel shows something when this many of its pixels are lit.
constexpr int kLitPixels = 200;

// The panel grid of a layout inside the scope view.
QList<QRect> panelRects(int count)
{
    const int columns = count == 6 ? 3 : (count == 1 ? 1 : 2);
    const int rows = count >= 4 ? 2 : 1;
    QList<QRect> out;
    const int w = kScopeView.width() / columns, h = kScopeView.height() / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            out << QRect(c * w, r * h, w, h).adjusted(w / 10, h / 10, -w / 10, -h / 10);
    return out;
}

// Pixels lit in `before` that are dark in `after`: what a panel lost (a
// graticule at half brightness is about 50 of 255).
int lostPixels(const QImage &before, const QImage &after, const QRect &area)
{
    int lost = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
            lost += std::max({a.red(), a.green(), a.blue()}) > 35 && std::max({b.red(), b.green(), b.blue()}) < 15;
        }
    return lost;
}

int litPixels(const QImage &image, const QRect &area)
{
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            lit += std::max({c.red(), c.green(), c.blue()}) > 60 ? 1 : 0;
        }
    return lit;
}

// The panels that stay dark; waits for the GUI to catch up first.
QStringList blankPanels(const QString &window, int count, const QString &step)
{
    QStringList blank;
    const QString name = "stress-" + QString(step).replace(' ', '-') + ".png";
    photographUntil(window, name, [&](const QImage &shot) {
        blank.clear();
        const QList<QRect> rects = panelRects(count);
        for (int i = 0; i < rects.size(); ++i)
            if (shot.size() != QSize(1280, 850) || litPixels(shot, rects[i]) < kLitPixels)
                blank << QString::number(i);
        return blank.isEmpty();
    });
    return blank;
}

// Draw records in the board's journal for one panel: zero ones (draw type 0
// in value2: a panel the layout drops) or real ones.
int drawRecords(const QStringList &lines, int panel, bool zero)
{
    int n = 0;
    for (const QString &line : lines.filter("set id=64007 ").filter(QStringLiteral(" index=%1 ").arg(panel)))
        n += line.contains(" value2=0 ") == zero ? 1 : 0;
    return n;
}

// The draw flags of the panel's last real record.
std::optional<uint32_t> lastFlags(const QStringList &lines, int panel)
{
    const QStringList records = lines.filter("set id=64007 ").filter(QStringLiteral(" index=%1 ").arg(panel));
    for (auto record = records.crbegin(); record != records.crend(); ++record) {
        const QString flags = record->section(" value2=", 1).section(' ', 0, 0);
        if (flags != "0")
            return uint32_t(flags.toLongLong());
    }
    return std::nullopt;
}

// Presses the keys and waits until the board saw the layout they ask for:
// the GUI has then rebuilt the panels, and a photograph shows the result.
bool layoutKey(const QString &window, const char *keys, int panel, bool zero)
{
    const int before = drawRecords(journal(), panel, zero);
    key(window, keys);
    // A key alone can wait unread in the X connection until the next event
    // arrives (seen under software GL): a small pointer move follows it, as
    // a user's hand usually does.
    run("xdotool", {"mousemove", "--window", window, "500", "300"});
    run("xdotool", {"mousemove", "--window", window, "502", "301"});
    return waitForJournal([&](const QStringList &lines) { return drawRecords(lines, panel, zero) > before; });
}

// The program's log (it names it "ZivorurEdiza"), in the state folder the
// test's home points at.
QString programLog()
{
    char dir[4096] = {};
    zivStateDir(dir, sizeof dir);
    return QString::fromUtf8(dir) + "ZivorurEdiza.log";
}

QByteArray logFrom(qint64 offset)
{
    QFile file(programLog());
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.readAll();
}

} // namespace

TEST(PanelsStressEndToEnd, NoPanelStaysBlankAfterLayoutsPresetsAndTheHexView)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    resetJournal();
    Program viremo;
    const QString main = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
    ASSERT_TRUE(blankPanels(main, 6, "start").isEmpty());
    // The six panels at rest, two photographs alike: what they show again
    // after the hex view and the option clicks. A photograph is only as new
    // as the program's last drawing: on a loaded machine the hex view still
    // stood over the panels in two photographs after it had been left, and
    // counted as lit panels.
    const QList<QRect> six = panelRects(6);
    const auto alike = [&](const QImage &a, const QImage &b, const QRect &area) {
        return lostPixels(a, b, area) + lostPixels(b, a, area) < area.width() * area.height() / 400;
    };
    const auto asAtRest = [&](const QImage &reference, const QImage &shot) {
        return std::all_of(six.begin(), six.end(), [&](const QRect &area) { return alike(reference, shot, area); });
    };
    QImage atRest;
    photographUntil(main, "stress-at-rest.png", [&](const QImage &shot) {
        const bool settled = !atRest.isNull() && asAtRest(atRest, shot);
        atRest = shot;
        return settled;
    });
    // A panel that the board stops serving starts over by itself after a
    // while and logs it: the photographs would then miss the fault, the log
    // does not (from here on: a start on a loaded machine may be slow).
    const qint64 logStart = QFile(programLog()).size();

    const auto check = [&](int count, const QString &step) {
        const QStringList blank = blankPanels(main, count, step);
        EXPECT_TRUE(blank.isEmpty()) << step.toStdString() << ": panels " << blank.join(',').toStdString()
                                     << " stayed blank";
        return blank.isEmpty();
    };

    for (int round = 0; round < kRounds; ++round) {
        const QString r = QString::number(round);
        ASSERT_TRUE(layoutKey(main, "alt+4", 4, true)) << "alt+4 did not reach the board";
        if (!check(4, r + " alt+4"))
            break;
        ASSERT_TRUE(layoutKey(main, "alt+6", 5, false)) << "alt+6 did not reach the board";
        if (!check(6, r + " alt+6"))
            break;
        key(main, "ctrl+alt+shift+1");   // save preset 1
        ASSERT_TRUE(layoutKey(main, "alt+2", 2, true)) << "alt+2 did not reach the board";
        if (!check(2, r + " alt+2"))
            break;
        // Load preset 1: six panels again.
        ASSERT_TRUE(layoutKey(main, "ctrl+alt+1", 5, false)) << "the preset did not reach the board";
        if (!check(6, r + " preset"))
            break;
        // Hex view and back: the panels show what they showed at rest.
        click(main, kDataButton);
        const QImage hex = photographUntil(main, "stress-" + r + "-hex.png",
                                           [&](const QImage &shot) { return !asAtRest(atRest, shot); });
        ASSERT_FALSE(asAtRest(atRest, hex)) << "round " << round << ": the hex view did not show";
        click(main, kDataButton);
        const QImage back = photographUntil(main, "stress-" + r + "-hex-view.png",
                                            [&](const QImage &shot) { return asAtRest(atRest, shot); });
        if (!asAtRest(atRest, back)) {
            ADD_FAILURE() << "round " << round << ": after the hex view the panels do not show what they did";
            break;
        }
    }

    // Scope Config's option boxes clicked as a user does, on the histogram's
    // tile: Graticule off and on, Luma / Hue Only on and off. Each click reaches
    // the board as the panel's draw record; after each the panels show
    // something, and back at the start the histogram has all it had then
    // (its graticule included).
    const QRect panel = panelRects(6)[kOptionsPanel];
    const QString config = clickForWindow(viremo.pid(), main, kScopeSetupButton, "Scope Config");
    ASSERT_FALSE(config.isEmpty()) << "Scope Config did not open";
    // Photographs take the screen: Scope Config stands over the program
    // while it is clicked and off the screen while the program is
    // photographed.
    const auto showConfig = [&](bool shown) {
        run("xdotool", {"windowmove", "--sync", config, "0", shown ? "560" : "1100"});
        QThread::msleep(200);
    };
    run("xdotool", {"windowmove", "--sync", main, "0", "0"});
    showConfig(true);
    click(config, configTile(kOptionsPanel));
    QThread::msleep(300);
    photograph(config, "stress-options-config.png");
    // Each click is seen through the record it asks for (its flag set or
    // cleared): any other record of the panel arriving meanwhile is no sign
    // that the click was taken, and going on after one put the toggles out
    // of step with the boxes on a loaded machine.
    const struct {
        QPoint box;
        const char *step;
        uint32_t flag;
        bool set;
    } toggles[] = {{kGraticuleBox, "graticule off", DF_GRATICULE_OFF, true},
                   {kGraticuleBox, "graticule on", DF_GRATICULE_OFF, false},
                   {kOnlyLumaBox, "only luma on", DF_ONLY_LUMA, true},
                   {kOnlyLumaBox, "only luma off", DF_ONLY_LUMA, false}};
    for (int round = 0; round < kRounds; ++round) {
        for (const auto &t : toggles) {
            const QString step = QString::number(round) + " " + t.step;
            showConfig(true);
            click(config, t.box);
            ASSERT_TRUE(waitForJournal([&](const QStringList &lines) {
                const std::optional<uint32_t> flags = lastFlags(lines, kOptionsPanel);
                return flags && bool(*flags & t.flag) == t.set;
            })) << step.toStdString() << " did not reach the board";
            showConfig(false);
            ASSERT_TRUE(check(6, step));
            if (round == 0 && t.box == kGraticuleBox && QByteArray(t.step).endsWith("off")) {
                // The comparison below sees a graticule: without it the
                // panel has lost much of what it showed.
                QImage bare;
                photographUntil(main, "stress-options-no-graticule.png", [&](const QImage &shot) {
                    bare = shot;
                    return lostPixels(atRest, shot, panel) > panel.width() * panel.height() / 400;
                });
                EXPECT_GT(lostPixels(atRest, bare, panel), panel.width() * panel.height() / 400)
                    << "Graticule off left the panel as it was";
            }
        }
        QImage back;
        photographUntil(main, "stress-options-" + QString::number(round) + ".png", [&](const QImage &shot) {
            back = shot;
            return lostPixels(atRest, shot, panel) < panel.width() * panel.height() / 400;
        });
        EXPECT_LT(lostPixels(atRest, back, panel), panel.width() * panel.height() / 400)
            << "round " << round << ": the histogram lost part of what it showed (its graticule?)";
    }
    ASSERT_TRUE(viremo.closeBy(main));
    const QByteArray log = logFrom(logStart);
    EXPECT_FALSE(log.contains("had no picture from the board")) << log.toStdString();
}
