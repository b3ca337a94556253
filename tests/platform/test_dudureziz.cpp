// The drawing library's draw objects: created over a canvas, re-canvassed
// while held, released once.
#include <dudureziz_sim.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The live-object count is taken before the draw object is made, so the test checks a difference
// of one and a return to the start, whatever other tests have left alive.
TEST(KVDraw, CreatedOverTheCanvasAndGivenANewOne)
{
    std::vector<uint8_t> a(64 * 32 * 4), b(128 * 16 * 4);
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
    // The new canvas is given height first: `b` is 128 pixels wide and 16 high, with 128 * 4 = 512
    // bytes to a row. qtGetDraw above takes the width first. The swap happens between lock and
    // unlock, and the object must still report itself held afterwards.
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
    // Each row spoils one argument of a good call. The stride of 63 is one byte short of the 16 *
    // 4 = 64 that a row needs.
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
    // A wait of 0 gives up at once, and fails even for the thread that already holds the lock: the
    // lock does not nest. A wait of -1 lasts until the holder lets go.
    EXPECT_EQ(qtKVPixelLock(draw, 0), -1);
    std::atomic<bool> got{false};
    std::thread other([&] {
        qtKVPixelLock(draw, -1);
        got = true;
        qtKVPixelUnlock(draw);
    });
    // This holds whether or not the other thread has started yet, since it can set `got` only
    // after the unlock below. The join then makes sure it has finished before the second look.
    EXPECT_FALSE(got);
    qtKVPixelUnlock(draw);
    other.join();
    EXPECT_TRUE(got);
    qtReleaseDraw(draw);
}

} // namespace

namespace {

// Converters: the kinds apart, the sample layouts and the matrices.
TEST(KVDrawConverter, KindsStayApartAndPixelsConvert)
{
    // A non-null start value shows that a failing GetDraw clears the caller's pointer instead of
    // leaving it as it was.
    KVDraw *draw = reinterpret_cast<KVDraw *>(1);
    EXPECT_EQ(GetDraw(1, 32, 32, 128, nullptr, &draw), -1);
    EXPECT_EQ(draw, nullptr);
    ASSERT_EQ(GetDraw(10, 32, 32, 128, nullptr, &draw), 0);
    // A converter is no scope drawing object.
    EXPECT_EQ(qtKVPixelLock(draw, 0), -1);
    EXPECT_EQ(dudurezizSimCanvas(draw, nullptr), -1);

    double r = -1, g = -1, b = -1, a = -1;
    EXPECT_EQ(draw->getPixelRGB(0, 0, &r, &g, &b, &a), -1); // no source yet
    // Cb Y Cr Y: narrow-range white, then black; then an R G B pixel.
    const unsigned short pair[] = {512, 940, 512, 64};
    // The last argument is the samples per pixel: 2 for the shared-chroma layout, 3 for R G B.
    // Four samples thus make two pixels, and x = 2 is already outside.
    ASSERT_EQ(draw->setSourceData(pair, 4, 1, 2), 0);
    ASSERT_EQ(draw->getPixelRGB(0, 0, &r, &g, &b, &a), 0);
    EXPECT_NEAR(r, 1.0, 1e-9);
    EXPECT_NEAR(g, 1.0, 1e-9);
    EXPECT_NEAR(b, 1.0, 1e-9);
    ASSERT_EQ(draw->getPixelRGB(1, 0, &r, &g, &b, &a), 0);
    EXPECT_NEAR(r, 0.0, 1e-9);
    EXPECT_EQ(draw->getPixelRGB(2, 0, &r, &g, &b, &a), -1); // past the row
    EXPECT_EQ(draw->getPixelRGB(0, 1, &r, &g, &b, &a), -1);
    // Narrow range puts black at 64 and full at 940, so 502 gives (502 - 64) / 876 = 0.5 exactly.
    const unsigned short rgb[] = {940, 64, 502};
    ASSERT_EQ(draw->setSourceData(rgb, 3, 1, 3), 0);
    ASSERT_EQ(draw->getPixelRGB(0, 0, &r, &g, &b, &a), 0);
    EXPECT_NEAR(r, 1.0, 1e-9);
    EXPECT_NEAR(g, 0.0, 1e-9);
    EXPECT_NEAR(b, 0.5, 1e-9);
    ReleaseDraw(&draw);
    EXPECT_EQ(draw, nullptr);

    // Pure red in each matrix: Cr at its top, Y as the matrix weighs red.
    const struct {
        const char *name;
        double kr, kb;
    } matrices[] = {{nullptr, 0.2126, 0.0722}, {"bt601", 0.299, 0.114}};
    for (const auto &m : matrices) {
        ASSERT_EQ(GetDraw(10, 4, 1, 16, m.name, &draw), 0);
        // For the default matrix pb is -0.5 * 0.2126 / 0.9278 = -0.1146, which gives Cb 409, Y 250
        // and Cr 960. Rounding to whole codes is why the checks below allow 0.01.
        const double pr = 0.5, pb = -0.5 * m.kr / (1 - m.kb);
        const unsigned short red[] = {
            static_cast<unsigned short>(512 + pb * 896 + 0.5), static_cast<unsigned short>(64 + m.kr * 876 + 0.5),
            static_cast<unsigned short>(512 + pr * 896), static_cast<unsigned short>(64 + m.kr * 876 + 0.5)};
        ASSERT_EQ(draw->setSourceData(red, 4, 1, 2), 0);
        ASSERT_EQ(draw->getPixelRGB(0, 0, &r, &g, &b, &a), 0);
        EXPECT_NEAR(r, 1.0, 0.01) << (m.name ? m.name : "bt709");
        EXPECT_NEAR(g, 0.0, 0.01) << (m.name ? m.name : "bt709");
        EXPECT_NEAR(b, 0.0, 0.01) << (m.name ? m.name : "bt709");
        ReleaseDraw(&draw);
    }
}

} // namespace
