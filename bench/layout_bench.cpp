// Scope layout timings on the simulated board: an option change (box
// toggled in "Scope Config" until the draw record reached the board), the
// rebuild from one to six panels, a quadrant load, the first show of the
// window and one quadrant's parameter list. Prints median and worst figures.
#include "controlgroup.h"
#include "mainwindow.h"
#include "quadrantstore.h"
#include "scopeconfig.h"
#include "viremoresources.h"

#include <felmar_sim.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

void report(const char *what, std::vector<double> ms, const char *target)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %8.3f ms  worst %8.3f ms  (%zu runs; target %s)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size(), target);
}

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Wall times; the GUI thread's CPU times of the same runs go to *cpu. On a
// shared machine the wall time also holds the waits for a core (and the
// simulated board's engine threads compete for them).
std::vector<double> measure(int runs, const std::function<void(int)> &work, std::vector<double> *cpu = nullptr,
                            const std::function<void(int)> &before = nullptr)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before(i);
        const qint64 cpu0 = threadCpuNs();
        timer.start();
        work(i);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (cpu)
            cpu->push_back((threadCpuNs() - cpu0) / 1e6);
    }
    return ms;
}

size_t drawRecords()
{
    size_t n = 0;
    FELMAR_SIM_BLOCK block;
    for (size_t i = 0; i < felmarSimJournalCount(); ++i)
        if (felmarSimJournalEntry(i, &block) == 0 && block.received.command == MCMD_SET_VALUE
            && block.received.valueId == MCV_DRAW_RECORD)
            ++n;
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + "/config"), 1);
    setenv("XDG_STATE_HOME", qPrintable(home.path() + "/state"), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.path() + "/data"), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    initViremoResources();
    felmarSimSetJournalCapacity(100000);

    MainWindow window(nullptr);
    QScopeConfig *config = window.findChild<QScopeConfig *>();

    QElapsedTimer first;
    first.start();
    window.onConfig();
    app.processEvents();
    report("first show of \"Scope Config\"", {first.nsecsElapsed() / 1e6}, "<= 150 ms");

    config->onScopeClicked(1, 0);
    QCheckBox *graticule = config->optionGroup()->checkBox(QControlGroup::ChkGraticule);
    size_t missing = 0;
    auto change = measure(200, [&](int i) {
        felmarSimJournalClear();
        graticule->setChecked(i % 2 != 0);
        if (drawRecords() != 1)
            ++missing;
    });
    report("option change (box -> draw record)", change, "median <= 2 ms, worst <= 16.7 ms");
    if (missing)
        std::printf("  %zu changes did not send exactly one record\n", missing);

    auto write = measure(200, [&](int i) { config->setScopeValue("graticule", i % 2 != 0, 1, 0); });
    report("  of which the settings write", write, "-");

    std::vector<double> rebuildCpu;
    auto rebuild = measure(
        20,
        [&](int) {
            felmarSimJournalClear();
            config->onDisplay6();
        },
        &rebuildCpu, [&](int) { config->onDisplay1(); });
    report("rebuild 1 -> 6 panels (with the window)", rebuild, "<= 20 ms");
    report("  the same, GUI thread CPU time", rebuildCpu, "<= 20 ms");
    std::printf("  draw records of the last rebuild: %zu\n", drawRecords());

    auto load = measure(50, [&](int i) { config->onScopeClicked(i % 3, i % 2); });
    report("quadrant load", load, "<= 20 ms");

    auto list = measure(500, [&](int i) {
        int panel = -1;
        config->scopeParams(i % 3, i % 2, &panel);
    });
    report("quadrant parameter list", list, "<= 0.5 ms");
    return 0;
}
