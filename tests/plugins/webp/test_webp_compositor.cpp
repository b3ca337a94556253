// The compositor against the WebP library's animation decoder on clips made
// by img2webp and gif2webp, after forward, backward and random seeks.
#include "webpcompositor.h"
#include "webpfixtures.h"
#include "webpheaders.h"
#include "webpreader.h"
#include "webpreference.h"

#include <nektra_test.h>
#include <triska_test.h>

#include <gtest/gtest.h>

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Each test runs once per fixture file with a new reader and compositor, so no canvas state
// carries over from one test to the next.
class ComposedClip : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        path = webpFixture(GetParam());
        // The library decodes the whole clip to memory first, giving a full canvas for each frame
        // that later seeks can be compared with in whatever order.
        ASSERT_TRUE(decodeWithLibwebp(path, reference)) << path;
        ASSERT_EQ(reader.Open(path.c_str()), 0u);
        ASSERT_TRUE(reader.needsCompose());
        // The canvas starts and is disposed to transparent black, as in the
        // WebP library's decoder.
        ASSERT_EQ(compositor.Open(reader.canvasWidth(), reader.canvasHeight(), 0,
                                  reader.largestRecordBytes()),
                  0u);
    }

    void expectFrame(uint32_t n)
    {
        ASSERT_EQ(compositor.Compose(reader, n), 0u) << "frame " << n;
        // The sizes must match before the comparison, because std::mismatch takes as many bytes
        // from the canvas as the reference holds.
        ASSERT_EQ(compositor.canvasBytes(), reference.frames[n].size());
        const uint8_t *canvas = compositor.canvas();
        // Finds the first differing byte, so that a failure names a place. Byte b belongs to pixel
        // b / 4, counted row by row from the top left.
        const auto mismatch = std::mismatch(reference.frames[n].begin(), reference.frames[n].end(),
                                            canvas);
        ASSERT_TRUE(mismatch.first == reference.frames[n].end())
            << GetParam() << " frame " << n << " differs at byte "
            << (mismatch.first - reference.frames[n].begin());
    }

    std::string path;
    ReferenceAnimation reference;
    CWebPReader reader;
    CWebPCompositor compositor;
};

TEST_P(ComposedClip, MatchesTheWebPLibraryDecoderAfterAnySeek)
{
    const uint32_t count = reader.frameCount();
    // The count is checked before the loops because expectFrame indexes the reference frames by n.
    ASSERT_EQ(count, reference.frames.size());
    ASSERT_EQ(reader.canvasWidth(), reference.width);
    ASSERT_EQ(reader.canvasHeight(), reference.height);
    for (uint32_t n = 0; n < count; ++n)
        expectFrame(n);
    // The test comes before the decrement, so the unsigned counter visits count - 1 down to 0 and
    // stops without wrapping. Each step back makes the compositor rebuild a canvas instead of
    // drawing onto the one it has.
    for (uint32_t n = count; n-- > 0;)
        expectFrame(n);
    // Seeding from the length of the file name makes the sixty seeks the same on each run for a
    // given fixture.
    std::mt19937 random(GetParam().size());
    for (int i = 0; i < 60; ++i)
        expectFrame(random() % count);
}

TEST_P(ComposedClip, FrameTimesMatchWebpinfoAndTheLibrary)
{
    std::string info;
    ASSERT_TRUE(runCommand("webpinfo '" + path + "'", &info));
    std::vector<uint32_t> durations;
    // Collects the number after each "Duration:" in webpinfo's text, in file order. The label is 9
    // characters long, and std::stoul skips the blanks after it.
    for (size_t at = info.find("Duration:"); at != std::string::npos;
         at = info.find("Duration:", at + 1))
        durations.push_back(uint32_t(std::stoul(info.substr(at + 9))));
    ASSERT_EQ(durations.size(), reader.frameCount());
    uint64_t total = 0;
    for (uint32_t n = 0; n < reader.frameCount(); ++n) {
        EXPECT_EQ(reader.Frame(n)->duration, durations[n]) << n;
        // A frame starts at the sum of the durations before it, while the library's timestamps
        // mark where a frame ends, so they are compared after the addition. With two frames of 100
        // ms the starts are 0 and 100 and the timestamps 100 and 200.
        EXPECT_EQ(reader.Frame(n)->startTime, total) << n;
        total += durations[n];
        EXPECT_EQ(uint64_t(reference.timestamps[n]), total) << n;
    }
    EXPECT_EQ(reader.totalDurationMs(), total);
    uint32_t scale = 0, rate = 0;
    webpDeriveFrameRate(reader.frameCount(), total, &scale, &rate);
    EXPECT_EQ(reader.scale(), scale);
    EXPECT_EQ(reader.rate(), rate);
}

TEST_P(ComposedClip, ForwardPlayDecodesEachFrameOnceAndABackwardSeekOnlyFromItsKeyFrame)
{
    const uint32_t count = reader.frameCount();
    // The decode counter runs on across compositors and tests, so just differences between two
    // readings mean something.
    uint64_t before = nektraTestDecodedFrames();
    for (uint32_t n = 0; n < count; ++n)
        ASSERT_EQ(compositor.Compose(reader, n), 0u);
    EXPECT_EQ(nektraTestDecodedFrames() - before, count);

    before = nektraTestDecodedFrames();
    // The last frame is already on the canvas, so asking for it again must not decode anything.
    ASSERT_EQ(compositor.Compose(reader, count - 1), 0u);
    EXPECT_EQ(nektraTestDecodedFrames() - before, 0u);

    // The target has to lie before the frame now shown, which takes a clip of at least three
    // frames.
    const uint32_t target = count / 2;
    before = nektraTestDecodedFrames();
    ASSERT_EQ(compositor.Compose(reader, target), 0u);
    // Going back starts over at the sync point and decodes up to and including the target: with
    // target 6 and sync point 4, frames 4, 5 and 6, so 6 - 4 + 1 = 3.
    EXPECT_EQ(nektraTestDecodedFrames() - before, target - reader.FindSyncPoint(target) + 1);
}

INSTANTIATE_TEST_SUITE_P(WebPTools, ComposedClip, ::testing::ValuesIn(webpAnimationFixtures()),
                         [](const auto &info) {
                             // GoogleTest allows just letters, digits and underscores in these
                             // names, so the part from the first dot is cut off: gif_lossy.webp
                             // becomes gif_lossy. Two fixtures therefore must not share the same
                             // stem.
                             return info.param.substr(0, info.param.find('.'));
                         });

TEST(WebPCompositor, ReleasesItsFramesAndRefusesBadCanvases)
{
    // Other code may hold frames already, so the checks count from this baseline. The inner block
    // ends the compositor's life before the final count.
    const uint32_t live = triskaTestLiveFrames();
    {
        CWebPCompositor compositor;
        EXPECT_EQ(compositor.Open(0, 10, 0, 100), 0xE8023014u);
        // 16383 is the largest side accepted, so 16384 is the first refused.
        EXPECT_EQ(compositor.Open(16384, 10, 0, 100), 0xE8023014u);
        ASSERT_EQ(compositor.Open(16, 16, 0xFF112233, 100), 0u);
        // An open compositor holds two frames. The exact count also proves that the two refused
        // calls left none behind.
        EXPECT_EQ(triskaTestLiveFrames(), live + 2);
        const uint8_t *canvas = compositor.canvas();
        EXPECT_EQ(canvas[0], 0x33); // B G R A in memory
        EXPECT_EQ(canvas[3], 0xFF);
        CWebPReader closed;
        EXPECT_EQ(compositor.Compose(closed, 0), 0xE8024014u);
    }
    EXPECT_EQ(triskaTestLiveFrames(), live);
}

} // namespace

namespace {

// An animation put together by hand around lossy stills made by cwebp, for
// what the encoders never write: frames past the canvas and frames whose
// bitstream is not the size their ANMF header says.
struct HandMadeFrame {
    // Offsets are stored halved, so x and y must be even: an odd value would lose its last bit.
    // Width and height are what the frame header claims, which may differ from the payload on
    // purpose.
    uint32_t x, y, width, height;
    std::vector<uint8_t> payload; // "VP8 " payload
};

// Writes the chunks in the order RIFF, VP8X, ANIM and then one ANMF per frame, with little-endian
// numbers throughout. Nothing is checked against the canvas or the payload, which is what lets the
// tests build files that break the rules.
std::vector<uint8_t> handMadeAnimation(uint32_t width, uint32_t height,
                                       const std::vector<HandMadeFrame> &frames)
{
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto put24 = [&](uint32_t v) {
        for (int i = 0; i < 3; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto tag = [&](const char *t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    // A placeholder, as the RIFF size is known just after the last frame has been added.
    put32(0);
    tag("WEBP");
    tag("VP8X");
    put32(10);
    // The animation flag, followed by three reserved bytes that stay zero. The sizes after it are
    // stored minus one.
    put32(0x02);
    put24(width - 1);
    put24(height - 1);
    tag("ANIM");
    put32(6);
    put32(0);
    bytes.push_back(0);
    bytes.push_back(0);
    for (const HandMadeFrame &f : frames) {
        // Chunks are padded to an even length, but their own size field keeps the real length: a
        // payload of 1001 bytes takes 1002 and is labelled 1001.
        const uint32_t padded = uint32_t(f.payload.size() + (f.payload.size() & 1));
        tag("ANMF");
        // The ANMF size covers its 16 header bytes, the 8-byte header of the inner chunk and the
        // padded payload.
        put32(16 + 8 + padded);
        put24(f.x / 2);
        put24(f.y / 2);
        put24(f.width - 1);
        put24(f.height - 1);
        put24(100);
        bytes.push_back(0x02); // no blending, no disposal
        tag("VP8 ");
        put32(uint32_t(f.payload.size()));
        bytes.insert(bytes.end(), f.payload.begin(), f.payload.end());
        if (f.payload.size() & 1)
            bytes.push_back(0);
    }
    // The RIFF size leaves out the tag and the size field itself, 8 bytes in all.
    const uint32_t riff = uint32_t(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = uint8_t(riff >> (8 * i));
    return bytes;
}

// The picture of a lossy payload, B G R A rows top-down.
std::vector<uint8_t> decodePayload(const std::vector<uint8_t> &payload, int &width, int &height)
{
    // Wraps the bare payload in a RIFF file with a single "VP8 " chunk, the least the library's
    // decoder accepts.
    std::vector<uint8_t> still = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '};
    const uint32_t size = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i)
        still.push_back(uint8_t(size >> (8 * i)));
    still.insert(still.end(), payload.begin(), payload.end());
    if (size & 1)
        still.push_back(0);
    const uint32_t riff = uint32_t(still.size() - 8);
    for (int i = 0; i < 4; ++i)
        still[4 + i] = uint8_t(riff >> (8 * i));
    uint8_t *pixels = WebPDecodeBGRA(still.data(), still.size(), &width, &height);
    // The pixels belong to the library, so they are copied before WebPFree releases them.
    std::vector<uint8_t> picture(pixels, pixels + size_t(width) * height * 4);
    WebPFree(pixels);
    return picture;
}

TEST(WebPCompositor, ClipsFramesToTheCanvasAndRefusesMislabelledBitstreams)
{
    const std::vector<uint8_t> base = lossyKeyFrame(40, 30, 1);
    const std::vector<uint8_t> strip = lossyKeyFrame(20, 30, 2);
    ASSERT_FALSE(base.empty());
    ASSERT_FALSE(strip.empty());
    const std::string path = freshFolder("handmade") + "clip.webp";
    // Four cases on a 40 x 30 canvas: a full frame, a strip hanging 10 columns over the right
    // edge, the same strip starting just outside at x = 40, and a frame labelled half as wide as
    // its bitstream.
    writeFileBytes(path, handMadeAnimation(40, 30, {{0, 0, 40, 30, base},
                                                    {30, 0, 20, 30, strip},
                                                    {40, 0, 20, 30, strip},
                                                    {0, 0, 20, 30, base}}));
    CWebPReader reader;
    ASSERT_EQ(reader.Open(path.c_str()), 0u);
    ASSERT_EQ(reader.frameCount(), 4u);
    CWebPCompositor compositor;
    ASSERT_EQ(compositor.Open(40, 30, 0, reader.largestRecordBytes()), 0u);

    int w = 0, h = 0;
    const std::vector<uint8_t> basePicture = decodePayload(base, w, h);
    const std::vector<uint8_t> stripPicture = decodePayload(strip, w, h);
    // Asking for frame 1 first makes the compositor draw frame 0 beneath it, as the 30 left
    // columns must show the base picture.
    ASSERT_EQ(compositor.Compose(reader, 1), 0u);
    std::vector<uint8_t> expected = basePicture;
    for (int row = 0; row < 30; ++row) // 10 of the strip's 20 columns fit
        std::memcpy(&expected[(row * 40 + 30) * 4], &stripPicture[row * 20 * 4], 10 * 4);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), compositor.canvas()));

    ASSERT_EQ(compositor.Compose(reader, 2), 0u); // wholly outside: nothing drawn
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), compositor.canvas()));

    // A 40 x 30 bitstream in a 20 x 30 frame would overrun the frame's
    // rectangle: the decoder refuses it and nothing is shown.
    EXPECT_NE(compositor.Compose(reader, 3), 0u);
    EXPECT_EQ(compositor.shownFrame(), CWebPCompositor::kNoFrame);
    // After the failure the compositor must still be usable and start afresh from frame 0.
    ASSERT_EQ(compositor.Compose(reader, 0), 0u);
    EXPECT_TRUE(std::equal(basePicture.begin(), basePicture.end(), compositor.canvas()));
}

} // namespace
