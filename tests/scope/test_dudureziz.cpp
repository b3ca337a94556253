// The drawing library's draw objects: created over a canvas, re-canvassed
// while held, released once.
#include <dudureziz_sim.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(KVDraw, CreatedOverTheCanvasAndGivenANewOne)
{
    std::vector<uint8_t> a(64 * 32 * 4), b(128 * 16 * 4);
    // Counted first, so objects that live outside this test don't disturb the comparison.
    const int live = dudurezizSimLiveObjects();
    KVDraw *draw = qtGetDraw(1, 64, 32, 256, a.data());
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(dudurezizSimLiveObjects(), live + 1);
    DUDUREZIZ_SIM_CANVAS canvas{};
    ASSERT_EQ(dudurezizSimCanvas(draw, &canvas), 0);
    EXPECT_EQ(canvas.canvas, a.data());
    EXPECT_EQ(canvas.width, 64);
    EXPECT_EQ(canvas.height, 32);

    ASSERT_EQ(qtKVPixelLock(draw, -1), 0);
    // The height comes before the width here, the other way round than in qtGetDraw: 16 rows of
    // 128 pixels, with a stride of 128 * 4 = 512 bytes. The canvas is swapped while the lock is
    // held, and the lock must survive that.
    ASSERT_EQ(qtKVPixelSetCanvas(draw, b.data(), 16, 128, 512), 0);
    ASSERT_EQ(dudurezizSimCanvas(draw, &canvas), 0);
    EXPECT_TRUE(canvas.held);
    EXPECT_EQ(canvas.canvas, b.data());
    EXPECT_EQ(qtKVPixelUnlock(draw), 0);
    qtReleaseDraw(draw);
    EXPECT_EQ(dudurezizSimLiveObjects(), live);
}

TEST(KVDraw, RefusesBadArguments)
{
    std::vector<uint8_t> a(16 * 16 * 4);
    // Each row spoils one argument: the kind, the width, the height, the stride (63, where 16
    // pixels need 64 bytes) and the canvas.
    const struct { int kind, w, h, stride; void *canvas; } cases[] = {
        {2, 16, 16, 64, a.data()}, {1, 0, 16, 64, a.data()}, {1, 16, -1, 64, a.data()},
        {1, 16, 16, 63, a.data()}, {1, 16, 16, 64, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qtGetDraw(c.kind, c.w, c.h, c.stride, c.canvas), nullptr) << c.kind << " " << c.w;
    EXPECT_EQ(qtKVPixelLock(nullptr, -1), -1);
    EXPECT_EQ(qtKVPixelUnlock(nullptr), -1);
    EXPECT_EQ(qtKVPixelSetCanvas(nullptr, a.data(), 16, 16, 64), -1);
    qtReleaseDraw(nullptr);
}

TEST(KVDraw, LockWaitsForTheHolder)
{
    std::vector<uint8_t> a(8 * 8 * 4);
    KVDraw *draw = qtGetDraw(1, 8, 8, 32, a.data());
    ASSERT_EQ(qtKVPixelLock(draw, -1), 0);
    // A wait of 0 gives up at once, even for the thread that holds the lock; -1 waits until it is
    // free.
    EXPECT_EQ(qtKVPixelLock(draw, 0), -1);
    std::atomic<bool> got{false};
    std::thread other([&] {
        qtKVPixelLock(draw, -1);
        got = true;
        qtKVPixelUnlock(draw);
    });
    // Holds whether or not the other thread has started, because the lock is still taken here.
    EXPECT_FALSE(got);
    qtKVPixelUnlock(draw);
    other.join();
    EXPECT_TRUE(got);
    qtReleaseDraw(draw);
}

} // namespace
