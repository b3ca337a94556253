// The splash and About box: the repaint thread on an injected clock, and the
// frame's reaction to clicks.
#include "mainwindow_fixture.h"

#include "mainwindow.h"
#include "mainwindowinside.h"
#include "splashframe.h"
#include "updatesplash.h"
#include "viremoresources.h"

#include <pontel_sim.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Base of the simulated clock in milliseconds; the cases step from it, so kStartMs + 2001 is 2001
// ms after the start.
constexpr uint32_t kStartMs = 100000;

// The order in which the thread's signals came, recorded on its thread.
class Recorder
{
public:
    // The direct connections run the lambdas on the thread that emits, without an event loop. They
    // hold this recorder's address, so the thread must have ended before the recorder is
    // destroyed.
    explicit Recorder(QUpdateSplash &updater)
    {
        QObject::connect(&updater, &QUpdateSplash::timeout, &updater, [this] { add('t'); },
                         Qt::DirectConnection);
        QObject::connect(&updater, &QUpdateSplash::complete, &updater, [this] { add('c'); },
                         Qt::DirectConnection);
    }
    // Returns a copy taken under the lock, so a caller can search it while the thread goes on
    // appending.
    std::string events()
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }
    size_t timeouts()
    {
        QMutexLocker lock(&m_mutex);
        return size_t(std::count(m_events.begin(), m_events.end(), 't'));
    }

private:
    void add(char c)
    {
        QMutexLocker lock(&m_mutex);
        m_events += c;
    }
    QMutex m_mutex;
    std::string m_events;
};

// Polls against real time, not the simulated clock, so the limit still works while that clock
// stands still. It handles no Qt events, which is enough for signals recorded directly. The last
// check counts a condition that came true during the final sleep.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QThread::msleep(2);
    return condition();
}

class SplashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        initViremoResources();
        // The clock has to be set before a case starts its countdown, because the later times are
        // offsets from this one.
        pontelSimSetTime(kStartMs);
    }
    void TearDown() override { pontelSimUseSystemClock(); }
};

} // namespace

TEST_F(SplashTest, BeginOnARunningThreadChangesNothing)
{
    QUpdateSplash updater(nullptr);
    updater.begin(20);
    // The second call must neither restart the thread nor replace its period: 20 stays, 500 is
    // dropped.
    updater.begin(500);
    EXPECT_TRUE(updater.isRunning());
    EXPECT_EQ(updater.period(), 20ul);
    updater.end();
    EXPECT_FALSE(updater.isRunning());
}

TEST_F(SplashTest, CompletesOncePastTheDelayThenOneMoreTimeout)
{
    QUpdateSplash updater(nullptr);
    Recorder recorder(updater);
    updater.begin(20);
    updater.endAfter(2000);
    ASSERT_TRUE(waitFor([&] { return recorder.timeouts() >= 1; }));

    // At exactly the delay the time is not up yet.
    pontelSimSetTime(kStartMs + 2000);
    // One timeout may belong to a pass that had already read the old time. Waiting for three more
    // makes sure the thread has worked with the new one.
    const size_t seen = recorder.timeouts();
    ASSERT_TRUE(waitFor([&] { return recorder.timeouts() >= seen + 3; }));
    EXPECT_EQ(recorder.events().find('c'), std::string::npos);

    pontelSimSetTime(kStartMs + 2001);
    // Once the thread has finished, no signal can follow, so the events read next are final.
    ASSERT_TRUE(updater.wait(5000));
    const std::string events = recorder.events();
    ASSERT_EQ(std::count(events.begin(), events.end(), 'c'), 1);
    // complete() is followed by exactly one timeout(), the last signal.
    EXPECT_EQ(events.substr(events.find('c')), "ct");
}

TEST_F(SplashTest, ClockWrapIsNoEnd)
{
    pontelSimSetTime(0xFFFFFF00u);
    QUpdateSplash updater(nullptr);
    Recorder recorder(updater);
    updater.begin(10);
    updater.endAfter(1000);
    ASSERT_TRUE(waitFor([&] { return recorder.timeouts() >= 1; }));
    pontelSimSetTime(0x100u); // 512 ms later across the wrap
    const size_t seen = recorder.timeouts();
    ASSERT_TRUE(waitFor([&] { return recorder.timeouts() >= seen + 3; }));
    EXPECT_EQ(recorder.events().find('c'), std::string::npos);
    // Now 512 + 1000 = 1512 ms have passed since the start, more than the delay of 1000, so the
    // thread ends.
    pontelSimSetTime(0x100u + 1000u);
    EXPECT_TRUE(updater.wait(5000));
}

TEST_F(SplashTest, LeftClickClosesTheFrameOtherButtonsDoNot)
{
    QSplashFrame frame(QStringLiteral(":/image/Vmo.png"));
    frame.begin(20);
    ASSERT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.size(), QPixmap(":/image/Vmo.png").size());
    QTest::mouseClick(&frame, Qt::RightButton);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.updater()->isRunning());
    QTest::mouseClick(&frame, Qt::LeftButton);
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(frame.updater()->isRunning());
}

TEST_F(SplashTest, EndOnAStoppedFrameLeavesItsVisibility)
{
    QSplashFrame frame(QStringLiteral(":/image/Vmo.png"));
    frame.begin(20);
    // Stops only the thread and leaves the frame shown, so the following end(10) meets a frame
    // with nothing running.
    frame.updater()->end();
    frame.end(10);
    pontelSimSetTime(kStartMs + 100);
    // Runs the event loop with the clock already 90 ms past the requested end, so a late hide
    // would show up here.
    QTest::qWait(100);
    EXPECT_TRUE(frame.isVisible());
}

TEST_F(SplashTest, WithoutAStoredPositionTheFrameIsNotMoved)
{
    QSplashFrame frame(QStringLiteral(":/image/Vmo.png"));
    frame.move(13, 17);
    frame.setPosition(QStringLiteral("ZivorurEdiza"));
    EXPECT_EQ(frame.pos(), QPoint(13, 17));
}

TEST_F(MainWindowTest, AboutBoxGoesFiveSecondsAfterItsSleep)
{
    // This case uses the main window's fixture, so it sets the simulated clock itself, before
    // onAbout(), and gives the system clock back at the end.
    pontelSimSetTime(kStartMs);
    MainWindow &w = build();
    w.onAbout();
    QSplashFrame *about = inside(w).m_aboutFrame;
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->updater()->period(), 66ul);
    QTest::qWait(150);
    EXPECT_TRUE(about->isVisible());
    pontelSimSetTime(kStartMs + 5001);
    // Unlike waitFor, qWaitFor handles events between its checks, so work queued for the window's
    // thread gets done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !about->isVisible(); }, 5000));
    // It stays allocated until the next About or the close.
    EXPECT_EQ(inside(w).m_aboutFrame, about);
    w.close();
    EXPECT_EQ(inside(w).m_aboutFrame, nullptr);
    pontelSimUseSystemClock();
}
