// Scope panels on the simulated board: per panel, frames the board offered
// against frames shown (repaints carrying a new frame time) and kept (frames
// the board named by the image the panel already showed), paint time on the
// GUI thread median and p99, the GUI thread's idle share, its CPU time and
// the time it is held waiting on the GL driver per offered frame, and the
// CPU of the GL driver's and the board's threads. Line-mesh panels also
// print the rate their paint time allows (a calibration of repeated paints
// of the same mesh) beside the rate reached. Layouts: one picture panel
// full screen (beside the bound of a bare GL window of that size), six
// quad-drawn panels, the line-mesh scopes, the program's default view
// (beside the bound of a window of six bare GL panels) and its one- and
// two-panel layouts. Each layout ends with its targets (met or
// not) and the machine's load. Run under Xvfb:
//   panels_bench [seconds]
#include "GLVideo.h"
#include "panelsurface.h"
#include "GLVideoContainer.h"
#include "boardgateway.h"
#include "panelrules.h"
#include "scopeview.h"

#include <drawflags.h>
#include <felmar_sim.h>
#include <zivereraz.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QScreen>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <GL/gl.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct PanelStats {
    std::vector<double> paintMs;
    int shown = 0;
    uint32_t lastFrame = 0;
};

// Waits until the panel's GL work is done: the calibration's paints then
// include the rasterising that software GL would otherwise do at the
// window's flush.
void finishGL(GLVideo *panel)
{
    panel->makeCurrent();
    panel->context()->functions()->glFinish();
    panel->doneCurrent();
}

// Times every paint of the panels' windows it watches (each paints and
// swaps on its update request or exposure), as long as it holds the GUI
// thread, and counts those that show a new frame time. It waits for no GL
// work: a wait here would hold the GUI thread where the program does not.
class PaintMeter : public QObject
{
public:
    explicit PaintMeter(std::vector<GLVideo *> panels) : m_panels(std::move(panels)), m_stats(m_panels.size()) {}
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if ((event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose) || m_inside)
            return false;
        const auto it = std::find_if(m_panels.begin(), m_panels.end(),
                                     [object](GLVideo *p) { return p->surface() == object; });
        if (it == m_panels.end())
            return false;
        PanelStats &s = m_stats[size_t(it - m_panels.begin())];
        m_inside = true;
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(object, event);
        s.paintMs.push_back(double(t.nsecsElapsed()) / 1e6);
        m_inside = false;
        ++m_paints;
        const uint32_t frame = (*it)->lastShownFrameTime();
        if (frame != s.lastFrame) {
            ++s.shown;
            s.lastFrame = frame;
        }
        return true;
    }
    std::vector<PanelStats> &stats() { return m_stats; }
    uint64_t paints() const { return m_paints; }

private:
    std::vector<GLVideo *> m_panels;
    std::vector<PanelStats> m_stats;
    bool m_inside = false;
    uint64_t m_paints = 0;
};

// The GUI thread's busy time: every event it handles passes through notify;
// the outermost calls are summed, the rest of the run is idle.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        // Each update request of a window composes and flushes its widgets
        // (the panels paint their own windows).
        if (event->type() == QEvent::UpdateRequest && receiver->isWidgetType() &&
            static_cast<QWidget *>(receiver)->isWindow())
            ++m_composes;
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer t;
        t.start();
        const bool handled = QApplication::notify(receiver, event);
        m_busyNs += t.nsecsElapsed();
        --m_depth;
        return handled;
    }
    qint64 busyNs() const { return m_busyNs; }
    qint64 composes() const { return m_composes; }

private:
    int m_depth = 0;
    qint64 m_composes = 0;
    qint64 m_busyNs = 0;
};

// The machine's load averages (1, 5, 15 minutes): the figures mean what
// they say only on an otherwise idle machine.
std::string loadAverage()
{
    char text[128] = "unknown\n";
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, f))
            std::snprintf(text, sizeof text, "unknown\n");
        std::fclose(f);
    }
    return text;
}

// The calling thread's CPU time: on a loaded machine the GUI thread's cost
// per compose, unlike its idle share, does not depend on the other load.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU seconds of the program's threads whose name starts with prefix (the
// GL driver's rasterising threads, the board's scope threads), read from
// /proc: the work a compose or a frame costs beside the GUI thread's own,
// which the load of other programs does not change either.
double threadsCpuSeconds(const char *prefix)
{
    double total = 0;
    const long tick = sysconf(_SC_CLK_TCK);
    DIR *dir = opendir("/proc/self/task");
    if (!dir)
        return 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
        FILE *f = std::fopen(path.c_str(), "r");
        if (!f)
            continue;
        char line[1024] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = 0;
        const char *open = std::strchr(line, '('), *close = std::strrchr(line, ')');
        if (!open || !close || close < open ||
            std::strncmp(open + 1, prefix, std::min(std::strlen(prefix), size_t(close - open - 1))) != 0 ||
            size_t(close - open - 1) < std::strlen(prefix))
            continue;
        // Fields after the name: state is the 3rd, utime and stime the 14th and 15th.
        unsigned long utime = 0, stime = 0;
        if (std::sscanf(close + 2, "%*c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %lu %lu", &utime, &stime) == 2)
            total += double(utime + stime) / double(tick);
    }
    closedir(dir);
    return total;
}

// The GUI thread's time waiting for a CPU (ready to run, others running),
// from the kernel's scheduling figures: on a loaded machine it is part of
// the GUI thread's busy time that no change of ours would remove.
double guiRunQueueSeconds()
{
    const std::string path = "/proc/self/task/" + std::to_string(getpid()) + "/schedstat";
    unsigned long long onCpu = 0, waiting = 0;
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return 0;
    if (std::fscanf(f, "%llu %llu", &onCpu, &waiting) != 2)
        waiting = 0;
    std::fclose(f);
    return double(waiting) / 1e9;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

struct Layout {
    const char *name;
    int count;
    bool fullScreen;
    std::vector<unsigned> types;
    bool defaultView = false;  // the program's default view: the GUI thread's idle target
};

const char *typeName(unsigned t)
{
    switch (t) {
    case DT_PICTURE_VIEW: return "picture";
    case DT_VECTOR: return "vector";
    case DT_WAVE: return "waveform";
    case DT_WAVE_RGB: return "RGB waveform";
    case DT_HISTOGRAM: return "histogram";
    case DT_CHROMATICITY: return "chromaticity";
    case DT_STATUS: return "status";
    case DT_AUDIO_METERS: return "audio meters";
    case DT_BAR_GAMUT: return "bar gamut";
    default: return "scope";
    }
}

void run(const Layout &layout, int seconds)
{
    std::printf("-- %s (%d s)\n", layout.name, seconds);
    std::fflush(stdout);
    auto *view = new QScopeView(nullptr);
    // Xvfb has no window manager to honour a full-screen request: take the
    // screen's geometry instead.
    if (layout.fullScreen)
        view->setGeometry(QGuiApplication::primaryScreen()->geometry());
    else
        view->resize(1280, 850);
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        std::printf("window not exposed\n");
    view->setGLVideo();
    view->setDisplayCount(layout.count);
    std::printf("view %dx%d container %dx%d\n", view->width(), view->height(), view->container()->width(),
                view->container()->height());
    std::vector<GLVideo *> panels;
    for (int i = 0; i < int(layout.types.size()); ++i) {
        view->setDrawInfo(i, i % 3, i / 3, layout.types[size_t(i)], 0, 64, 100, 50, i + 1 == int(layout.types.size()));
        panels.push_back(view->panel(i));
    }
    QTest::qWait(1500);  // textures, draw-state changes and graticules settle

    PaintMeter meter(panels);
    std::vector<uint64_t> keptBefore;
    for (GLVideo *p : panels) {
        p->surface()->installEventFilter(&meter);
        keptBefore.push_back(p->framesKeptOnScreen());
    }
    auto *app = static_cast<BenchApplication *>(QCoreApplication::instance());
    const qint64 busyBefore = app->busyNs(), composesBefore = app->composes();
    const double cpuBefore = threadCpuSeconds();
    const double glBefore = threadsCpuSeconds("llvmpipe"), boardBefore = threadsCpuSeconds("felmarScopes");
    const double queuedBefore = guiRunQueueSeconds();
    QElapsedTimer wall;
    wall.start();
    const uint32_t firstFrame = felmarSimFrameCount();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const uint32_t offered = felmarSimFrameCount() - firstFrame;
    const double idleShare = 1.0 - double(app->busyNs() - busyBefore) / double(wall.nsecsElapsed());
    const double composes = double(app->composes() - composesBefore) / seconds;
    const double guiCpu = threadCpuSeconds() - cpuBefore;
    const double glCpu = threadsCpuSeconds("llvmpipe") - glBefore;
    const double boardCpu = threadsCpuSeconds("felmarScopes") - boardBefore;
    const double queued = guiRunQueueSeconds() - queuedBefore;
    // Busy time neither on a CPU nor waiting for one: the GUI thread held
    // inside an event, waiting on the GL driver's threads or the board.
    const double blocked = std::max(0.0, double(app->busyNs() - busyBefore) / 1e9 - guiCpu - queued);
    for (GLVideo *p : panels)
        p->surface()->removeEventFilter(&meter);

    // The layout's targets: the default view and the line-mesh panels at
    // least 55 new pictures a second on every scope panel, the default view
    // with the GUI thread idle at least a quarter of the time; one and two
    // panels and full screen every frame (at most 1 % of the offered frames
    // missed, the start and end of the run).
    const bool everyFrame = layout.fullScreen || layout.count <= 2;
    const double minRate = everyFrame ? 0 : 55;
    double lowest = 1e9;
    size_t lowestPanel = 0;
    int missedMost = 0;
    for (size_t i = 0; i < panels.size(); ++i) {
        const PanelStats &s = meter.stats()[i];
        // Frames the board named by an image the panel already showed are
        // kept without a paint: a steady picture (a meter on a steady tone),
        // or the board still computing the panel's next image. Printed apart
        // and not counted as new.
        const int kept = int(panels[i]->framesKeptOnScreen() - keptBefore[i]);
        const int shown = s.shown;
        const int missed = std::max(0, int(offered) - shown - kept);
        std::printf("panel %zu %-13s %4dx%-4d offered %6u shown %6d kept %6d missed %6d paint median %6.2f ms "
                    "p99 %6.2f ms",
                    i, typeName(layout.types[i]), panels[i]->width(), panels[i]->height(), offered, shown, kept,
                    missed, percentile(s.paintMs, 0.5), percentile(s.paintMs, 0.99));
        const double rate = double(shown) / seconds;
        std::printf(" new %5.1f/s", rate);
        // The audio meters of a steady tone rightly keep their image: they
        // count against no rate.
        const bool steady = layout.types[i] == 19;
        if (steady)
            std::printf(" (steady tone: kept images count)");
        else if (everyFrame)
            std::printf(" (target every frame)");
        else if (minRate > 0)
            std::printf(" (target >= %.0f/s)", minRate);
        if (!steady) {
            missedMost = std::max(missedMost, missed);
            if (rate < lowest) {
                lowest = rate;
                lowestPanel = i;
            }
        }
        if (panel::isScopeProjection(int(layout.types[i]))) {
            // Calibration: the same mesh painted and finished back to back.
            QElapsedTimer t;
            t.start();
            constexpr int kCalibration = 5;
            for (int k = 0; k < kCalibration; ++k) {
                panels[i]->repaint();
                finishGL(panels[i]);
            }
            const double perPaint = double(t.nsecsElapsed()) / 1e6 / kCalibration;
            const double bound = std::min(1000.0 / perPaint, double(offered) / seconds);
            std::printf(" rate %5.1f/s bound %5.1f/s (%3.0f %%)", rate, bound, bound > 0 ? 100 * rate / bound : 0);
        }
        std::printf("\n");
    }
    const double perFrame = offered > 0 ? 1000.0 / offered : 0.0;
    std::printf("GUI thread idle %.1f %%, panel window paints %.1f/s (%.2f per offered frame), window composes "
                "%.1f/s\n",
                100 * idleShare, double(meter.paints()) / seconds,
                offered > 0 ? double(meter.paints()) / offered : 0.0, composes);
    std::printf("GUI thread CPU %.2f s in %d s, %.2f ms per offered frame\n", guiCpu, seconds, guiCpu * perFrame);
    std::printf("GUI thread held inside events (waiting on the GL driver or the board) %.2f ms per offered frame, "
                "waiting for a CPU %.1f %% of the run\n",
                blocked * perFrame, 100 * queued / seconds);
    std::printf("GL driver's threads CPU %.2f s, %.2f ms per offered frame; board's scope threads CPU %.2f s, "
                "%.2f ms per offered frame\n",
                glCpu, glCpu * perFrame, boardCpu, boardCpu * perFrame);
    if (everyFrame) {
        const bool met = missedMost <= int(offered / 100);
        std::printf("target every frame: %s (most missed by a panel %d of %u)\n", met ? "met" : "NOT met",
                    missedMost, offered);
    } else if (lowest < 1e9) {
        std::printf("target every scope panel >= %.0f/s: %s (lowest %.1f/s, panel %zu %s)\n", minRate,
                    lowest >= minRate ? "met" : "NOT met", lowest, lowestPanel, typeName(layout.types[lowestPanel]));
    }
    if (layout.defaultView)
        std::printf("target GUI thread idle >= 25 %%: %s\n", idleShare >= 0.25 ? "met" : "NOT met");
    std::printf("load average: %s", loadAverage().c_str());
    view->close();
    delete view;
    avClose(&g_dChanInt);
}

// A bare GL panel: one BGRA texture of the given size uploaded and drawn
// as one quad per paint, as a picture panel draws it, with nothing else.
class BarePanel : public QOpenGLWidget, protected QOpenGLFunctions
{
public:
    BarePanel(int width, int height, QWidget *parent = nullptr)
        : QOpenGLWidget(parent), m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height), 0xFF4080C0u)
    {
    }
    void initializeGL() override
    {
        initializeOpenGLFunctions();
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Unsized, as the panels' textures: the driver keeps the BGRA order.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_BGRA, GL_UNSIGNED_BYTE, m_pixels.data());
    }
    void paintGL() override
    {
        m_pixels[size_t(m_frame++ % m_pixels.size())] ^= 0xFFFFFFu;
        ++s_paints;
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, m_pixels.data());
        ::glEnable(GL_TEXTURE_2D);
        ::glBegin(GL_QUADS);
        ::glTexCoord2f(0, 1);
        ::glVertex2f(-1, -1);
        ::glTexCoord2f(1, 1);
        ::glVertex2f(1, -1);
        ::glTexCoord2f(1, 0);
        ::glVertex2f(1, 1);
        ::glTexCoord2f(0, 0);
        ::glVertex2f(-1, 1);
        ::glEnd();
        // The window's compose waits for the picture (a software driver
        // is finished before the window reads it).
        glFlush();
    }
    static inline uint64_t s_paints = 0;

private:
    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
    GLuint m_texture = 0;
    unsigned m_frame = 0;
};

// Paints the window's panels and composes the window, again and again:
// the composes a second, and the GUI thread's and the GL driver's CPU per
// compose.
void composeBound(QWidget *window, const std::vector<QWidget *> &panels, const char *what)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        std::printf("window not exposed\n");
    QTest::qWait(500);
    constexpr int kComposes = 60;
    const double gui = threadCpuSeconds(), gl = threadsCpuSeconds("llvmpipe");
    const uint64_t paints = BarePanel::s_paints;
    QElapsedTimer t;
    t.start();
    for (int k = 0; k < kComposes; ++k) {
        for (QWidget *p : panels)
            p->update();
        // The window's update request paints the panels and composes.
        QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("%s: %.1f composes/s (%.1f paints each), per compose GUI thread CPU %.2f ms, GL driver's threads "
                "CPU %.2f ms\n",
                what, kComposes * 1000.0 / ms, double(BarePanel::s_paints - paints) / kComposes,
                1000 * (threadCpuSeconds() - gui) / kComposes,
                1000 * (threadsCpuSeconds("llvmpipe") - gl) / kComposes);
}

// The bound of a bare GL window of the screen's size, one picture panel.
void bareBound()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    BarePanel window(screen.width(), screen.height());
    window.setGeometry(screen);
    composeBound(&window, {&window}, "bare GL window of the screen's size, one picture texture uploaded and drawn");
}

// The bound of six bare GL panels in a 1280x850 window, as the default
// view lays them out: what composing six GL panels costs the window on
// this driver, whatever they draw.
void bareSixBound()
{
    QWidget window;
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    std::vector<QWidget *> panels;
    for (int i = 0; i < 6; ++i) {
        auto *panel = new BarePanel(427, 426, &window);
        grid->addWidget(panel, i / 3, i % 3);
        panels.push_back(panel);
    }
    window.resize(1280, 850);
    composeBound(&window, panels, "bare window 1280x850 of six GL panels, each uploading and drawing one 427x426 "
                                  "picture texture");
}

} // namespace

int main(int argc, char **argv)
{
    BenchApplication app(argc, argv);
    // The simulator's moving input: every frame a new picture (a still one
    // shows nothing new to repaint).
    char moving[] = "moving";
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Input", moving, nullptr, 1);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const Layout layouts[] = {
        {"one picture panel, full screen", 1, true, {DT_PICTURE_VIEW}},
        {"six quad-drawn panels, 1280x850", 6, false,
         {DT_PICTURE_VIEW, DT_HISTOGRAM, DT_CHROMATICITY, DT_STATUS, DT_AUDIO_METERS, DT_BAR_GAMUT}},
        {"line-mesh panels, 1280x850", 4, false, {DT_VECTOR, DT_WAVE, DT_WAVE_RGB, DT_PICTURE_VIEW}},
        // The program's default view and its first two layouts.
        {"default view, six panels, 1280x850", 6, false,
         {DT_PICTURE_VIEW, DT_CHROMATICITY, DT_VECTOR, DT_AUDIO_METERS, DT_WAVE_RGB, DT_HISTOGRAM}, true},
        {"one panel, 1280x850", 1, false, {DT_PICTURE_VIEW}},
        {"two panels, 1280x850", 2, false, {DT_PICTURE_VIEW, DT_VECTOR}},
    };
    // A second argument runs only that layout (0 to 5).
    const int only = argc > 2 ? std::atoi(argv[2]) : -1;
    for (int i = 0; i < int(std::size(layouts)); ++i)
        if (only < 0 || only == i) {
            run(layouts[i], seconds);
            if (i == 0)
                bareBound();
            if (layouts[i].defaultView)
                bareSixBound();
        }
    return 0;
}
