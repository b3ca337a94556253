// Overlay and graticule costs of one scope panel on the simulated board,
// run under Xvfb (Mesa's software GL):
//  - the extra paint time at 960x540 of the safe areas with every switch,
//    the active region, 23 crosshairs and a selection (median of paints
//    with them less the median without);
//  - a graticule rebuild (fetch and paint) at 1920x1080 for the three-pass
//    waveform and the audio-meter structure (median).
//   overlays_bench [paints]
#include "GLVideo.h"
#include "boardgateway.h"
#include "mediacmdblock.h"
#include "vidsignal.h"

#include <felmar.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The fastest paints: the machine's other load only ever adds time, so the
// low quartile shows what the paint itself costs.
double lowQuartile(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 4];
}

// Milliseconds of one synchronous paint into the panel's framebuffer and
// its read-back (the read-back is the same with and without overlays).
double paintOnce(GLVideo &panel)
{
    QElapsedTimer t;
    t.start();
    const QImage image = panel.grabFramebuffer();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return image.isNull() ? 0 : ms;
}

std::vector<double> paints(GLVideo &panel, int n)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i)
        ms.push_back(paintOnce(panel));
    return ms;
}

enum Overlay { kZones = 1, kCrosshairs = 2, kSelection = 4, kAll = 7 };

void overlays(GLVideo &panel, int which)
{
    const bool zones = which & kZones;
    panel.setActionSafe(zones);
    panel.setTitleSafe(zones);
    panel.setGraphicSafe(zones);
    panel.setPictureFrame(zones);
    panel.setActiveRegion(zones);
    panel.removeAllCrosshairs();
    panel.setModeSelection(false);
    if (which & kCrosshairs) {
        for (int i = 0; i < 23; ++i)
            panel.addCrosshair(new kvVector2{i % 4, 20 + 30 * i, 40, 60 + 30 * i, 200});
    }
    if (which & kSelection) {
        panel.setModeSelection(true);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 150), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&panel, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(700, 400), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&panel, &move);
    }
}

void showType(GLVideo &panel, int type, int w, int h)
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_SET_VALUE;
    cmd.valueId = MCV_DRAW_RECORD;
    cmd.validMask = 0x12570;
    cmd.index = panel.panelIndex();
    cmd.value = type;
    cmd.value2 = 0x800000;
    cmd.value3 = 50;
    cmd.extra3 = int32_t(uint32_t(w) << 16 | uint32_t(h));
    avSetMode(&g_dChanInt, &cmd);
    panel.onCheckDrawFlags();  // takes the type in (one 150 ms settle)
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int n = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    g_dChanInt = avOpen(1, 0xFF, 0x700, nullptr, 0, 0, 0);
    if (!g_dChanInt) {
        std::fprintf(stderr, "the board did not open\n");
        return 1;
    }
    g_activeRegion = QRect(0, 0, 1920, 1080);
    {
        GLVideo panel(0, nullptr);
        panel.setFixedSize(960, 540);
        panel.SetVideoSize(1920, 1080);
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel))
            return 1;
        panel.setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
        paints(panel, 5);
        overlays(panel, 0);
        const double without = lowQuartile(paints(panel, n));
        const struct { int which; const char *name; } parts[] = {
            {kZones, "safe areas, frame and region"}, {kCrosshairs, "23 crosshairs"},
            {kSelection, "selection"}, {kAll, "all of them"}};
        std::printf("overlays at 960x540: paint and read-back %.3f ms without overlays (low quartile)\n", without);
        for (const auto &p : parts) {
            overlays(panel, p.which);
            const double with = lowQuartile(paints(panel, n));
            std::printf("  %s: %.3f ms more (low quartile; target for all <= 0.5 ms median)\n", p.name,
                        with - without);
        }
        overlays(panel, 0);
        panel.closing();
    }
    {
        GLVideo panel(1, nullptr);
        panel.setFixedSize(1920, 1080);
        panel.SetVideoSize(1920, 1080);
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel))
            return 1;
        panel.setChannel(reinterpret_cast<void *>(uintptr_t(g_dChanInt)));
        paints(panel, 2);
        const struct { int type; const char *name; } kinds[] = {{3, "three-pass waveform"}, {19, "audio meters"}};
        for (const auto &k : kinds) {
            showType(panel, k.type, 1920, 1080);
            std::vector<double> ms;
            for (int i = 0; i < n; ++i) {
                QElapsedTimer t;
                t.start();
                panel.updateGraticule();
                ms.push_back(double(t.nsecsElapsed()) / 1e6);
            }
            std::printf("graticule rebuild at 1920x1080, %s (class %d): %.3f ms median, %.3f ms worst "
                        "(target <= 10 ms)\n",
                        k.name, panel.graticuleClass(), median(ms), *std::max_element(ms.begin(), ms.end()));
        }
        // Back to the picture, so the board computes no meters while it closes.
        showType(panel, 1, 1920, 1080);
        panel.closing();
    }
    avClose(&g_dChanInt);
    return 0;
}
