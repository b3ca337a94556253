// The screenshot slots' encoder: pictures are made and encoded on its own
// thread, in the order handed over, and a request is taken back only once
// its picture is in its slot.
#include "screenshotslots.h"
#include "slotencoder.h"
#include "testfiles.h"

#include <QImage>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

TEST(SlotEncoder, MakesPicturesOnItsOwnThreadInOrderThenTakesTheRequestBack)
{
    screenShotSlots().reset();
    ASSERT_TRUE(screenShotSlots().tryRequest(2));
    ASSERT_TRUE(screenShotSlots().tryRequest(3));
    // A dark picture with a white block over its left half's top.
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(16, 16, 16));
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x)
            picture.setPixel(x, y, qRgb(255, 255, 255));

    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    std::thread::id madeOn;
    {
        SlotEncoder encoder;
        encoder.hand(
            2,
            [&] {
                // Made on the caller's thread, it would wait for a release
                // that comes only after hand() returned: the ceiling ends it.
                std::unique_lock<std::mutex> held(lock);
                wake.wait_for(held, std::chrono::seconds(30), [&] { return release; });
                madeOn = std::this_thread::get_id();
                return picture;
            },
            777, 2);
        encoder.hand(3, [&] { return picture.copy(0, 0, 64, 36); }, 778, 3);
        // The caller went on while the first picture is being made; the
        // second waits for it.
        EXPECT_EQ(screenShotSlots().read(2).g_pScreenShotSize, 0u);
        EXPECT_EQ(screenShotSlots().outstanding(2), 1);
        EXPECT_EQ(screenShotSlots().outstanding(3), 1);
        EXPECT_EQ(screenShotSlots().read(3).g_pScreenShotSize, 0u);
        {
            std::lock_guard<std::mutex> held(lock);
            release = true;
        }
        wake.notify_all();
        // The encoder's end waits for every picture handed over.
    }
    EXPECT_EQ(screenShotSlots().outstanding(2), 0);
    EXPECT_EQ(screenShotSlots().outstanding(3), 0);
    EXPECT_NE(madeOn, std::this_thread::get_id());
    const ScreenShotSlot slot = screenShotSlots().read(2);
    EXPECT_EQ(slot.g_pScreenShotWidth, 320);
    EXPECT_EQ(slot.g_pScreenShotHeight, 180);
    EXPECT_EQ(slot.g_pScreenShotLastMs, 777u);
    EXPECT_EQ(slot.g_pScreenShotSize, uint32_t(slot.g_pScreenShot.size()));
    EXPECT_EQ(screenShotSlots().read(3).g_pScreenShotWidth, 64);
    EXPECT_EQ(screenShotSlots().read(3).g_pScreenShotLastMs, 778u);

    // The slot holds a whole JPEG as an outside decoder reads it.
    const std::string jpeg = tempPath("slot2.jpg"), gray = tempPath("slot2.gray");
    ASSERT_TRUE(writeFileBytes(jpeg, std::vector<uint8_t>(slot.g_pScreenShot.begin(), slot.g_pScreenShot.end())));
    std::string probe;
    ASSERT_TRUE(runCommand("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + jpeg + "'",
                           &probe));
    EXPECT_EQ(probe, "mjpeg,320,180\n");
    ASSERT_TRUE(runCommand("ffmpeg -v error -y -i '" + jpeg + "' -f rawvideo -pix_fmt gray '" + gray + "'"));
    const std::vector<uint8_t> luma = readFileBytes(gray);
    ASSERT_EQ(luma.size(), 320u * 180u);
    EXPECT_GT(luma[45 * 320 + 80], 235); // inside the white block
    EXPECT_LT(luma[135 * 320 + 240], 40); // the dark rest
    EXPECT_LT(luma[45 * 320 + 240], 40);
}
