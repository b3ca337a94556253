// The simulated board's event detection on 1920x1080 frames at 59.94 fps:
// every kind it detects enabled, a picture that changes every frame (no
// measure is reused), as the median and 99th percentile of the thread's CPU
// time per frame (other work on a shared machine disturbs it far less than
// the wall clock, whose median is printed beside it) and as a share of one
// core. Two pictures: a moving one, whose luma alone decides every kind,
// and one of nearly flat luma, for which the chroma planes are read too
// (the most a frame costs). Sixteen distinct frames of each (128 MiB, more
// than a cache holds) come in turn, as fresh from the input.
#include "events/detector.h"

#include <zivereraz.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace felmar;

namespace {

constexpr int kW = 1920, kH = 1080, kDistinct = 16, kFrames = 1200;
constexpr double kRate = 60000.0 / 1001.0;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

// Sixteen frames, each filled by `fill(frame, k)`.
std::vector<std::shared_ptr<Frame>> framesOf(const std::function<void(Frame &, int)> &fill)
{
    std::vector<std::shared_ptr<Frame>> frames;
    for (int k = 0; k < kDistinct; ++k) {
        auto f = std::make_shared<Frame>();
        f->allocate(kW, kH);
        fill(*f, k);
        frames.push_back(f);
    }
    return frames;
}

void run(const char *name, const std::vector<std::shared_ptr<Frame>> &frames)
{
    events::Detector detector;
    std::vector<double> cpu, wall;
    for (int n = 0; n < kFrames; ++n) {
        const std::shared_ptr<Frame> &f = frames[size_t(n) % frames.size()];
        f->contentId = newContentId();
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = threadSeconds();
        detector.frame(f, 5000, kRate);
        cpu.push_back((threadSeconds() - c0) * 1000);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    }
    const double median = percentile(cpu, 0.5);
    std::printf("  %s: CPU median %.3f ms, p99 %.3f ms per frame (%.2f %% of one core; target 5 %%); wall clock "
                "median %.3f ms\n",
                name, median, percentile(cpu, 0.99), median * kRate / 10, percentile(wall, 0.5));
}

} // namespace

int main()
{
    for (const char *kind : {"SingleColor", "StillFrames", "YComponent", "Silence"}) {
        uint32_t on = 1;
        kvCFGValueDword(KVCFG_SHARED, (std::string(HKX_EVENT_LIMITS_KEY) + kind).c_str(), "Enabled", &on,
                        KVCFG_WRITE);
    }
    std::printf("event detection of %dx%d 10-bit 4:2:2 frames at 59.94 fps, every sample counted, on one thread:\n",
                kW, kH);
    run("moving picture", framesOf([](Frame &f, int k) {
            for (size_t i = 0; i < f.y.size(); ++i)
                f.y[i] = uint16_t(64 + (i * 3 + size_t(k) * 977) % 876);
        }));
    // Luma within a few codes, so that only the chroma decides a single
    // colour.
    run("nearly flat picture", framesOf([](Frame &f, int k) {
            for (size_t i = 0; i < f.y.size(); ++i)
                f.y[i] = uint16_t(500 + (i * 3 + size_t(k)) % 40);
            for (size_t i = 0; i < f.cb.size(); ++i) {
                f.cb[i] = uint16_t(400 + (i * 7 + size_t(k)) % 300);
                f.cr[i] = uint16_t(600 - (i * 5 + size_t(k)) % 300);
            }
        }));
    return 0;
}
