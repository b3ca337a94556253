// The board's event detector used from the threads that use it: the main
// channel's open (the detector's first use) and limits asked for again on
// one, two inputs' frames on others. Built with the thread checker, in the
// engine's thread test.
#include "events/detector.h"

#include <eventkinds.h>
#include <zivereraz.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

using namespace felmar;

namespace {

FramePtr picture(uint16_t luma, int offset)
{
    auto f = std::make_shared<Frame>();
    f->allocate(97, 61);
    for (size_t i = 0; i < f->y.size(); ++i)
        f->y[i] = uint16_t(luma + (i * 7 + size_t(offset) * 131) % 64);
    std::fill(f->cb.begin(), f->cb.end(), uint16_t(512));
    std::fill(f->cr.begin(), f->cr.end(), uint16_t(512));
    f->contentId = newContentId();
    return f;
}

TEST(DetectorThreads, FirstUseOnOneThreadWhileInputsSendFramesOnOthers)
{
    // Every detected kind on, so that each frame reads every kind's limits
    // and state.
    for (const char *kind : {"SingleColor", "StillFrames", "YComponent", "Silence"}) {
        uint32_t on = 1;
        kvCFGValueDword(KVCFG_SHARED, (std::string(HKX_EVENT_LIMITS_KEY) + kind).c_str(), "Enabled", &on,
                        KVCFG_WRITE);
    }
    const FramePtr dark = picture(64, 0), moving[2] = {picture(300, 1), picture(300, 2)};

    // The inputs start on the detector only once the main thread has made
    // it, and learn of that by a relaxed flag: nothing but the detector's
    // own construction orders the threads' uses of it.
    std::atomic<bool> made{false};
    std::atomic<int> frames{0};
    auto input = [&](int which) {
        while (!made.load(std::memory_order_relaxed))
            std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
            events::detector().frame(i % 50 < 25 ? dark : moving[(i + which) % 2], i % 7 ? 5000 : 0, 50);
            frames.fetch_add(1, std::memory_order_relaxed);
        }
    };
    std::thread first(input, 0), second(input, 1);
    events::detector().requestLimits(); // the main channel opened
    made.store(true, std::memory_order_relaxed);
    // Limits asked for again (MCV_EVENT_LIMITS) while the frames come.
    while (frames.load(std::memory_order_relaxed) < 400) {
        events::detector().requestLimits();
        std::this_thread::yield();
    }
    first.join();
    second.join();
}

} // namespace
