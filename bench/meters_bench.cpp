// Audio meter panel and routing window speed on the simulated board, under
// a virtual X server, with six scope panels running beside the meters (the
// first-start layout: picture, chromaticity, vector, audio meters, RGB
// waveform, histogram): the 50 ms poll's period (p50, p99, max, polls later
// than twice the period); the GUI-thread time of each poll while all runs
// (the poll itself and the meter window's repaint that follows it), and of
// one poll back to back (queries, bars, repaint), in the level and the
// loudness display with 16 channels; and the time of a scene change in the
// routing window (32 blocks, 1024 cells).
// Usage: meters_bench_tool [seconds per display]
#include "GLVideoContainer.h"
#include "audiometerctrl.h"
#include "audiorouting.h"
#include "boardgateway.h"
#include "scopeview.h"
#include "settingsvmo.h"

#include <drawflags.h>
#include <felmar.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class Owner : public QWidget
{
    Q_OBJECT
public slots:
    void onAudioPairSelected(int) {}
};

// Times, on the GUI thread, the poll timer's event and the meter window's
// repaints; one poll's time is its event plus the repaints until the next.
class PollMeter : public QApplication
{
public:
    using QApplication::QApplication;
    QObject *timer = nullptr;
    QWidget *window = nullptr;
    std::vector<double> perPoll;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool poll = receiver == timer && event->type() == QEvent::Timer;
        const bool repaint = receiver == window && event->type() == QEvent::UpdateRequest;
        if (!poll && !repaint)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (poll)
            perPoll.push_back(ms);
        else if (!perPoll.empty())
            perPoll.back() += ms;
        return handled;
    }
};

// The six scope panels of the first start, painting what the board plays.
QScopeView *sixPanels()
{
    auto *view = new QScopeView(nullptr);
    view->resize(1280, 850);
    view->show();
    view->setGLVideo();
    view->setDisplayCount(6);
    const unsigned types[] = {DT_PICTURE_VIEW, DT_CHROMATICITY, DT_VECTOR,
                             DT_AUDIO_METERS, DT_WAVE_RGB,     DT_HISTOGRAM};
    for (int i = 0; i < 6; ++i)
        view->setDrawInfo(i, i % 3, i / 3, types[i], 0, 64, 100, 50, i == 5);
    return view;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-34s n=%zu p50=%.3f ms p99=%.3f ms max=%.3f ms\n", what, ms.size(), percentile(ms, 0.5),
                percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

void runDisplay(const char *name, int scale, int seconds)
{
    QSettingsVmo().setValue(QStringLiteral("Settings/audioScaleType"), scale);
    Owner owner;
    owner.resize(192, 486);
    auto *panel = new QAudioMeterCtrl(&owner);
    panel->setGeometry(0, 0, 192, 486);
    panel->setAudioChannels(16);
    owner.show();
    panel->reposition();

    // The poll as the panel's own timer runs it, timed between ticks.
    QTimer *poll = panel->findChild<QTimer *>();
    std::vector<double> periods;
    QElapsedTimer clock;
    clock.start();
    qint64 last = -1;
    QObject::connect(poll, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            periods.push_back(double(now - last) / 1e6);
        last = now;
    });
    auto *app = static_cast<PollMeter *>(QCoreApplication::instance());
    app->perPoll.clear();
    app->timer = poll;
    app->window = &owner;
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    app->timer = nullptr;
    app->window = nullptr;
    const long missed = std::count_if(periods.begin(), periods.end(), [](double p) { return p > 100.0; });
    std::printf("%s display, 16 channels, %d s\n", name, seconds);
    report("  poll period", periods);
    std::printf("  polls later than 100 ms: %ld\n", missed);
    report("  GUI time per poll, running", app->perPoll);

    // One poll on the GUI thread: the queries, the bars' repaints and the
    // panel's own repaint.
    std::vector<double> work;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer t;
        t.start();
        panel->audioTimeoutEvent();
        panel->repaint();
        work.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    report("  GUI time per poll, back to back", work);
}

void runScenes()
{
    QAudioChannelsWidget window(QStringLiteral("Audio Routing"), nullptr);
    window.show();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        window.sceneList()->setCurrentItem(window.sceneList()->topLevelItem(1 + i % 9));
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    report("scene change (32 blocks, 1024 cells)", ms);
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    PollMeter app(argc, argv);
    g_dChanInt = avOpen(1, 0xFFFF, AV_OPEN_CAPTURE, nullptr, 0, 0, 0);
    if (!g_dChanInt) {
        std::fprintf(stderr, "meters_bench_tool: the board did not open\n");
        return 1;
    }
    // A second argument 0 runs the meters alone, for comparison.
    QScopeView *scopes = argc > 2 && std::atoi(argv[2]) == 0 ? nullptr : sixPanels();
    std::printf("%s\n", scopes ? "six scope panels running (1280x850)" : "no scope panels");
    runDisplay("level", 0, seconds);
    runDisplay("loudness", 256, seconds);
    runScenes();
    if (scopes) {
        scopes->close();
        delete scopes;
    }
    avClose(&g_dChanInt);
    return 0;
}

#include "meters_bench.moc"
