// Overlay and graticule costs of one scope panel on the simulated board,
// run under Xvfb (Mesa's software GL):
//  - the extra paint time at 960x540 of the safe areas with every switch,
//    the active region, 23 crosshairs and a selection: the median of paints
//    with them less the median without, in wall time, in CPU time of the
//    GUI thread and in CPU time of the whole process (software GL
//    rasterises on threads of its own);
//  - beside it the software-GL bound: the same kinds and numbers of shapes
//    painted by a bare GL widget of the same size, none of the panel's code
//    involved;
//  - a graticule rebuild (fetch and paint) at 1920x1080 for the three-pass
//    waveform and the audio-meter structure (median).
//   overlays_bench [paints]
#include "GLVideo.h"
#include "boardgateway.h"
#include "vidsignal.h"

#include <drawflags.h>
#include <felmar.h>
#include <mcblock.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double cpuMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Paints into a widget's framebuffer with its read-back (the same with and
// without overlays): milliseconds of wall time, GUI-thread CPU time and
// process CPU time per paint.
struct Cost {
    std::vector<double> wall, thread, process;
};

// A scope panel or a bare GL widget: both grab by drawing.
template <class Panel>
void paintOnce(Panel &widget, Cost &cost)
{
    const double thread0 = cpuMs(CLOCK_THREAD_CPUTIME_ID), process0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer t;
    t.start();
    const QImage image = widget.grabFramebuffer();
    const double wall = double(t.nsecsElapsed()) / 1e6;
    if (image.isNull())
        return;
    cost.wall.push_back(wall);
    cost.thread.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - thread0);
    cost.process.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process0);
}

template <class Panel>
Cost paints(Panel &widget, int n)
{
    Cost cost;
    for (int i = 0; i < n; ++i)
        paintOnce(widget, cost);
    return cost;
}

void printCost(const char *what, const Cost &c)
{
    std::printf("  %-30s %7.3f ms wall %7.3f ms GUI-thread CPU %7.3f ms process CPU\n", what, median(c.wall),
                median(c.thread), median(c.process));
}

void printExtra(const char *what, const Cost &with, const Cost &without)
{
    std::printf("  %-30s %+7.3f ms wall %+7.3f ms GUI-thread CPU %+7.3f ms process CPU\n", what,
                median(with.wall) - median(without.wall), median(with.thread) - median(without.thread),
                median(with.process) - median(without.process));
}

// The software-GL bound: a bare GL widget that paints, with QPainter over
// a cleared framebuffer, the shapes the panel's overlays are made of: five
// one-pixel outlines, 23 crosshairs (plus signs, lines, rectangles and
// ellipses), the selection's yellow rectangle and four shaded bands.
class BareOverlay : public QOpenGLWidget
{
public:
    bool shapes = false;

protected:
    void paintGL() override
    {
        QPainter painter(this);
        painter.beginNativePainting();
        context()->functions()->glClearColor(0, 0, 0, 1);
        context()->functions()->glClear(GL_COLOR_BUFFER_BIT);
        painter.endNativePainting();
        if (!shapes)
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::white);
        for (int i = 0; i < 5; ++i)
            painter.drawRect(QRect(20 + 10 * i, 15 + 8 * i, 920 - 20 * i, 510 - 16 * i));
        QFont font = painter.font();
        font.setPointSize(font.pointSize() + 4);
        painter.setFont(font);
        const QColor halfWhite(255, 255, 255, 127);
        const QPen half(QBrush(halfWhite), 1.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        for (int i = 0; i < 23; ++i) {
            const QPoint a(20 + 30 * i, 40), b(60 + 30 * i, 200);
            switch (i % 4) {
            case 0:
                painter.setPen(Qt::white);
                painter.drawText(a, "+");
                break;
            case 1:
                painter.setPen(halfWhite);
                painter.drawLine(a, b);
                painter.setPen(Qt::white);
                painter.drawText(a, "+");
                painter.drawText(b, "+");
                break;
            case 2:
                painter.setPen(half);
                painter.drawRect(QRect(a, b));
                break;
            default:
                painter.setPen(half);
                painter.drawEllipse(QRect(a, b));
                break;
            }
        }
        painter.setPen(QPen(QBrush(Qt::yellow), 2.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawRect(QRect(QPoint(200, 150), QPoint(699, 399)));
        painter.setPen(Qt::NoPen);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QColor shade(20, 20, 20, 100);
        painter.fillRect(QRect(0, 0, 960, 150), shade);
        painter.fillRect(QRect(0, 400, 960, 140), shade);
        painter.fillRect(QRect(0, 150, 200, 250), shade);
        painter.fillRect(QRect(700, 150, 260, 250), shade);
    }
};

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
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_MASK_FULL);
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
        const Cost without = paints(panel, n);
        const struct { int which; const char *name; } parts[] = {
            {kZones, "safe areas, frame and region"}, {kCrosshairs, "23 crosshairs"},
            {kSelection, "selection"}, {kAll, "all of them"}};
        std::printf("overlays on a 960x540 picture panel, medians of %d paints with read-back\n", n);
        printCost("without overlays", without);
        Cost all;
        for (const auto &p : parts) {
            overlays(panel, p.which);
            const Cost with = paints(panel, n);
            printExtra(p.name, with, without);
            if (p.which == kAll)
                all = with;
        }
        std::printf("overlay cost per frame and panel: %.3f ms median (target <= 0.5 ms)\n",
                    median(all.wall) - median(without.wall));
        overlays(panel, 0);
        panel.closing();
    }
    {
        BareOverlay bare;
        bare.setFixedSize(960, 540);
        bare.show();
        if (!QTest::qWaitForWindowExposed(&bare))
            return 1;
        paints(bare, 5);
        const Cost without = paints(bare, n);
        bare.shapes = true;
        const Cost with = paints(bare, n);
        std::printf("software-GL bound: a bare 960x540 GL widget painting the same shapes\n");
        printCost("without shapes", without);
        printExtra("the same shapes", with, without);
        std::printf("software-GL bound of the overlays: %.3f ms median\n", median(with.wall) - median(without.wall));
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
        const struct { int type; const char *name; } kinds[] = {{DT_WAVE, "three-pass waveform"},
                                                                 {DT_AUDIO_METERS, "audio meters"}};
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
