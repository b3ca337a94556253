// The main window's status polls on the simulated board and the line-data
// view's grid and packet view, offscreen: one frame-poll tick and one steady
// signal-check tick, one grid update that rewrites and repaints all 1,024
// cells, one packet-view update with 32 known packets, and the packet
// reader's word rate on full-size packets. Prints the mean and the slowest
// of each. The main window runs in a home of its own, removed at the end.
#include "ancbuild.h"
#include "ancpacket.h"
#include "boardgateway.h"
#include "frameancview.h"
#include "framedatagrid.h"
#include "mainwindow.h"
#include "viremoresources.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Figures {
    double meanMs = 0;
    double worstMs = 0;
};

template <typename F> Figures measure(int rounds, F &&step)
{
    Figures f;
    QElapsedTimer timer;
    for (int k = 0; k < rounds; ++k) {
        timer.start();
        step(k);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        f.meanMs += ms / rounds;
        f.worstMs = std::max(f.worstMs, ms);
    }
    return f;
}

// Points HOME and the XDG folders at a new temporary folder: the main
// window writes its settings and store there.
std::string makeHome()
{
    const char *outer = std::getenv("TMPDIR");
    std::string home = std::string(outer && *outer ? outer : "/tmp") + "/status-bench-XXXXXX";
    if (!mkdtemp(home.data()))
        return {};
    setenv("HOME", home.c_str(), 1);
    for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const std::string path = home + "/" + var;
        std::filesystem::create_directories(path);
        setenv(var, path.c_str(), 1);
    }
    return home;
}

void statusPolls(int rounds)
{
    initViremoResources();
    MainWindow window(nullptr);
    window.show();
    for (int k = 0; k < 20; ++k)
        QApplication::processEvents();
    if (!g_dChanInt) {
        printf("status polls: no board channel opened\n");
        return;
    }
    window.onCheckSignal(); // the first check sets the full title
    const Figures frame = measure(rounds, [&](int) { window.onUpdateFrame(); });
    printf("frame poll tick (onUpdateFrame): mean %.3f ms, slowest %.3f ms (target 0.5 ms)\n", frame.meanMs,
           frame.worstMs);
    const Figures check = measure(rounds, [&](int) { window.onCheckSignal(); });
    printf("steady signal check tick (onCheckSignal): mean %.3f ms, slowest %.3f ms (target 0.5 ms)\n",
           check.meanMs, check.worstMs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The scope view's GL surface cannot be made current offscreen; the
    // polls measured here do not draw.
    qputenv("QT_LOGGING_RULES", "qt.qpa.backingstore=false");
    const std::string home = makeHome();
    if (home.empty())
        return 1;
    QApplication app(argc, argv);
    constexpr int kRounds = 500;
    statusPolls(kRounds);

    // Every cell changes on every update: the dearest case.
    QFrameDataView grid(nullptr);
    grid.show();
    std::vector<unsigned short> a(1024), b(1024);
    for (int k = 0; k < 1024; ++k) {
        a[size_t(k)] = uint16_t(k % 1024);
        b[size_t(k)] = uint16_t((k * 7 + 3) % 1024);
    }
    const Figures hex = measure(kRounds, [&](int k) {
        grid.setData(k % 2 ? a.data() : b.data(), true, 1024);
        grid.repaint();
    });
    printf("hex view update with 1024-cell repaint: mean %.3f ms, slowest %.3f ms (target 2 ms)\n", hex.meanMs,
           hex.worstMs);

    std::vector<ancbuild::Record> records;
    for (int k = 0; k < 32; ++k)
        records.push_back({9 + k, 0x61, 0x01, ancbuild::cdp(10)});
    const ancbuild::Words packets = ancbuild::structured(records);
    QFrameAncView view(QRect(0, 0, 1200, 500), nullptr);
    view.setTimecodeSource([] { return QStringLiteral("01:00:00:00"); });
    view.show();
    view.setData(packets.data(), packets.size(), uint32_t(packets.size()), 0x20000, 0);
    const Figures anc = measure(kRounds, [&](int) {
        view.setData(packets.data(), packets.size(), uint32_t(packets.size()), 0x20000, 0);
    });
    printf("packet view update with 32 packets (%d rows): mean %.3f ms, slowest %.3f ms (target 1 ms)\n",
           int(view.packets().size()), anc.meanMs, anc.worstMs);

    std::vector<ancbuild::Record> full;
    for (int k = 0; k < 16; ++k)
        full.push_back({9 + k, 0x41, 0x05, ancbuild::Words(255, uint16_t(k))});
    const ancbuild::Words big = ancbuild::structured(full);
    size_t words = 0;
    QElapsedTimer timer;
    timer.start();
    int rounds = 0;
    while (timer.elapsed() < 1000) {
        const AncParseResult r = ancParse(big.data(), big.size(), uint32_t(big.size()), 0x20000, 0);
        words += big.size() * (r.packets.empty() ? 0 : 1);
        ++rounds;
    }
    const double rate = double(words) / (double(timer.nsecsElapsed()) / 1e9) / 1e6;
    printf("packet reader on full-size packets: %.1f M words/s over %d reads (target 297)\n", rate, rounds);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
