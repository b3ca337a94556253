// The set-up window on the simulated board through the main window's own
// command: from the command to the window's first paint, and a back-end
// change from the choice to the reopened window's first paint. Prints
// median and worst figures.
#include "mainwindow.h"
#include "setupwindow.h"
#include "viremoresources.h"

#include <felmar_sim.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

void report(const char *what, std::vector<double> ms, const char *target)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s median %8.3f ms  worst %8.3f ms  (%zu runs; target %s)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size(), target);
}

// Notes each set-up window's first paint and hands the window to the step
// the benchmark wants done with it.
class PaintWatch : public QObject
{
public:
    QElapsedTimer clock;
    double paintedMs = -1;
    std::function<void(QSetupWindow *)> onPainted;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *window = qobject_cast<QSetupWindow *>(object);
        // A window on the stack may reuse the last one's address: the mark
        // lives on the object itself.
        if (window && event->type() == QEvent::Paint && !object->property("benchPainted").toBool()) {
            object->setProperty("benchPainted", true);
            paintedMs = clock.nsecsElapsed() / 1e6;
            QMetaObject::invokeMethod(this, [this, window] { onPainted(window); }, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + "/config"), 1);
    setenv("XDG_STATE_HOME", qPrintable(home.path() + "/state"), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.path() + "/data"), 1);
    QApplication app(argc, argv);
    initViremoResources();

    // The main window stays hidden: in software GL its scope panels would
    // hold the GUI thread for seconds and the figures would be theirs.
    MainWindow window(nullptr);
    app.processEvents();
    PaintWatch watch;
    app.installEventFilter(&watch);

    std::vector<double> open;
    watch.onPainted = [](QSetupWindow *w) { w->cancel(); };
    for (int i = 0; i < 20; ++i) {
        watch.clock.start();
        window.showSetup();
        open.push_back(watch.paintedMs);
    }
    report("set-up command to first paint", open, "median <= 100 ms");

    std::vector<double> change;
    const char *boards[] = {"NDI In", "Simulated Board"};
    for (int i = 0; i < 6; ++i) {
        double choseMs = -1;
        int painted = 0;
        watch.onPainted = [&](QSetupWindow *w) {
            if (++painted == 1) {
                choseMs = watch.clock.nsecsElapsed() / 1e6;
                QByteArray name(boards[i % 2]);
                w->setBoard(name.data());
            } else {
                w->cancel();
            }
        };
        watch.clock.start();
        window.showSetup();
        QElapsedTimer limit;
        limit.start();
        while (painted < 2 && limit.elapsed() < 10000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (painted < 2) {
            std::printf("back-end change %d: the set-up window did not reopen\n", i);
            return 1;
        }
        change.push_back(watch.paintedMs - choseMs);
    }
    report("back-end change to the reopened window's paint", change, "<= 1000 ms");
    return 0;
}
