// The simulated board's event detection at 1080p59.94: every kind it
// detects enabled, a picture that changes every frame (the worst case: no
// measure is reused), as a share of one core. The figure is the thread's
// CPU time, so other work on a shared machine does not inflate it; the
// wall-clock time is printed beside it. Sixteen distinct frames (128 MiB,
// more than a cache holds) come in turn, as fresh from the input.
#include "events/detector.h"

#include <zivereraz.h>

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace felmar;

namespace {

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main()
{
    for (const char *kind : {"SingleColor", "StillFrames", "YComponent", "Silence"}) {
        uint32_t on = 1;
        kvCFGValueDword(KVCFG_SHARED, (std::string(HKX_EVENT_LIMITS_KEY) + kind).c_str(), "Enabled", &on,
                        KVCFG_WRITE);
    }
    std::vector<std::shared_ptr<Frame>> frames;
    for (int k = 0; k < 16; ++k) {
        auto f = std::make_shared<Frame>();
        f->allocate(1920, 1080);
        for (size_t i = 0; i < f->y.size(); ++i)
            f->y[i] = uint16_t(64 + (i * 3 + size_t(k) * 977) % 876);
        frames.push_back(f);
    }
    events::Detector detector;
    constexpr int kFrames = 1200;
    const double rate = 60000.0 / 1001.0;
    double cpu = 0, wall = 0;
    for (int n = 0; n < kFrames; ++n) {
        const std::shared_ptr<Frame> &f = frames[size_t(n) % frames.size()];
        f->contentId = newContentId();
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = threadSeconds();
        detector.frame(f, 5000, rate);
        cpu += threadSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    std::printf("detection at 1080p59.94: %.3f ms CPU per frame, %.2f %% of one core (target 5 %%); "
                "wall clock %.3f ms per frame\n",
                cpu * 1000 / kFrames, cpu / kFrames * rate * 100, wall * 1000 / kFrames);
    return 0;
}
