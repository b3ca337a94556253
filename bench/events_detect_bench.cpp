// The simulated board's event detection at 1080p59.94: every kind it
// detects enabled, a picture that changes every frame (the worst case: no
// measure is reused), as a share of one core.
#include "events/detector.h"

#include <zivereraz.h>

#include <chrono>
#include <cstdio>

using namespace felmar;

int main()
{
    for (const char *kind : {"SingleColor", "StillFrames", "YComponent", "Silence"}) {
        uint32_t on = 1;
        kvCFGValueDword(KVCFG_SHARED, (std::string(HKX_EVENT_LIMITS_KEY) + kind).c_str(), "Enabled", &on,
                        KVCFG_WRITE);
    }
    std::vector<FramePtr> frames;
    for (int k = 0; k < 8; ++k) {
        auto f = std::make_shared<Frame>();
        f->allocate(1920, 1080);
        for (size_t i = 0; i < f->y.size(); ++i)
            f->y[i] = uint16_t(64 + (i * 3 + size_t(k) * 977) % 876);
        frames.push_back(f);
    }
    events::Detector detector;
    constexpr int kFrames = 600;
    const double rate = 60000.0 / 1001.0;
    double seconds = 0;
    for (int n = 0; n < kFrames; ++n) {
        auto f = std::make_shared<Frame>(*frames[n % frames.size()]);
        f->contentId = newContentId();
        const auto t0 = std::chrono::steady_clock::now();
        detector.frame(f, 5000, rate);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    std::printf("detection at 1080p59.94: %.3f ms per frame, %.1f %% of one core (target 5 %%)\n",
                seconds * 1000 / kFrames, seconds / kFrames * rate * 100);
    return 0;
}
