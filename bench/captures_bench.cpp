// Captures: the slot JPEG encoder beside cjpeg on the same 1920x1080 picture
// (as PPM) at quality 50 and 100; a slot refresh (composed grab and JPEG) of
// a 1280x720 scope view on the simulated board (its GUI-thread part also
// after a setting change and after a paint), beside the window's grab and
// the software-GL bound (one full paint of the same panels); saving and
// loading a preset of a 2,000-key settings store. Each figure gives the
// wall time and the CPU time of the GUI thread and of the process. Run under Xvfb (scripts/bench captures):
//   captures_bench [repeats]
#include "GLVideo.h"
#include "GLVideoContainer.h"
#include "boardgateway.h"
#include "copysettings.h"
#include "scopeview.h"
#include "screenshotslots.h"

#include <diravuzova.h>
#include <drawflags.h>
#include <felmar.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds of each of n runs of job.
std::vector<double> timed(int n, const std::function<void()> &job)
{
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        job();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

// A picture with the detail of a camera frame: gradients, edges and noise.
QImage testPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            const int band = (x / 240) % 2 ? 60 : 0;
            const int r = std::clamp(x * 255 / w + noise + band, 0, 255);
            const int g = std::clamp(y * 255 / h + noise, 0, 255);
            const int b = std::clamp(int(128 + 100 * std::sin(x * 0.02 + y * 0.01)) + noise, 0, 255);
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

void jpegSideBySide(const QDir &dir, int repeats)
{
    const QImage picture = testPicture(1920, 1080);
    const QString ppm = dir.filePath("picture.ppm");
    picture.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM");
    const QString tiny = dir.filePath("tiny.ppm");
    picture.copy(0, 0, 1, 1).convertToFormat(QImage::Format_RGB888).save(tiny, "PPM");
    QByteArray out(1920 * 1080 * 3, Qt::Uninitialized);
    std::printf("-- JPEG 1920x1080, median of %d (cjpeg: a process reading the PPM, as run by hand)\n", repeats);
    for (int quality : {50, 100}) {
        uint32_t length = 0;
        const double ours = median(timed(repeats, [&] {
            length = kvscale_jpeg(picture.constBits(), out.data(), 1920, 1080, KVSCALE_BGRX32, quality);
        }));
        const QString jpg = dir.filePath("cjpeg.jpg");
        const double theirs = median(timed(repeats, [&] {
            QProcess::execute("cjpeg", {"-quality", QString::number(quality), "-outfile", jpg, ppm});
        }));
        // cjpeg's start-up, on a picture of one pixel.
        const double startUp = median(timed(repeats, [&] {
            QProcess::execute("cjpeg", {"-quality", QString::number(quality), "-outfile", jpg + ".1", tiny});
        }));
        const double encode = std::max(0.01, theirs - startUp);
        std::printf("quality %3d  kvscale_jpeg %7.2f ms (%u bytes)  cjpeg %7.2f ms (%lld bytes), less its start-up "
                    "%7.2f ms  ratio %.2f\n",
                    quality, ours, length, theirs, QFileInfo(jpg).size(), encode, ours / encode);
    }
}

// Wall, GUI-thread CPU and process CPU milliseconds of one run of a job:
// the machine may be shared, the CPU times tell the job's own cost.
struct Cost {
    double wall = 0, thread = 0, process = 0;
};

double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// ready, when given, runs untimed before each run.
std::vector<Cost> costs(int n, const std::function<void()> &job, const std::function<void()> &ready = {})
{
    std::vector<Cost> out;
    for (int i = 0; i < n; ++i) {
        if (ready)
            ready();
        QElapsedTimer t;
        const double thread = cpuMs(CLOCK_THREAD_CPUTIME_ID), process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        t.start();
        job();
        out.push_back({double(t.nsecsElapsed()) / 1e6, cpuMs(CLOCK_THREAD_CPUTIME_ID) - thread,
                       cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process});
    }
    return out;
}

void printCosts(const char *what, const std::vector<Cost> &c, const char *target)
{
    std::vector<double> wall, thread, process;
    for (const Cost &x : c) {
        wall.push_back(x.wall);
        thread.push_back(x.thread);
        process.push_back(x.process);
    }
    std::printf("%-44s median %8.2f ms, max %8.2f ms; CPU: GUI thread %8.2f ms, process %8.2f ms%s\n", what,
                median(wall), *std::max_element(wall.begin(), wall.end()), median(thread), median(process),
                target);
}

void slotRefresh(int repeats)
{
    auto *view = new QScopeView(nullptr);
    view->resize(1280, 720);
    view->show();
    if (!QTest::qWaitForWindowExposed(view))
        std::printf("window not exposed\n");
    view->setGLVideo();
    view->setDisplayCount(4);
    const unsigned types[] = {DT_PICTURE_VIEW, DT_WAVE, DT_VECTOR, DT_HISTOGRAM};
    for (int i = 0; i < 4; ++i)
        view->setDrawInfo(i, i % 2, i / 2, types[i], 0, 64, 100, 50, i == 3);
    QTest::qWait(1500); // textures and graticules settle
    // From here on no event runs: the board's frames keep coming, the panels
    // show the last one they painted, as on a screen between two refreshes.
    // The first refresh after the panels' last paint events may draw those
    // whose paint built more (a line mesh): told apart from the others.
    // The GUI thread reads the panels back; the slot encoder's thread
    // composes and encodes them: the refresh ends when the slot's request
    // is taken back.
    const auto slotStored = [] {
        while (screenShotSlots().outstanding(0) > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    const auto askSlot = [&] {
        screenShotSlots().tryRequest(0);
        view->onTakeScreenShot(0);
    };
    const auto refreshSlot = [&] {
        askSlot();
        slotStored();
    };
    const std::vector<Cost> first = costs(1, refreshSlot);
    const std::vector<Cost> refresh = costs(repeats, refreshSlot);
    const std::vector<Cost> guiPart = costs(repeats, askSlot, slotStored);
    // A setting changed since the panels' last paint (as the remote's
    // setting commands change them all the time): the previews read the
    // panels on the screen as they show, the next paint draws the setting.
    bool outlines = false;
    const std::vector<Cost> afterSetting = costs(repeats, askSlot, [&] {
        slotStored();
        view->setActionSafe(outlines = !outlines);
    });
    // The panels painted since the last refresh: each is read back. On the
    // screen the paints were shown (swapped) by then: the software
    // rasteriser has finished them.
    const auto paintAll = [&] {
        for (int i = 0; i < 4; ++i)
            view->container()->panel(i)->update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    };
    const std::vector<Cost> afterPaint = costs(repeats, askSlot, [&] {
        slotStored();
        paintAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        for (int i = 0; i < 4; ++i) {
            GLVideo *panel = view->container()->panel(i);
            panel->makeCurrent();
            panel->context()->functions()->glFinish();
            panel->doneCurrent();
        }
    });
    slotStored();
    // The composed grab alone, to tell its share from the encoder's, and the
    // window's grab as the UI stream takes it.
    const std::vector<Cost> grab = costs(repeats, [&] { view->screenShot(false); });
    const std::vector<Cost> window = costs(repeats, [&] { view->grab(); });
    // The composition pauses 2 ms after each grab and after each draw: what
    // they take on this machine (the sleeps overshoot under load).
    const std::vector<Cost> pauses = costs(repeats, [] {
        for (int i = 0; i < 8; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    // The software-GL bound: one full paint of the same four panels, as a
    // new frame has them repainted on the screen.
    const std::vector<Cost> paint = costs(std::max(3, repeats / 4), paintAll);
    const ScreenShotSlot slot = screenShotSlots().read(0);
    std::printf("-- slot refresh, view %dx%d, four panels (slot 0: %d bytes, %dx%d), %d runs\n", view->width(),
                view->height(), int(slot.g_pScreenShotSize), slot.g_pScreenShotWidth, slot.g_pScreenShotHeight,
                repeats);
    printCosts("slot refresh (composed grab and JPEG)", refresh, "  (target: median <= 25 ms)");
    printCosts("  the first one after the settling", first, "");
    printCosts("  the GUI thread's part (the grabs)", guiPart, "");
    printCosts("  the same after a setting changed", afterSetting,
               "  (previous, each panel drawn again: 24.2 ms, GUI thread 4.05 ms, process 28.5 ms)");
    printCosts("  the same after a paint of the four", afterPaint, "");
    printCosts("  the composed grab alone", grab, "");
    printCosts("  its eight 2 ms pauses alone", pauses, "  (part of both figures above)");
    printCosts("  the window's grab (QWidget::grab)", window, "");
    printCosts("software-GL bound: one full paint of the four", paint, "");
    view->close();
    delete view;
    avClose(&g_dChanInt);
}

void presets(const QDir &dir, int repeats)
{
    const QString store = dir.filePath("store.conf");
    {
        QSettings settings(store, QSettings::IniFormat);
        for (int i = 0; i < 2000; ++i)
            settings.setValue(QString("group%1/key%2").arg(i / 50).arg(i), i * 3);
    }
    const QString preset = dir.filePath("preset.ini");
    // Save: every key copied into the preset file and written out.
    const std::vector<double> save = timed(repeats, [&] {
        QFile::remove(preset);
        QSettings settings(store, QSettings::IniFormat);
        QSettings file(preset, QSettings::IniFormat);
        copySettings(file, settings);
        file.sync();
    });
    // Load: the file read and copied into the settings, written out.
    const std::vector<double> load = timed(repeats, [&] {
        QSettings settings(store, QSettings::IniFormat);
        QSettings file(preset, QSettings::IniFormat);
        copySettings(settings, file);
        settings.sync();
    });
    std::printf("-- preset of 2,000 keys\nsave median %.2f ms, load median %.2f ms (without the window)\n",
                median(save), median(load));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(3, std::atoi(argv[1])) : 21;
    QTemporaryDir dir;
    jpegSideBySide(QDir(dir.path()), repeats);
    presets(QDir(dir.path()), repeats);
    slotRefresh(repeats);
    return 0;
}
