// The scope engine's speed and memory: the six panel images of 1080p 10-bit
// 4:2:2 frames, and the resident size of the board looping a file.
//   scopes_bench_tool FILE [MINUTES [FRAMES]]
//   scopes_bench_tool --audio RAW
//   scopes_bench_tool --pages
//   scopes_bench_tool --plots FILE [FRAMES]
//   scopes_bench_tool --floors FILE [FRAMES]
// Prints the median and 99th percentile per frame of the six images
// (picture as a 960x540 panel shows it, YCbCr waveform, RGB parade,
// vectorscope, histogram, chromaticity) over the file's first 600 frames
// on all cores, first with every option off, then with heavy options
// (false colour picture; low-pass, PQ scale and 8-bit waveform; low-pass
// parade showing illegal levels;
// connected, low-passed colour vector; overlapped colour histogram; every
// gamut triangle over the diagram's colours), each
// scope's share, and the CPU time the pool's threads spent per frame (a
// figure that other work on a shared machine disturbs far less than the
// wall clock); then the resident size after one minute and after MINUTES
// (default 10, 0 for none) of media time of the board looping the file
// with those six panels. FRAMES (at most 600) shortens the timed runs for a
// quick comparison of two builds.
// Then the picture panel as shown at three panel sizes, plain and with
// focus assist.
// With --plots: the plot family (the Luma Q Vector and the Colour Cube
// among them), the gamut bars and the chromaticity
// diagram at 427x240, 960x540 and 1920x1080, each type's CPU time beside
// the vectorscope's at the same size ("met" where it costs no more).
// With --floors: at the same sizes, the vectorscope's CPU time beside the
// least that counting every sample costs the channel plot (its additions
// alone) and the chromaticity diagram (its cells alone).
// With --pages: the board's text pages (status, IP timing, stream
// information, ANC monitor) against the vectorscope at three panel sizes.
// With --audio, RAW is 16 channels of 32-bit float at 48 kHz: the board
// takes each video frame's samples (59.94 frames per second) and draws a
// 2048-point spectrum (every window function in turn), the audio vector and
// the audio histogram of the monitored pair; it prints the CPU time of that
// thread per video frame (median and 99th percentile) and each scope's
// median share; then the loudness meters' display and the audio wave.
#include "audio/audiofeed.h"
#include "engine/beam.h"
#include "engine/chromaticitycells.h"
#include "engine/engine.h"
#include "engine/gamutbars.h"
#include "engine/monitormodes.h"
#include "engine/otherimages.h"
#include "input/testsignal.h"
#include "engine/plots.h"
#include "engine/scopeoptions.h"
#include "engine/scopes.h"
#include "engine/shownpicture.h"
#include "engine/scopetables.h"
#include "engine/structures.h"
#include "engine/videoscope.h"
#include "input/filesource.h"
#include "sixpanels.h"

#include <drawflags.h>
#include <felmar_sim.h>
#include <mcblock.h>
#include <pontel_sim.h>
#include <zivereraz.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

using namespace felmar;

namespace {

constexpr int kW = 1920, kH = 1080, kFrames = 600; // frames unless the command line says fewer
constexpr int kPanelW = 960, kPanelH = 540;

enum Scope { kPicture, kWave, kParade, kVector, kHistogram, kCie, kScopes };
const char *const kScopeNames[kScopes] = {"picture", "waveform", "parade", "vector", "histogram", "chromaticity"};

// The heavy options of each panel: draw type, word, and the picture's mode.
struct Heavy {
    int32_t type;
    uint32_t flags;
};
const Heavy kHeavy[kScopes] = {
    {DT_PICTURE_VIEW, 0},
    {DT_WAVE, DF_LOWPASS | DF_ST2084 | 0xA00 | DF_8BIT_PROCESSING},
    {DT_WAVE_RGB, DF_PARADE | DF_LOWPASS | DF_SHOW_ILLEGAL},
    {DT_VECTOR, DF_LINES | DF_LOWPASS | DF_COLOR},
    {DT_HISTOGRAM, DF_OVERLAP | DF_COLOR | DF_8BIT_PROCESSING},
    {DT_CHROMATICITY, 0x0F4FF300u | DF_CHROMA_NOT_BLACK},
};
constexpr int32_t kHeavyMonitorMode = MDM_FALSE_COLOR;

// The CPU clocks of the pool's threads: every part waits until all have
// registered, so each thread takes exactly one.
std::vector<clockid_t> poolClocks(ThreadPool &pool)
{
    std::vector<clockid_t> clocks(pool.size());
    std::atomic<unsigned> registered{0};
    pool.run(int(pool.size()), pool.size(), [&](unsigned part, int, int) {
        pthread_getcpuclockid(pthread_self(), &clocks[part]);
        ++registered;
        while (registered < pool.size())
            std::this_thread::yield();
    });
    return clocks;
}

double cpuMs(const std::vector<clockid_t> &clocks)
{
    double sum = 0;
    for (clockid_t c : clocks) {
        timespec ts;
        clock_gettime(c, &ts);
        sum += ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    return sum;
}

struct SixPanels {
    Plane picture, wave[3], parade[3], vector, histogram, cie;
    ScopeScratch scratch;
    bool heavy = false;
    MonitorSettings heavyMonitor = [] {
        MonitorSettings m;
        m.mode = kHeavyMonitorMode;
        return m;
    }();

    // Times each scope into ms[scope], and the CPU time the pool's threads
    // (`clocks`) spent on it into cpu[scope].
    void compute(const Frame &f, ThreadPool &pool, const std::vector<clockid_t> &clocks, double ms[kScopes],
                 double cpu[kScopes])
    {
        ScopeSource src = ScopeSource::whole(f);
        src.matrix = Matrix::Bt709;
        // The source as one panel sees it.
        auto as = [&](Scope s) {
            ScopeSource p = src;
            if (heavy) {
                p.type = kHeavy[s].type;
                p.flags = kHeavy[s].flags;
                if (s == kPicture)
                    p.monitor = &heavyMonitor;
            }
            return p;
        };
        auto t = std::chrono::steady_clock::now();
        double c = cpuMs(clocks);
        auto lap = [&](Scope s) {
            const auto now = std::chrono::steady_clock::now();
            const double cNow = cpuMs(clocks);
            ms[s] = std::chrono::duration<double, std::milli>(now - t).count();
            cpu[s] = cNow - c;
            t = now;
            c = cNow;
        };
        // The picture as a panel of this size shows it, as the engine
        // computes it (and as FFmpeg's scale to that size in scopes.sh).
        int shownW, shownH;
        shownPictureSize(f.width, f.height, kPanelW, kPanelH, &shownW, &shownH);
        drawShownPicture(as(kPicture), shownW, shownH, pool, &picture);
        lap(kPicture);
        const Component ycbcr[3] = {Component::Cr, Component::Cb, Component::Y};
        Plane *w[3] = {&wave[0], &wave[1], &wave[2]};
        drawWaveforms(as(kWave), pool, ycbcr, w, 3);
        lap(kWave);
        Plane *p[3] = {&parade[0], &parade[1], &parade[2]};
        drawRgbWaveforms(as(kParade), pool, p);
        if (heavy)
            for (Plane &plane : parade) {
                markIllegal(as(kParade), false, &plane, &pool);
                plane.resize(kPanelW, kPanelH, true); // as the next frame's engine would
            }
        lap(kParade);
        drawVector(as(kVector), pool, scratch, &vector);
        lap(kVector);
        HistogramCounts counts;
        histogramCounts(as(kHistogram), pool, scratch, 0, &counts);
        const uint32_t hflags = heavy ? kHeavy[kHistogram].flags : 0;
        const Layout l = layoutFor(DT_HISTOGRAM, hflags, kPanelW, kPanelH, kW, kH);
        drawHistogram(counts, 3, l.rectR - l.rectL, l.rectB - l.rectT, 0, &histogram, hflags, nullptr, &pool);
        lap(kHistogram);
        drawChromaticity(as(kCie), pool, scratch, &cie);
        // The triangles are the structure's, built with the graticule.
        if (heavy)
            buildStructure(layoutFor(DT_CHROMATICITY, kHeavy[kCie].flags, kPanelW, kPanelH, kW, kH), 0);
        lap(kCie);
    }
    SixPanels()
    {
        wave[0].resize(kPanelW, kPanelH, true);
        wave[1].resize(kPanelW / 2, kPanelH, true);
        wave[2].resize(kPanelW / 2, kPanelH, true);
        for (Plane &p : parade)
            p.resize(kPanelW, kPanelH, true);
        const Layout v = layoutFor(DT_VECTOR, 0, kPanelW, kPanelH, kW, kH);
        vector.resize(v.vectorSize, v.vectorSize, true);
    }
};

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * (v.size() - 1) + 0.5))];
}

long residentKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void speed(const std::string &path, bool heavy, int frames)
{
    auto source = FileSource::open(path, kW, kH);
    if (!source) {
        std::printf("cannot decode %s\n", path.c_str());
        return;
    }
    ThreadPool pool;
    const std::vector<clockid_t> clocks = poolClocks(pool);
    SixPanels panels;
    panels.heavy = heavy;
    std::vector<double> ms, cpu, scope[kScopes], scopeCpu[kScopes];
    for (int i = 0; i < frames; ++i) {
        const FramePtr frame = source->frameAt(i / 60.0);
        double lap[kScopes], lapCpu[kScopes];
        const double c0 = cpuMs(clocks);
        const auto t0 = std::chrono::steady_clock::now();
        panels.compute(*frame, pool, clocks, lap, lapCpu);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(cpuMs(clocks) - c0);
        for (int s = 0; s < kScopes; ++s) {
            scope[s].push_back(lap[s]);
            scopeCpu[s].push_back(lapCpu[s]);
        }
    }
    std::printf("six panel images (%s) of %d decoded %dx%d 10-bit 4:2:2 frames on %u threads:\n",
                heavy ? "heavy options" : "options off", frames, kW, kH, pool.size());
    // scopes.sh passes FFmpeg's time for the same work, measured in the same run.
    const char *ffmpeg = std::getenv(heavy ? "VIREMO_FFMPEG_HEAVY_MS" : "VIREMO_FFMPEG_SIX_MS");
    std::printf("  median %.2f ms, p99 %.2f ms, max %.2f ms per frame (budget 16.68 ms; FFmpeg's filters, all "
                "threads: %s ms)\n",
                percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0), ffmpeg ? ffmpeg : "not measured");
    std::printf("  CPU time of the pool's threads: median %.2f ms, p99 %.2f ms per frame\n", percentile(cpu, 0.5),
                percentile(cpu, 0.99));
    std::printf("  per scope, median / p99 ms:");
    for (int s = 0; s < kScopes; ++s)
        std::printf("%s %s %.2f / %.2f", s ? "," : "", kScopeNames[s], percentile(scope[s], 0.5),
                    percentile(scope[s], 0.99));
    std::printf("\n  per scope, CPU time of the pool's threads, median ms:");
    for (int s = 0; s < kScopes; ++s)
        std::printf("%s %s %.2f", s ? "," : "", kScopeNames[s], percentile(scopeCpu[s], 0.5));
    std::printf("\n");
    std::fflush(stdout);
}

// The picture panel in monitor modes that FFmpeg has a filter for, each
// over the file's first 600 frames on all cores (scopes.sh times the
// filters on the same frames).
void monitorModes(const std::string &path, int frames)
{
    auto source = FileSource::open(path, kW, kH);
    if (!source)
        return;
    ThreadPool pool;
    const struct {
        const char *name;
        int32_t mode;
    } modes[] = {{"luma key", 19}, {"chroma key", 22}, {"despill", 23}, {"focus assist", 10},
                 {"edge difference", 9}, {"flip flop", 16}};
    std::printf("picture panel in monitor modes, %d frames of %dx%d on %u threads, median / p99 ms per frame:",
                frames, kW, kH, pool.size());
    for (const auto &m : modes) {
        MonitorSettings settings;
        settings.mode = m.mode;
        settings.flipFlop = 3;
        Plane picture;
        std::vector<double> ms;
        for (int i = 0; i < frames; ++i) {
            const FramePtr f = source->frameAt(i / 60.0);
            ScopeSource src = ScopeSource::whole(*f);
            src.matrix = Matrix::Bt709;
            src.monitor = &settings;
            const auto t0 = std::chrono::steady_clock::now();
            drawPicture(src, pool, &picture);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%s %s %.2f / %.2f", &m == modes ? "" : ",", m.name, percentile(ms, 0.5), percentile(ms, 0.99));
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The picture panel at three panel sizes as the engine computes it (the
// frame's picture averaged down to the size the panel shows it at), plain
// and with focus assist's marks, over the file's first frames on all
// cores: the median CPU time of the pool's threads.
void shownPictures(const std::string &path, int frames)
{
    auto source = FileSource::open(path, kW, kH);
    if (!source)
        return;
    ThreadPool pool;
    const std::vector<clockid_t> clocks = poolClocks(pool);
    MonitorSettings focus;
    focus.mode = MDM_FOCUS;
    const int sizes[][2] = {{427, 240}, {kPanelW, kPanelH}, {1920, 1080}};
    std::printf("picture panel as shown, %d frames of %dx%d on %u threads, median / p99 ms per frame, CPU of the "
                "pool's threads:",
                frames, kW, kH, pool.size());
    for (const auto &size : sizes)
        for (const MonitorSettings *mode : {static_cast<const MonitorSettings *>(nullptr),
                                            static_cast<const MonitorSettings *>(&focus)}) {
            Plane picture;
            std::vector<double> ms, cpu;
            for (int i = 0; i < frames; ++i) {
                const FramePtr f = source->frameAt(i / 60.0);
                ScopeSource src = ScopeSource::whole(*f);
                src.matrix = Matrix::Bt709;
                src.monitor = mode;
                int w, h;
                shownPictureSize(f->width, f->height, size[0], size[1], &w, &h);
                const auto t0 = std::chrono::steady_clock::now();
                const double c0 = cpuMs(clocks);
                drawShownPicture(src, w, h, pool, &picture);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                cpu.push_back(cpuMs(clocks) - c0);
            }
            std::printf("%s %dx%d%s %.2f / %.2f, CPU %.2f", &size == &sizes[0] && !mode ? "" : ",", size[0], size[1],
                        mode ? " focus assist" : "", percentile(ms, 0.5), percentile(ms, 0.99),
                        percentile(cpu, 0.5));
        }
    std::printf("\n");
    std::fflush(stdout);
}

// The pool of the plot benchmarks, its threads' clocks and the kernels'
// scratch.
struct KernelTiming {
    ThreadPool pool;
    std::vector<clockid_t> clocks = poolClocks(pool);
    ScopeScratch scratch;
    std::vector<uint16_t> beamScratch;
};

// One kernel's image of a frame as the engine computes it (the trace, then
// the beam of its intensity planes): the CPU time of the pool's threads,
// and the wall time into `ms`.
double drawCpu(const ScopeKernel &kernel, const Layout &l, int32_t type, uint32_t flags, const Frame &f,
               KernelTiming &t, std::vector<Plane> *planes, double *ms)
{
    ScopeSource src = ScopeSource::whole(f);
    src.matrix = Matrix::Bt709;
    src.type = type;
    src.flags = flags;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuMs(t.clocks);
    kernel.draw(src, t.pool, t.scratch, planes);
    if (isTrace(type))
        for (Plane &p : *planes) {
            int sw, sh;
            beamSpot(l, int(planes->size()), p, &sw, &sh);
            spreadBeam(&p, sw, sh, t.pool, &t.beamScratch);
        }
    *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return cpuMs(t.clocks) - c0;
}

// The plot family, the bar gamut and the chromaticity diagram (plain and
// inverted) beside the vectorscope, each at three panel sizes as the engine
// computes it (the trace, then the beam of its intensity planes), over the
// file's first frames on all cores. Each type's median CPU time of the
// pool's threads is held against the vectorscope's at the same size: a new
// display may cost at most as much.
void plotTypes(const std::string &path, int frames)
{
    auto source = FileSource::open(path, kW, kH);
    if (!source)
        return;
    KernelTiming timing;
    const struct {
        const char *name;
        int32_t type;
        uint32_t flags;
    } kinds[] = {{"vector (reference)", DT_VECTOR, 0},   {"YCbCr vector", DT_YCBCR_VECTOR, 0},
                 {"channel plot", DT_CHANNEL_PLOT, 0},  {"Y/C peak", DT_YC_PEAK, 0},
                 {"luma peak", DT_LUMA_PEAK, 0},        {"6 bar gamut", DT_BAR_GAMUT, 0},
                 {"chromaticity inverted", DT_CHROMATICITY, DF_CHROMA_INVERT}, {"chromaticity", DT_CHROMATICITY, 0},
                 {"luma Q vector", DT_LUMA_Q_VECTOR, 0},  {"colour cube", DT_COLOR_CUBE, 0}};
    const int sizes[][2] = {{427, 240}, {kPanelW, kPanelH}, {1920, 1080}};
    for (const auto &size : sizes) {
        std::printf("plot types at %dx%d, %d frames of %dx%d on %u threads, median / p99 ms per frame, then the "
                    "median CPU time of the pool's threads against the vectorscope's:",
                    size[0], size[1], frames, kW, kH, timing.pool.size());
        double vectorCpu = 0;
        for (const auto &k : kinds) {
            const Layout l = layoutFor(k.type, k.flags, size[0], size[1], kW, kH);
            const ScopeKernelPtr kernel = chooseScopeKernel(k.type, k.flags, l);
            std::vector<Plane> planes;
            std::vector<double> ms, cpu;
            for (int i = 0; i < frames; ++i) {
                const FramePtr f = source->frameAt(i / 60.0);
                double lapMs;
                cpu.push_back(drawCpu(*kernel, l, k.type, k.flags, *f, timing, &planes, &lapMs));
                ms.push_back(lapMs);
            }
            const double median = percentile(cpu, 0.5);
            std::printf("%s %s %.2f / %.2f, CPU %.2f", &k == kinds ? "" : ",", k.name, percentile(ms, 0.5),
                        percentile(ms, 0.99), median);
            if (&k == kinds)
                vectorCpu = median;
            else
                std::printf(" (%s)", median <= vectorCpu ? "met" : "not met");
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// What counting every sample costs at the least, beside the vectorscope's
// whole image on the same frames and cores: the channel plot's four
// additions per pixel alone (each pixel's Y, R', G' and B' level rows
// worked out beforehand, outside the time; the additions of a frame's
// first kFloorRows lines made over again until they are as many as the
// frame's, so that the counters and the rows stay in the cache), and the
// chromaticity diagram's cells alone (found by the diagram's own kernel
// for every whole chunk of every line, counted nowhere).
constexpr int kFloorRows = 60, kFloorStrip = 32;

double channelAdditionsCpu(const Frame &f, int ow, int oh, KernelTiming &t)
{
    // The plot's strips of output columns, each with a column either side
    // for the beam; a cell's offset fits in 16 bits at every size timed.
    const int stride = kFloorStrip + 2, cells = stride * (oh + 1), strips = (ow + kFloorStrip - 1) / kFloorStrip;
    const std::vector<int> rows = levelRows(DT_CHANNEL_PLOT, 0, oh, oh);
    const RgbReader &rgb = tablesOf<RgbReader>(Matrix::Bt709);
    const RgbCodes &codes = tablesOf<RgbCodes>(Matrix::Bt709);
    std::vector<std::vector<uint64_t>> offsets(static_cast<size_t>(strips));
    for (int s = 0; s < strips; ++s) {
        const int left = std::max(0, s * kFloorStrip - 1), right = std::min(ow, (s + 1) * kFloorStrip + 1);
        int first, last;
        columnRange(left, right, f.width, ow, &first, &last);
        for (int r = 0; r < kFloorRows; ++r)
            for (int x = first; x < last; ++x) {
                const int y = clampCode(f.row(r)[x]), c = std::min(x / 2, f.chromaWidth() - 1);
                int32_t red, green, blue;
                rgb.read(y, clampCode(f.cbRow(r)[c]), clampCode(f.crRow(r)[c]), &red, &green, &blue);
                const uint64_t column = uint64_t(int64_t(x) * ow / f.width - left);
                auto at = [&](int code) { return uint64_t(rows[size_t(code)]) * uint64_t(stride) + column; };
                offsets[size_t(s)].push_back(at(y) | at(codes(red)) << 16 | at(codes(green)) << 32 |
                                             at(codes(blue)) << 48);
            }
    }
    std::atomic<uint32_t> kept{0};
    const double c0 = cpuMs(t.clocks);
    t.pool.run(strips, unsigned(strips), [&](unsigned, int s0, int s1) {
        static thread_local std::vector<uint16_t> counters;
        for (int s = s0; s < s1; ++s) {
            counters.assign(size_t(cells) * 4, 0);
            uint16_t *y = counters.data(), *r = y + cells, *g = r + cells, *b = g + cells;
            for (int pass = 0; pass < f.height / kFloorRows; ++pass)
                for (const uint64_t o : offsets[size_t(s)]) {
                    ++y[o & 0xFFFF];
                    ++r[o >> 16 & 0xFFFF];
                    ++g[o >> 32 & 0xFFFF];
                    ++b[o >> 48];
                }
            kept += counters[size_t(s) % counters.size()]; // so that the additions are made
        }
    });
    return cpuMs(t.clocks) - c0;
}

double chromaticityCellsCpu(const Frame &f, KernelTiming &t)
{
    const ScopeSource src = ScopeSource::whole(f);
    static const CieCells cells(Matrix::Bt709, src.transfer);
    // A line's whole chunks: those with the chroma sample past their end.
    const int chunks = (f.chromaWidth() - 1) / kCiePairs;
    std::atomic<int> kept{0};
    const double c0 = cpuMs(t.clocks);
    t.pool.run(f.height, t.pool.size(), [&](unsigned, int r0, int r1) {
        int32_t runCells[kCieChunk];
        uint32_t runLengths[kCieChunk];
        int runs = 0;
        for (int r = r0; r < r1; ++r)
            for (int k = 0; k < chunks; ++k)
                runs += cells.pairRuns(f.row(r) + 2 * k * kCiePairs, f.cbRow(r) + k * kCiePairs,
                                       f.crRow(r) + k * kCiePairs, runCells, runLengths);
        kept += runs;
    });
    return cpuMs(t.clocks) - c0;
}

void floors(const std::string &path, int frames)
{
    auto source = FileSource::open(path, kW, kH);
    if (!source)
        return;
    KernelTiming timing;
    const int sizes[][2] = {{427, 240}, {kPanelW, kPanelH}, {1920, 1080}};
    for (const auto &size : sizes) {
        const Layout l = layoutFor(DT_VECTOR, 0, size[0], size[1], kW, kH);
        const ScopeKernelPtr vector = chooseScopeKernel(DT_VECTOR, 0, l);
        std::vector<Plane> planes;
        std::vector<double> vectorCpu, additions, cells;
        for (int i = 0; i < frames; ++i) {
            const FramePtr f = source->frameAt(i / 60.0);
            double ms;
            vectorCpu.push_back(drawCpu(*vector, l, DT_VECTOR, 0, *f, timing, &planes, &ms));
            // The channel plot's level planes are half the panel's height.
            additions.push_back(channelAdditionsCpu(*f, size[0], size[1] / 2, timing));
            cells.push_back(chromaticityCellsCpu(*f, timing));
        }
        const double v = percentile(vectorCpu, 0.5), a = percentile(additions, 0.5), c = percentile(cells, 0.5);
        std::printf("floors at %dx%d, %d frames of %dx%d on %u threads, median CPU ms per frame: vectorscope's "
                    "whole image %.2f, channel plot's four additions per pixel alone %.2f (%.2fx), chromaticity "
                    "diagram's cells alone %.2f (%.2fx)\n",
                    size[0], size[1], frames, kW, kH, timing.pool.size(), v, a, a / v, c, c / v);
        std::fflush(stdout);
    }
}

void memory(const std::string &path, int minutes)
{
    uint64_t handle = openBoardWithSixPanels("file:" + path, kPanelW, kPanelH);
    const uint32_t perMinute = 60 * 60000 / 1001;
    std::printf("board looping the file with six panels, media time on the board's clock:\n");
    long atOne = 0;
    for (uint32_t frame = 1; frame <= perMinute * uint32_t(minutes); ++frame) {
        felmarSimAdvanceFrames(1);
        felmarSimSettle();
        if (frame % perMinute)
            continue;
        const long now = residentKiB();
        if (frame == perMinute)
            atOne = now;
        std::printf("  resident %ld KiB after %u minute(s) (%+.2f MiB since the first minute, limit 4 MiB)\n", now,
                    frame / perMinute, (now - atOne) / 1024.0);
        std::fflush(stdout);
    }
    avClose(&handle);
}

double threadCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The audio scopes' cost per video frame on the thread that computes them.
int audioSpeed(const std::string &path)
{
    constexpr unsigned kChannels = 16;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t frames = bytes.size() / (4 * kChannels);
    if (frames < 48000) {
        std::printf("cannot read 16 channels of float audio from %s\n", path.c_str());
        return 1;
    }
    std::vector<int32_t> words(frames * kChannels);
    for (size_t i = 0; i < words.size(); ++i) {
        float f;
        std::memcpy(&f, bytes.data() + 4 * i, 4);
        words[i] = int32_t(std::clamp(double(f) * 2147483648.0, -2147483648.0, 2147483647.0));
    }
    felmarSimReset();
    Plane spectrum, vector, histogram, loudness, wave;
    std::vector<double> cpu, wall, intake, spectrumCpu, vectorCpu, histogramCpu, loudnessCpu, waveCpu;
    // Two loudness meters read the first pair and a 5.1 programme (their
    // true peak is taken), as a user sets them up.
    kvCFGValueString(KVCFG_SHARED, "HKX\\Advanced\\AudioMeters", "LoudnessMeterFormat1", const_cast<char *>("stereo1"),
                     nullptr, 1);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Advanced\\AudioMeters", "LoudnessMeterFormat2", const_cast<char *>("5.1"),
                     nullptr, 1);
    const uint64_t rate = 60000, scale = 1001; // 59.94 frames per second
    uint32_t windowFunction = 0;
    for (uint64_t n = 0;; ++n) {
        const size_t first = size_t(n * 48000 * scale / rate), last = size_t((n + 1) * 48000 * scale / rate);
        if (last > frames)
            break;
        const double c0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        felmarSimPushAudio(words.data() + first * kChannels, last - first, kChannels);
        const double c1 = threadCpuMs();
        intake.push_back(c1 - c0);
        // 2048 points, log amplitude, stereo, each window function in turn.
        const uint32_t spectrumWord = 0x04000000u | 0x20000000u | 0x00200000u | windowFunction << 8;
        windowFunction = (windowFunction + 1) % 11;
        drawAudioScope(layoutFor(DT_AUDIO_SPECTRUM, spectrumWord, kPanelW, kPanelH, kW, kH), &spectrum);
        const double c2 = threadCpuMs();
        drawAudioScope(layoutFor(DT_AUDIO_VECTOR, 0x02000000u, kPanelW, kPanelH, kW, kH), &vector);
        const double c3 = threadCpuMs();
        drawAudioScope(layoutFor(DT_AUDIO_HISTOGRAM, 0x24000000u, kPanelW, kPanelH, kW, kH), &histogram);
        const double c4 = threadCpuMs();
        drawAudioMeters(layoutFor(DT_LOUDNESS_METERS, 0, kPanelW, kPanelH, kW, kH), &loudness);
        const double c5 = threadCpuMs();
        drawAudioScope(layoutFor(DT_AUDIO_WAVE, 0, kPanelW, kPanelH, kW, kH), &wave);
        const double c6 = threadCpuMs();
        loudnessCpu.push_back(c5 - c4);
        waveCpu.push_back(c6 - c5);
        spectrumCpu.push_back(c2 - c1);
        vectorCpu.push_back(c3 - c2);
        histogramCpu.push_back(c4 - c3);
        cpu.push_back(c4 - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("board audio, %u channels at 48 kHz, per video frame (59.94 fps, %zu frames): intake, 2048-point "
                "spectrum (window functions in turn), audio vector, audio histogram at %dx%d:\n",
                kChannels, cpu.size(), kPanelW, kPanelH);
    std::printf("  CPU median %.3f ms, p99 %.3f ms (target < 1 ms); wall median %.3f ms; of the CPU, the intake "
                "(routing, level window, loudness) median %.3f ms\n",
                percentile(cpu, 0.5), percentile(cpu, 0.99), percentile(wall, 0.5), percentile(intake, 0.5));
    std::printf("  CPU medians per scope: spectrum %.3f ms, audio vector %.3f ms, audio histogram %.3f ms\n",
                percentile(spectrumCpu, 0.5), percentile(vectorCpu, 0.5), percentile(histogramCpu, 0.5));
    std::printf("  not in the total above, CPU median / p99 at %dx%d: loudness meters (two meters set up) %.3f / %.3f ms, "
                "audio wave %.3f / %.3f ms (the vectorscope's figure: the six panel images above)\n",
                kPanelW, kPanelH, percentile(loudnessCpu, 0.5), percentile(loudnessCpu, 0.99), percentile(waveCpu, 0.5),
                percentile(waveCpu, 0.99));
    felmarSimReset();
    return 0;
}

// The board's pages beside the vectorscope of a 1080p 75 % bars frame at the
// same panel sizes: each page's CPU time per image (drawn on one thread)
// against the vectorscope's (on all cores), medians of kPageRuns images.
int pagesSpeed()
{
    constexpr int kPageRuns = 200;
    constexpr uint32_t k1080p50 = 0x2380B232;
    ThreadPool pool;
    const std::vector<clockid_t> clocks = poolClocks(pool);
    Frame f;
    f.allocate(kW, kH);
    drawPattern(Pattern::Bars75, 0, &f);
    ScopeSource src = ScopeSource::whole(f);
    src.matrix = Matrix::Bt709;
    ScopeScratch scratch;
    // An IP board receiving 1080p50: every line of every page is drawn.
    BoardFacts board;
    board.signal = true;
    vidSignalFormatRaster(k1080p50, &board.raster);
    board.inputFormat = board.systemFormat = int32_t(k1080p50);
    board.inputName = board.systemName = "1080p 50";
    board.vpid = int32_t(0x89C90001);
    board.bitDepth = 10;
    board.referenceLocked = true;
    board.referenceText = "Locked to input";
    board.ltc = board.vitc = board.atcLtc = board.atcVitc = {90000, 0, board.raster.tcType};
    board.audioChannels = 16;
    board.ipBoard = true;
    board.clockType = 0x20000;
    for (FlowFacts::Kind kind : {FlowFacts::Kind::Video, FlowFacts::Kind::Audio, FlowFacts::Kind::Anc}) {
        FlowFacts flow;
        flow.kind = kind;
        flow.source = "198.51.100.20";
        flow.destination = "239.100.0.1";
        flow.sourcePort = flow.destinationPort = 5004;
        flow.channels = 2;
        board.flows.push_back(flow);
    }
    const std::vector<AncPacket> anc = testPackets(board.raster, 0, 90000);
    struct Page {
        int32_t type;
        const char *name;
    };
    const Page pages[] = {{DT_STATUS, "status"},
                          {DT_IP_TIMING, "ip timing"},
                          {DT_IP_TIMING_ALT, "ip timing alt"},
                          {DT_STREAM_INFO, "stream info"},
                          {DT_ANC, "anc monitor"}};
    const int sizes[][2] = {{427, 240}, {960, 540}, {1920, 1080}};
    for (const auto &size : sizes) {
        const Layout v = layoutFor(DT_VECTOR, 0, size[0], size[1], kW, kH);
        Plane vector;
        vector.resize(v.vectorSize, v.vectorSize, true);
        std::vector<double> vectorCpu;
        for (int k = 0; k < kPageRuns; ++k) {
            const double c0 = cpuMs(clocks);
            drawVector(src, pool, scratch, &vector);
            vectorCpu.push_back(cpuMs(clocks) - c0);
        }
        std::printf("pages at %dx%d, CPU ms per image (median of %d): vectorscope %.3f", size[0], size[1], kPageRuns,
                    percentile(vectorCpu, 0.5));
        for (const Page &page : pages) {
            PageFacts facts;
            facts.signal = true;
            facts.board = &board;
            facts.anc = &anc;
            Plane out;
            std::vector<double> cpu;
            for (int k = 0; k < kPageRuns; ++k) {
                facts.frameNumber = uint32_t(k);
                const double c0 = threadCpuMs();
                drawPage(layoutFor(page.type, 0, size[0], size[1], kW, kH), facts, &out);
                cpu.push_back(threadCpuMs() - c0);
            }
            std::printf(", %s %.3f", page.name, percentile(cpu, 0.5));
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--audio")
        return audioSpeed(argv[2]);
    if (argc == 2 && std::string(argv[1]) == "--pages")
        return pagesSpeed();
    // The plot types alone, for a profile: --plots FILE [FRAMES].
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--plots") {
        plotTypes(argv[2], argc == 4 ? std::clamp(std::atoi(argv[3]), 1, kFrames) : kFrames);
        return 0;
    }
    // What counting every sample costs at the least: --floors FILE [FRAMES].
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--floors") {
        floors(argv[2], argc == 4 ? std::clamp(std::atoi(argv[3]), 1, kFrames) : kFrames);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: scopes_bench_tool FILE [MINUTES [FRAMES]] | --plots FILE [FRAMES] | "
                             "--floors FILE [FRAMES]\n");
        return 2;
    }
    const int minutes = argc > 2 ? std::max(0, std::atoi(argv[2])) : 10;
    const int frames = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, kFrames) : kFrames;
    speed(argv[1], false, frames);
    speed(argv[1], true, frames);
    monitorModes(argv[1], frames);
    shownPictures(argv[1], frames);
    plotTypes(argv[1], frames);
    if (minutes > 0)
        memory(argv[1], minutes);
    return 0;
}
