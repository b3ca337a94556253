// GXF reader timings on a one-hour 576i25 MPEG-2 clip at a low bit rate,
// made by ffmpeg on the first run (not kept in the repository):
//  - open (header walk and index) with and without the field locator table,
//    against `ffmpeg -i F -c copy -f null -` on the same file;
//  - a random seek plus read of one frame (median).
// The same through the plug-in: mfOpen and mfReadFrame of libwelbor, which
// loads kvx_gxf from its own folder. The opens without the table, the
// reader's and the plug-in's, alternate in one sitting and are timed in wall
// and in CPU time (the machine may be busy with other work); the plug-in's
// must stay within 10 % of the reader's.
// Usage: gxf_bench [WORK_DIR] [SECONDS]
#include "gxfpacket.h"
#include "gxfreader.h"
#include "kvxsource.h"

#include <welbor.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time (user and system) in milliseconds.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall and CPU time of one open.
struct OpenTime {
    double wall = -1;
    double cpu = -1;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The clip without its FLT packet, copied in chunks.
bool stripFlt(const std::string &from, const std::string &to)
{
    kvx::FileSource source;
    if (!source.open(from))
        return false;
    uint64_t pos = 0;
    uint8_t header[16];
    GxfPacketHeader h;
    while (source.readAt(pos, header, 16) == 16 && gxfIsSearchHeader(header, 16, &h) && h.type != GXF_PKT_FLT)
        pos += h.length;
    if (h.type != GXF_PKT_FLT)
        return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(8 << 20);
    for (uint64_t at = 0; at < uint64_t(source.size());) {
        if (at == pos)
            at += h.length;
        uint64_t end = at < pos ? pos : uint64_t(source.size());
        size_t n = size_t(std::min<uint64_t>(chunk.size(), end - at));
        if (source.readAt(at, chunk.data(), n) != int64_t(n))
            return false;
        out.write(chunk.data(), std::streamsize(n));
        at += n;
    }
    return bool(out);
}

OpenTime readerOpen(const std::string &path, uint32_t *frames)
{
    kvx::FileSource source;
    const double cpu = cpuMs();
    const auto start = Clock::now();
    CGxfReader reader;
    if (!source.open(path) || reader.open(source, path) != 0)
        return {};
    OpenTime t{msSince(start), cpuMs() - cpu};
    *frames = reader.frameCount();
    return t;
}

OpenTime pluginOpen(const std::string &path)
{
    const double cpu = cpuMs();
    const auto start = Clock::now();
    HMFFILE file = mfOpen(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, MF_ATTRIBUTE_NORMAL, 0);
    if (!file)
        return {};
    OpenTime t{msSince(start), cpuMs() - cpu};
    mfClose(file);
    return t;
}

double timeOpen(const std::string &path, int runs, uint32_t *frames)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const OpenTime t = readerOpen(path, frames);
        if (t.wall < 0)
            return -1;
        times.push_back(t.wall);
    }
    return median(times);
}

double timePluginOpen(const std::string &path, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const OpenTime t = pluginOpen(path);
        if (t.wall < 0)
            return -1;
        times.push_back(t.wall);
    }
    return median(times);
}

// The reader's and the plug-in's opens, alternating: medians of each.
struct OpenPair {
    OpenTime reader;
    OpenTime plugin;
};

bool timeOpenPair(const std::string &path, int runs, uint32_t *frames, OpenPair &out)
{
    std::vector<double> readerWall, readerCpu, pluginWall, pluginCpu;
    for (int i = 0; i < runs; ++i) {
        const OpenTime r = readerOpen(path, frames);
        const OpenTime p = pluginOpen(path);
        if (r.wall < 0 || p.wall < 0)
            return false;
        readerWall.push_back(r.wall);
        readerCpu.push_back(r.cpu);
        pluginWall.push_back(p.wall);
        pluginCpu.push_back(p.cpu);
    }
    out.reader = {median(readerWall), median(readerCpu)};
    out.plugin = {median(pluginWall), median(pluginCpu)};
    return true;
}

// Median and largest time of a random seek plus read through the plug-in.
bool timePluginSeeks(const std::string &path, uint32_t frames, double &medianMs, double &maxMs)
{
    HMFFILE file = mfOpen(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, MF_ATTRIBUTE_NORMAL, 0);
    if (!file)
        return false;
    std::vector<uint8_t> buffer(4 << 20);
    DFRAME record{};
    std::mt19937 random(2);
    std::vector<double> seeks;
    for (int i = 0; i < 500; ++i) {
        record.size = DFRAME_BYTES;
        record.buffer = buffer.data();
        record.bufferSize = uint32_t(buffer.size());
        uint32_t f = random() % frames;
        auto start = Clock::now();
        if (mfReadFrame(file, f, 1, 1, MF_KIND_VIDEO, &record, nullptr) != 0) {
            mfClose(file);
            return false;
        }
        seeks.push_back(msSince(start));
    }
    mfClose(file);
    medianMs = median(seeks);
    maxMs = *std::max_element(seeks.begin(), seeks.end());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    int seconds = argc > 2 ? atoi(argv[2]) : 3600;
    std::string clip = dir + "/gxf_bench_" + std::to_string(seconds) + ".gxf";
    std::string noFlt = dir + "/gxf_bench_" + std::to_string(seconds) + "_noflt.gxf";
    if (!exists(clip)) {
        std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t "
                           + std::to_string(seconds)
                           + " -c:v mpeg2video -b:v 400k -g 12 -c:a pcm_s16le -ac 1 -timecode 10:00:00:00 -f gxf '" + clip + "'";
        printf("making %s ...\n", clip.c_str());
        if (system(make.c_str()) != 0)
            return 1;
    }
    if (!exists(noFlt) && !stripFlt(clip, noFlt))
        return 1;

    // Warm the page cache for both sides alike.
    std::string warm = "cat '" + clip + "' '" + noFlt + "' > /dev/null";
    if (system(warm.c_str()) != 0)
        return 1;
    std::vector<double> ffmpegTimes;
    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        std::string copy = "ffmpeg -v error -i '" + clip + "' -c copy -f null - 2>/dev/null";
        if (system(copy.c_str()) != 0)
            return 1;
        ffmpegTimes.push_back(msSince(start));
    }
    uint32_t frames = 0, framesNoFlt = 0;
    double openFlt = timeOpen(clip, 5, &frames);
    constexpr int kPairRuns = 7;
    OpenPair noFltOpens;
    if (openFlt < 0 || !timeOpenPair(noFlt, kPairRuns, &framesNoFlt, noFltOpens))
        return 1;
    const double openNoFlt = noFltOpens.reader.wall;

    kvx::FileSource source;
    CGxfReader reader;
    if (!source.open(clip) || reader.open(source, clip) != 0)
        return 1;
    std::vector<uint8_t> buffer(4 << 20);
    std::mt19937 random(1);
    std::vector<double> seeks;
    for (int i = 0; i < 500; ++i) {
        uint32_t f = random() % reader.frameCount();
        GxfVideoFrame info;
        auto start = Clock::now();
        if (reader.readVideoFrame(f, buffer.data(), buffer.size(), info) != 0)
            return 1;
        seeks.push_back(msSince(start));
    }
    double ffmpeg = median(ffmpegTimes);
    printf("clip: %s, %u frames (%u without FLT), %.0f MB\n", clip.c_str(), frames, framesNoFlt,
           double(source.size()) / 1e6);
    printf("ffmpeg -c copy -f null:        %9.1f ms (median of 3)\n", ffmpeg);
    printf("open with FLT:                 %9.1f ms (median of 5)  %5.1f%% of ffmpeg\n", openFlt, 100 * openFlt / ffmpeg);
    printf("open without FLT:              %9.1f ms (median of %d)  %5.1f%% of ffmpeg (target <= 50%%)\n", openNoFlt,
           kPairRuns, 100 * openNoFlt / ffmpeg);
    printf("random seek + read one frame:  %9.3f ms (median of 500), max %.3f ms\n", median(seeks),
           *std::max_element(seeks.begin(), seeks.end()));

    double pluginFlt = timePluginOpen(clip, 5);
    const double pluginNoFlt = noFltOpens.plugin.wall;
    double pluginSeek = 0, pluginSeekMax = 0;
    if (pluginFlt < 0 || !timePluginSeeks(clip, frames, pluginSeek, pluginSeekMax))
        return 1;
    printf("plug-in mfOpen with FLT:       %9.1f ms (median of 5)  %5.1f%% of ffmpeg\n", pluginFlt,
           100 * pluginFlt / ffmpeg);
    printf("plug-in mfOpen without FLT:    %9.1f ms (median of %d)  %5.1f%% of ffmpeg (target <= 50%%)\n", pluginNoFlt,
           kPairRuns, 100 * pluginNoFlt / ffmpeg);
    printf("plug-in seek + mfReadFrame:    %9.3f ms (median of 500), max %.3f ms\n", pluginSeek, pluginSeekMax);
    printf("open without FLT, reader and plug-in alternating, median of %d (target: plug-in / reader <= 1.10):\n",
           kPairRuns);
    printf("  wall: reader %7.1f ms, plug-in %7.1f ms, plug-in / reader %.2f\n", noFltOpens.reader.wall,
           noFltOpens.plugin.wall, noFltOpens.plugin.wall / noFltOpens.reader.wall);
    printf("  CPU:  reader %7.1f ms, plug-in %7.1f ms, plug-in / reader %.2f\n", noFltOpens.reader.cpu,
           noFltOpens.plugin.cpu, noFltOpens.plugin.cpu / noFltOpens.reader.cpu);
    return 0;
}
