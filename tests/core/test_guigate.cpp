// The hand-over to the GUI thread: deadlines, the closing gate, and work
// queued before a close that must not run after it.
#include "guigate.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QDeadlineTimer kForever{QDeadlineTimer::Forever};

class GuiGateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_guigate";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
};

} // namespace

TEST_F(GuiGateTest, AnUnansweredCallIsDroppedAndNeverRunsLate)
{
    QObject context;
    GuiGate gate;
    gate.open(&context);
    bool ran = false;
    std::atomic<int> result{-1};
    std::thread caller([&] { result = runOnGui(gate, [&] { ran = true; }, QDeadlineTimer(50)) ? 1 : 0; });
    caller.join(); // this thread serves no events meanwhile
    EXPECT_EQ(result, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);

    std::thread answered([&] { result = runOnGui(gate, [] { return 7; }, kForever, -1); });
    while (result != 7)
        QCoreApplication::processEvents();
    answered.join();
}

TEST_F(GuiGateTest, ClosingReleasesWaitersAndDropsWhatWasQueued)
{
    QObject context;
    GuiGate gate;
    gate.open(&context);
    std::atomic<int> released{0};
    std::atomic<int> ran{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 16; ++i)
        callers.emplace_back([&] {
            if (!runOnGui(gate, [&] { ++ran; }, kForever))
                ++released;
        });
    // Posted while open, run only after the close: a torn-down window must
    // never see them.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(postToGui(gate, [&] { ++ran; }));
    QThread::msleep(20);
    gate.close();
    for (std::thread &t : callers)
        t.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(released, 16);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(postToGui(gate, [&] { ++ran; }));
    std::thread late([&] { EXPECT_FALSE(runOnGui(gate, [&] { ++ran; }, kForever)); });
    late.join();
    // On the GUI thread itself a closed gate runs nothing either.
    EXPECT_FALSE(runOnGui(gate, [&] { ++ran; }, kForever));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
}

TEST_F(GuiGateTest, TheGuiThreadRunsAtOnceAndOtherThreadsWaitForTheOpening)
{
    QObject context;
    GuiGate gate;
    // Before the opening: the GUI thread's own calls run, others' do not.
    EXPECT_EQ(runOnGui(gate, [] { return 1; }, kForever, 0), 1);
    int other = -1;
    std::thread early([&] { other = runOnGui(gate, [] { return 1; }, kForever, 0); });
    early.join();
    EXPECT_EQ(other, 0);
    gate.open(&context);
    EXPECT_TRUE(gate.isOpen());
    EXPECT_EQ(runOnGui(gate, [] { return 2; }, QDeadlineTimer(0), 0), 2);
    gate.close();
    EXPECT_TRUE(gate.isClosed());
}

// A bounded wait ends at its deadline, or at the close, even when the GUI
// thread has started the call: the call runs on with its own captures.
TEST_F(GuiGateTest, ABoundedWaitEndsAtTheDeadlineOrTheCloseEvenForAStartedCall)
{
    for (const bool closing : {false, true}) {
        QObject context;
        GuiGate gate;
        gate.open(&context);
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::atomic<int> result{-1};
        GuiGate *g = &gate;
        std::thread caller([&] {
            const QDeadlineTimer deadline = closing ? kForever : QDeadlineTimer(100);
            result = runOnGui(gate,
                              [started, release, finished, g, closing] {
                                  *started = true;
                                  if (closing)
                                      g->close();
                                  // Ends once the caller has given up (at most 10 s).
                                  for (int i = 0; i < 1000 && !*release; ++i)
                                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                  *finished = true;
                              },
                              deadline, GuiWait::Bounded)
                         ? 1
                         : 0;
            *release = true;
        });
        while (!*finished)
            QCoreApplication::processEvents();
        caller.join();
        EXPECT_TRUE(*started) << closing;
        EXPECT_EQ(result, 0) << closing; // it used to wait for the call's end and answer 1
    }
}
