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

#include <algorithm>
#include <random>

namespace {

// Each clip gets a fresh reader and compositor for each test, so no canvas or decoding position
// carries over from one test to the next.
class ComposedClip : public ::testing::TestWithParam<std::string>
{
protected:
    // The reader has to be open before the compositor, which takes its canvas size and largest
    // record size from it. A fatal failure here makes gtest skip the test body, so the tests can
    // count on both being open.
    void SetUp() override
    {
        path = webpFixture(GetParam());
        ASSERT_TRUE(decodeWithLibwebp(path, reference)) << path;
        ASSERT_EQ(reader.Open(path.c_str()), 0u);
        ASSERT_TRUE(reader.needsCompose());
        // The canvas starts and is disposed to transparent black, as in the
        // WebP library's decoder.
        ASSERT_EQ(compositor.Open(reader.canvasWidth(), reader.canvasHeight(), 0,
                                  reader.largestRecordBytes()),
                  0u);
    }

    // A fatal assertion in here leaves only this helper; the calling loop goes on with its next
    // frame.
    void expectFrame(uint32_t n)
    {
        ASSERT_EQ(compositor.Compose(reader, n), 0u) << "frame " << n;
        // This has to come before std::mismatch, which is given no end for the canvas and reads as
        // many bytes from it as the reference has.
        ASSERT_EQ(compositor.canvasBytes(), reference.frames[n].size());
        const uint8_t *canvas = compositor.canvas();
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
    ASSERT_EQ(count, reference.frames.size());
    ASSERT_EQ(reader.canvasWidth(), reference.width);
    ASSERT_EQ(reader.canvasHeight(), reference.height);
    for (uint32_t n = 0; n < count; ++n)
        expectFrame(n);
    // The test comes before the decrement, so the unsigned counter still reaches frame 0: a count
    // of 3 gives 2, 1, 0.
    for (uint32_t n = count; n-- > 0;)
        expectFrame(n);
    // The seed is the length of the clip's name, so a failing order of seeks comes back on the
    // next run.
    std::mt19937 random(GetParam().size());
    for (int i = 0; i < 60; ++i)
        expectFrame(random() % count);
}

TEST_P(ComposedClip, FrameTimesMatchWebpinfoAndTheLibrary)
{
    std::string info;
    ASSERT_EQ(runCommand("webpinfo '" + path + "'", &info), 0);
    std::vector<uint32_t> durations;
    // The label is 9 characters long; stoul skips the blanks after it and stops at the first
    // character that is no digit.
    for (size_t at = info.find("Duration:"); at != std::string::npos;
         at = info.find("Duration:", at + 1))
        durations.push_back(uint32_t(std::stoul(info.substr(at + 9))));
    ASSERT_EQ(durations.size(), reader.frameCount());
    uint64_t total = 0;
    for (uint32_t n = 0; n < reader.frameCount(); ++n) {
        EXPECT_EQ(reader.Frame(n)->duration, durations[n]) << n;
        EXPECT_EQ(reader.Frame(n)->startTime, total) << n;
        // Start times are compared before this addition and the library's timestamps after it, as
        // those mark a frame's end. Durations of 100 and 50 give starts of 0 and 100, and
        // timestamps of 100 and 150.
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
    uint64_t before = nektraDecodedFrames();
    for (uint32_t n = 0; n < count; ++n)
        ASSERT_EQ(compositor.Compose(reader, n), 0u);
    EXPECT_EQ(nektraDecodedFrames() - before, count);

    // The last frame is already on the canvas, so asking for it again must decode nothing.
    before = nektraDecodedFrames();
    ASSERT_EQ(compositor.Compose(reader, count - 1), 0u);
    EXPECT_EQ(nektraDecodedFrames() - before, 0u);

    // The clip needs at least three frames: with two, the target would be the last frame, which is
    // already composed. With 12 frames and a sync point at 4, target 6 costs 6 - 4 + 1 = 3
    // decodes.
    const uint32_t target = count / 2;
    before = nektraDecodedFrames();
    ASSERT_EQ(compositor.Compose(reader, target), 0u);
    EXPECT_EQ(nektraDecodedFrames() - before, target - reader.FindSyncPoint(target) + 1);
}

// gtest allows only letters, digits and underscores in these names, so the file name is cut at its
// first dot; what remains must be unique among the clips.
INSTANTIATE_TEST_SUITE_P(WebPTools, ComposedClip, ::testing::ValuesIn(webpAnimationFixtures()),
                         [](const auto &info) {
                             return info.param.substr(0, info.param.find('.'));
                         });

TEST(WebPCompositor, ReleasesItsFramesAndRefusesBadCanvases)
{
    const uint32_t live = triskaLiveFrames();
    {
        CWebPCompositor compositor;
        EXPECT_EQ(compositor.Open(0, 10, 0, 100), 0xE8023014u);
        EXPECT_EQ(compositor.Open(16384, 10, 0, 100), 0xE8023014u);
        ASSERT_EQ(compositor.Open(16, 16, 0xFF112233, 100), 0u);
        // A successful Open holds two frames; the refused calls before it must have left none
        // behind, or the count would be higher.
        EXPECT_EQ(triskaLiveFrames(), live + 2);
        const uint8_t *canvas = compositor.canvas();
        EXPECT_EQ(canvas[0], 0x33); // B G R A in memory
        EXPECT_EQ(canvas[3], 0xFF);
        CWebPReader closed;
        EXPECT_EQ(compositor.Compose(closed, 0), 0xE8024014u);
    }
    EXPECT_EQ(triskaLiveFrames(), live);
}

} // namespace
