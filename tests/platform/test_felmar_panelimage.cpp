// The image a fill hands a panel: only one made for the panel's record as
// it stands (type, option word, size), also while the engine's worker is
// held up and the image held is still the one of the record before.
#include "engine/engine.h"
#include "engine/structures.h"
#include "simstate.h"

#include <felmar_sim.h>

#include <drawflags.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace felmar;

namespace {

// The engine's clock, which holds up the engine's worker at its look at
// the clock for as long as the test wants: a machine too busy to compute
// the new image before the panel paints. The test's own thread (settle)
// is never held.
class HeldClock
{
public:
    HeldClock()
    {
        m_tick.signal = true;
        m_tick.frame = 1;
        m_tick.frameTimeMs = 1000;
        m_tick.raster = rasterOf(FELMAR_SIM_DEFAULT_FORMAT);
        m_tick.board = std::make_shared<BoardFacts>();
    }
    Tick now()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (std::this_thread::get_id() != m_test)
            m_open.wait(lock, [this] { return !m_held; });
        return m_tick;
    }
    void hold(bool held)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held = held;
        }
        m_open.notify_all();
    }

private:
    const std::thread::id m_test = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_open;
    bool m_held = false;
    Tick m_tick;
};

struct Family {
    const char *name;
    int32_t type;
};

// One type of each display family.
const Family kFamilies[] = {
    {"picture", DT_PICTURE}, {"density", DT_WAVE}, {"plot", DT_YCBCR_VECTOR},
    {"text page", DT_STATUS}, {"meter", DT_AUDIO_METERS},
};

constexpr int kPanel = 2;

struct Size {
    int w, h;
};

void record(Engine &engine, int32_t type, uint32_t flags, int width, int height)
{
    engine.change([&](EngineSettings &s) {
        PanelRecord &p = s.panels[kPanel];
        p.used = true;
        p.type = type;
        p.flags = flags;
        p.width = width;
        p.height = height;
    });
}

// What a fill would take for the panel now.
PanelImagePtr fillImage(Engine &engine)
{
    uint64_t serial = 0;
    return engine.image(kPanel, &serial, false, true);
}

bool isPictureImage(const PanelImage &image)
{
    return image.layout.type == DT_PICTURE_VIEW;
}

} // namespace

// For every pair of display families, and for a new option word and a new
// size of one type: while the worker is held, a fill gets nothing (the
// image held was made for the record before); once it runs, the new
// record's image.
TEST(PanelImageHandOver, AFillGetsOnlyAnImageMadeForTheRecordAsItStands)
{
    HeldClock clock;
    auto engine = std::make_unique<Engine>([&clock] { return clock.now(); }, 2);
    const auto check = [&](int32_t fromType, uint32_t fromFlags, Size from, int32_t toType, uint32_t toFlags,
                           Size to) {
        record(*engine, fromType, fromFlags, from.w, from.h);
        engine->settle();
        const PanelImagePtr before = fillImage(*engine);
        ASSERT_TRUE(before) << "no image of the first record";
        ASSERT_EQ(isPictureImage(*before), isPicture(fromType));
        if (!isPicture(fromType)) {
            ASSERT_EQ(before->layout.type, fromType);
        }

        clock.hold(true);
        record(*engine, toType, toFlags, to.w, to.h);
        const PanelImagePtr held = fillImage(*engine);
        EXPECT_FALSE(held) << "the fill got the image made for type " << held->layout.type << " flags "
                           << held->layout.flags << " " << held->layout.panelW << "x" << held->layout.panelH;
        clock.hold(false);

        engine->settle();
        const PanelImagePtr after = fillImage(*engine);
        ASSERT_TRUE(after) << "no image of the new record";
        if (isPicture(toType)) {
            EXPECT_TRUE(isPictureImage(*after));
        } else {
            EXPECT_EQ(after->layout.type, toType);
            EXPECT_EQ(after->layout.flags, toFlags);
            EXPECT_EQ(after->layout.panelW, to.w);
            EXPECT_EQ(after->layout.panelH, to.h);
        }
    };
    const Size size{800, 600};
    for (const Family &from : kFamilies)
        for (const Family &to : kFamilies) {
            if (from.type == to.type)
                continue;
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            check(from.type, 0, size, to.type, 0, size);
        }
    {
        SCOPED_TRACE("a new option word");
        check(DT_WAVE, 0, size, DT_WAVE, DF_PARADE, size);
    }
    {
        SCOPED_TRACE("a new size");
        check(DT_WAVE, 0, size, DT_WAVE, 0, Size{640, 480});
    }
    clock.hold(false);
    engine.reset();
}
