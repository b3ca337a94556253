// The program under the X server the test script starts, on the simulated
// board's colour bars: a bounded run of what once left panels blank until a
// restart (layout switches by key, preset save and load, round trips to the
// Hex view). After every step each panel
// of the layout must show something again: a panel that stays black is a
// panel that went silently empty.
#include "e2e.h"

#include <gtest/gtest.h>

#include <QThread>

namespace {

using namespace e2e;

// The scope view at the default window: everything left of the side column.
const QRect kScopeView(0, 0, 1071, 850);
const QPoint kDataButton(1080 + 30, 618 + 134 + 30);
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
        click(main, kDataButton);        // Hex view and back
        QThread::msleep(500);
        click(main, kDataButton);
        if (!check(6, r + " hex view"))
            break;
    }
    ASSERT_TRUE(viremo.closeBy(main));
}
