// The panels' shared refresh clock: ticks due together run in one pass (so
// the window composes once), and a panel disarmed or armed anew meanwhile
// is not ticked for the old arm. No verdict depends on the machine's speed:
// a late timer makes every arm of the cases below due all the same.
#include "panelrefreshclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Runs the event loop until done() or 5 s.
template <typename F> void spinUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

struct Case {
    const char *name;
    int secondMs;        // when the second panel is armed for
    bool firstDisarms;   // the first panel's tick disarms the second
    bool firstRearms;    // ... or arms it anew for a second later
    bool secondInPass;   // the second tick runs in the first's pass
    bool secondRuns;     // the second tick runs at all (within the wait)
};

} // namespace

TEST(PanelRefreshClock, TicksDueTogetherRunInOnePass)
{
    const Case cases[] = {
        {"due together", PanelRefreshClock::kTogetherMs, false, false, true, true},
        {"disarmed by an earlier tick", 0, true, false, false, false},
        {"armed anew by an earlier tick", 0, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject first, second;
        PanelRefreshClock &clock = PanelRefreshClock::instance();
        std::vector<const QObject *> order;
        bool secondSawFirst = false;
        clock.arm(&first, 0, [&] {
            order.push_back(&first);
            if (c.firstDisarms)
                clock.disarm(&second);
            if (c.firstRearms)
                clock.arm(&second, 1000, [&] { order.push_back(&second); });
        });
        clock.arm(&second, c.secondMs, [&] {
            secondSawFirst = !order.empty();
            order.push_back(&second);
        });
        spinUntil([&] { return !order.empty(); });
        ASSERT_FALSE(order.empty());
        // Whatever ran, ran in the first timeout's pass: the pass is over
        // once processEvents returned with the first tick done.
        const bool secondInPass = order.size() == 2;
        EXPECT_EQ(secondInPass, c.secondInPass);
        if (c.secondInPass) {
            EXPECT_TRUE(secondSawFirst);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const bool secondRan = std::count(order.begin(), order.end(), &second) > 0;
        EXPECT_EQ(secondRan, c.secondRuns);
        clock.disarm(&first);
        clock.disarm(&second);
        EXPECT_FALSE(clock.armed(&second));
    }
}

TEST(PanelRefreshClock, ARepeatingArmTicksAgainUntilDisarmed)
{
    QObject panel;
    PanelRefreshClock &clock = PanelRefreshClock::instance();
    int ticks = 0;
    clock.arm(&panel, 1, [&] { ++ticks; }, true);
    spinUntil([&] { return ticks >= 3; });
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(clock.armed(&panel));
    clock.disarm(&panel);
    const int stopped = ticks;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
    EXPECT_EQ(ticks, stopped);
}
