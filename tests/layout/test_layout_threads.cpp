// The menu values and show slots asked for from another thread (the HTTP
// server's, the front panel's) while the GUI thread changes options. Built
// with the thread checker: any unlocked sharing fails the run.
#include "drawflagword.h"
#include "guigate.h"
#include "paneloptions.h"
#include "quadrantstore.h"
#include "settingsvmo.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>

using namespace DrawFlags;

namespace {

// A scope view that only keeps what the menu values read back.
class CountingView : public ScopeViewPort
{
public:
    int sends = 0;
    bool switches[6] = {};

    void setDisplayCount(long) override { ++sends; }
    void setDrawInfo(int, int, int, unsigned, unsigned, unsigned, unsigned, unsigned, bool) override { ++sends; }
    void setDrawType(int, int, int, unsigned, bool) override { ++sends; }
    void setSingleDrawType(unsigned) override {}
    void setDrawFlags(int, unsigned, bool) override { ++sends; }
    unsigned getDrawFlags(int) override { return 0; }
    void setQuality(int, unsigned) override {}
    void setIntensity(int, unsigned) override {}
    void setGratBrightness(int, unsigned) override {}
    void delayedReposition() override {}
    void forceUpdateGraticule(int) override {}
    void forceUpdateGraticules() override {}
    void setViewSwitch(ViewSwitch which, bool on) override { switches[int(which)] = on; }
    bool viewSwitch(ViewSwitch which) override { return switches[int(which)]; }
    void setZoomLevel(int, double) override {}
    void setAudioMon(int) override {}
    void setDataMode(bool) override {}
    bool isFrozen() override { return false; }
};

int typeFlag(int type)
{
    return type == 1 ? 254 : type;
}

// The main window's per-panel draw state and its one option side, as the
// main window keeps them.
struct Window : PanelLayoutSource {
    Window()
    {
        quadrants.createDefaults();
        std::fill(std::begin(state.update), std::end(state.update), true);
    }
    const QuadrantStore *store() const override { return &quadrants; }
    int count() const override { return 6; }
    PanelOptions &options() { return m_options; }

    QObject context;
    QuadrantStore quadrants{[](int c, int r) { return c >= 0 && c <= 2 && r >= 0 && r <= 1; }};
    CountingView view;
    PanelDrawState state;

private:
    PanelOptions m_options{state, view, *this, typeFlag};
};

constexpr uint32_t kQuery = 0x40000000;

} // namespace

TEST(LayoutThreads, RemoteMenuValuesAndShowSlotsRunOnTheGuiThread)
{
    int argc = 1;
    char name[] = "test_layout_threads";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QSettingsVmo().clear();
    Window w;
    GuiGate gate;
    gate.open(&w.context);
    const QDeadlineTimer noDeadline(QDeadlineTimer::Forever);
    w.options().checkDisplayCount();

    constexpr int kRounds = 150;
    std::atomic<bool> finished{false};
    int lastIntensity = -1;
    bool lastGraticule = false;
    std::thread remote([&] {
        for (int i = 0; i < kRounds; ++i) {
            const bool on = i % 2;
            runOnGui(gate, [&w, on] { return w.options().menuValueBool(201, 0, 1, on); }, noDeadline, false);
            runOnGui(gate, [&w, i] { return w.options().menuValueInt(3, 0, 1, i % 100); }, noDeadline, 0);
            runOnGui(gate, [&w] {
                w.options().checkDisplayCount();
                w.options().showQuadrant(1, 0, PanelOptions::Show::Stored);
            }, noDeadline);
            lastGraticule = runOnGui(gate, [&w] { return w.options().menuValueBool(201 | kQuery, 0, 1, false); }, noDeadline, false);
            lastIntensity = runOnGui(gate, [&w] { return w.options().menuValueInt(3 | kQuery, 0, 1, -1); }, noDeadline, -1);
        }
        finished = true;
    });
    // The GUI thread meanwhile changes the options of the other quadrants.
    for (int i = 0; !finished; ++i) {
        w.options().setFlag(2, 1, DF_GRATICULE_OFF, i % 2);
        w.options().setLevel(1, 1, 0, i % 100);
        w.options().menuValueBool(201, 2, 0, i % 3 == 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    remote.join();

    const int panel = w.options().panelOf(0, 1);
    ASSERT_GE(panel, 0);
    EXPECT_EQ(lastIntensity, (kRounds - 1) % 100);
    EXPECT_EQ(int(w.state.intensity[panel]), lastIntensity);
    // Item 201 is "graticule shown": the word holds its inverse.
    EXPECT_EQ(lastGraticule, ((kRounds - 1) % 2) == 1);
    EXPECT_EQ((w.state.flags[panel] & DF_GRATICULE_OFF) == 0, lastGraticule);

    // Once closing has begun a remote call answers its fallback at once and
    // changes nothing.
    gate.close();
    int late = -1;
    std::thread closing([&] { late = runOnGui(gate, [&w] { return w.options().menuValueInt(3, 0, 1, 7); }, noDeadline, -2); });
    closing.join();
    EXPECT_EQ(late, -2);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(w.state.intensity[panel]), lastIntensity);
}

// The first report ends the run, so CI cannot pass over one.
extern "C" const char *__tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}

// Qt's own library is not built for the checker: its memory calls are not
// followed (its event queue locks with futexes the checker cannot see). What
// our code reads and writes is still checked.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt5Core.so.5\n";
}
