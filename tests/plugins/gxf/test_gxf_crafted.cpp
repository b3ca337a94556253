// Clips no outside muxer writes, made packet by packet: AVC-Intra essence
// whose frame size decides the raster, and ancillary caption packets found
// through the field locator table when a frame is read.
#include "gxfcraft.h"
#include "gxfreader.h"
#include "kvxsource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

TEST(GxfAvcIntra, FrameSizeFoundDecidesRasterAndFourcc)
{
    // A tag is its number, the length 4 and a big-endian value; value 6 of tag 0x50 stands for 25
    // frames and 8 for 23.98.
    const Bytes rate25 = {0x50, 4, 0, 0, 0, 6}, rate2398 = {0x50, 4, 0, 0, 0, 8};
    const Bytes lines720at50 = {0x51, 4, 0, 0, 0, 6, 0x50, 4, 0, 0, 0, 3};
    // The frame size picks the class and with it the width, while the rate and the lines pick the
    // last letter: 0x8AC00 is "ai15" at 25 but "ai12" at 23.98. A size that fits no class leaves
    // what the compression gave.
    struct Case {
        uint32_t frameSize;
        Bytes trackTags;
        uint32_t umfFlags;
        uint32_t fieldsPerFrame;
        uint32_t width, height;
        const char *fourcc;
        bool found;
        uint32_t expectedFrameSize;
    } cases[] = {
        // 1080i25 reads as 'ai15' at 1440 until its frames show the class.
        {0x1C600, rate25, 0x2000200, 2, 1920, 1080, "ai16", true, 0x1C600},
        {0x44800, rate25, 0x2000200, 2, 1440, 1080, "ai55", true, 0x44800},
        {0x8AC00, rate25, 0x2000200, 2, 1920, 1080, "ai15", true, 0x8AC00},
        {0x8AC00, rate2398, 0x2000100, 1, 1920, 1080, "ai12", true, 0x8AC00},
        {0x38C00, rate2398, 0x2000100, 1, 1440, 1080, "ai53", true, 0x38C00},
        {0x22400, lines720at50, 0x2000040, 1, 960, 720, "ai5q", true, 0x22400},
        {0x45600, lines720at50, 0x2000040, 1, 1280, 720, "ai1q", true, 0x45600},
        // Not a class: the compression's own size, nothing else changes.
        {0x30000, rate25, 0x2000200, 2, 1440, 1080, "ai15", false, 0x8AC00},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fourcc);
        const Bytes clip = avcIntraClip(c.frameSize, c.trackTags, c.umfFlags, c.fieldsPerFrame);
        kvx::MemorySource source(clip.data(), clip.size());
        CGxfReader reader;
        ASSERT_EQ(reader.open(source, "avc.gxf"), 0);
        EXPECT_EQ(reader.video().width, c.width);
        EXPECT_EQ(reader.video().height, c.height);
        // gxfFourcc takes a char array of five, and the table keeps only a pointer, so the cast
        // restores the array type. Every fourcc in the table must therefore have exactly four
        // letters.
        EXPECT_EQ(reader.video().compression, gxfFourcc(*reinterpret_cast<const char(*)[5]>(c.fourcc)));
        EXPECT_EQ(reader.video().handler, reader.video().compression);
        EXPECT_EQ(reader.frameSizeFound(), c.found);
        EXPECT_EQ(reader.expectedFrameSize(), c.expectedFrameSize);
        ASSERT_EQ(reader.frameCount(), 2u);
        // 0x90000 is above the largest frame in the table, 0x8AC00, so no read is refused for want
        // of room.
        Bytes buffer(0x90000);
        GxfVideoFrame frame;
        ASSERT_EQ(reader.readVideoFrame(1, buffer.data(), buffer.size(), frame), 0);
        // In the last case the frame holds 0x30000 bytes though 0x8AC00 are expected; the read
        // reports the bytes present, not the expected size.
        EXPECT_EQ(frame.essenceSize, std::min(c.frameSize, c.expectedFrameSize));
        // The second frame's bytes are 2, so reading the first frame by mistake would show.
        EXPECT_EQ(buffer[0], 2);
        EXPECT_EQ(frame.flags & kGxfFlagKey, kGxfFlagKey);
    }
}

Bytes expectedCaption(uint32_t frame)
{
    // The caption starts with the ancillary packet's two identifiers, 0x61 and 0x01 for CEA-708,
    // and its data count. The count is fixed at 16, so captionCdp has to return 16 bytes.
    Bytes caption = {0x61, 0x01, 16};
    const Bytes cdp = captionCdp(frame);
    caption.insert(caption.end(), cdp.begin(), cdp.end());
    return caption;
}

TEST(GxfCaptions, FoundThroughTheFltInAnyReadOrder)
{
    // Frame 5 carries no caption and has to report none, whichever frame was read just before it.
    const uint32_t frames = 12, silent = 5;
    const Bytes clip = captionClip(frames, silent);
    kvx::MemorySource source(clip.data(), clip.size());
    std::vector<uint32_t> backwards(frames);
    for (uint32_t f = 0; f < frames; ++f)
        backwards[f] = frames - 1 - f;
    std::vector<uint32_t> shuffled = backwards;
    // The fixed seed gives the same order in each run with the same standard library, so a failure
    // can be repeated.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    // Gives 1, 3, 5 up to 11 and then 0, 2 up to 10, so reads step over frames and later come back
    // to them.
    std::vector<uint32_t> oddFirst;
    for (uint32_t f = 1; f < frames; f += 2)
        oddFirst.push_back(f);
    for (uint32_t f = 0; f < frames; f += 2)
        oddFirst.push_back(f);
    for (const std::vector<uint32_t> &order : {backwards, shuffled, oddFirst}) {
        CGxfReader reader; // a fresh index: every frame found from the FLT
        ASSERT_EQ(reader.open(source, "captions.gxf"), 0);
        ASSERT_TRUE(reader.hasFlt());
        ASSERT_EQ(reader.frameCount(), frames);
        ASSERT_TRUE(reader.captionsPresent());
        Bytes buffer(4096);
        for (uint32_t f : order) {
            // A new record for each read, so a caption found for one frame can't be mistaken for
            // the next one's.
            GxfVideoFrame frame;
            ASSERT_EQ(reader.readVideoFrame(f, buffer.data(), buffer.size(), frame), 0) << f;
            EXPECT_EQ(buffer[6], uint8_t(f + 1)) << f;
            if (f == silent) {
                EXPECT_EQ(frame.captionKind, 0u);
                continue;
            }
            EXPECT_EQ(frame.captionKind, kGxfCaption708) << f;
            EXPECT_EQ(frame.captionLength, 16u) << f;
            EXPECT_EQ(frame.caption, expectedCaption(f)) << f;
        }
    }
}

} // namespace
