// The board's scope engine asked for panel images from a painting thread
// while its worker computes the images of new frames ahead and settings
// change from a third thread. Built with the thread checker (the engine's
// own source compiled again with it): any unlocked sharing fails the run.
#include "boardfixture.h"
#include "engine/engine.h"
#include "simstate.h"

#include <drawflags.h>
#include <felmar_sim.h>
#include <mcblock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace felmar;

namespace {

class EngineThreads : public BoardChannelTest {
protected:
    EngineThreads() : BoardChannelTest(5000000) {}
    void record(int panel, int32_t type, uint32_t flags)
    {
        engine().change([&](EngineSettings &s) {
            PanelRecord &r = s.panels[panel];
            r.type = type;
            r.flags = flags;
            r.width = 320;
            r.height = 180;
            r.used = true;
        });
    }
};

TEST_F(EngineThreads, PaintsTakeImagesWhileTheWorkerComputesAhead)
{
    MEDIACMD select = mediaCmdValue(MCMD_SET_VALUE, MCV_BOARD_SELECT, MCMD_MASK_VALUE);
    select.value = 3; // moving box: every frame a new picture
    ASSERT_GT(avSetMode(&handle, &select), 0);
    const int32_t types[kPanels] = {DT_PICTURE_VIEW, DT_CHROMATICITY, DT_VECTOR, DT_AUDIO_METERS, DT_WAVE_RGB,
                                    DT_HISTOGRAM};
    for (int panel = 0; panel < kPanels; ++panel)
        record(panel, types[panel], 0);
    felmarSimAdvanceFrames(1);
    felmarSimSettle();

    std::atomic<bool> done{false};
    // The input and the settings: new frames, and the vectorscope's word
    // switched now and then.
    std::thread input([&] {
        for (int frame = 0; frame < 40; ++frame) {
            felmarSimAdvanceFrames(1);
            if (frame % 10 == 5)
                record(2, DT_VECTOR, frame % 20 == 5 ? DF_COLOR : 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        felmarSimSettle();
        done = true;
    });
    // The painting thread: each panel's frame-time request, then its fill
    // of every plane. A panel's image never goes back to an earlier one.
    // Right after its record changes, the vectorscope has none until one is
    // made for the record as it stands: the panel then draws an empty trace.
    uint64_t last[kPanels] = {};
    int paints = 0, vectorImages = 0;
    while (!done || paints < 10) {
        for (int panel = 0; panel < kPanels; ++panel) {
            engine().imageSerial(panel);
            uint64_t serial = 0;
            const PanelImagePtr image = engine().image(panel, &serial, false, true);
            EXPECT_TRUE(image || panel == 2) << panel;
            if (!image)
                continue;
            vectorImages += panel == 2;
            for (size_t plane = 1; plane < image->planes.size(); ++plane) {
                uint64_t later = 0;
                EXPECT_EQ(engine().image(panel, &later, true, true), image);
                EXPECT_EQ(later, serial);
            }
            EXPECT_GE(serial, last[panel]) << panel;
            last[panel] = serial;
        }
        ++paints;
    }
    input.join();
    EXPECT_GT(vectorImages, 0);
}

} // namespace

// The first report ends the run, so CI cannot pass over one.
extern "C" const char *__tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1";
}

// The platform's store is not built for the checker: the first use of its
// store object (a function-local static, which the worker's first clock
// reading may make) is not followed. What the engine reads and writes is
// still checked.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libzivereraz.so\n";
}
