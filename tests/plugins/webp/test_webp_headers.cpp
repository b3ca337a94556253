// Container header rules, frame-rate derivation, per-frame durations and the
// file probe.
#include "webpfixtures.h"
#include "webpheaders.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct RateCase {
    uint32_t frames;
    uint64_t milliseconds;
    uint32_t scale;
    uint32_t rate;
    // The expected return value: 1 if the rate was snapped to a standard one, 0 for an exact or
    // default rate.
    uint32_t snapped;
};

TEST(WebPHeaders, DerivesFrameRatesFromDurations)
{
    // A rate that does not snap is kept exactly as frames * 1000 over milliseconds: 49 frames in
    // 2000 ms give 49000 / 2000, or 24.5. Zero frames or zero time give 30000 / 1001.
    const RateCase cases[] = {
        {10, 417, 1001, 24000, 1},      // 23.98 snaps to 23.976
        {3, 100, 1, 30, 1},
        {1, 1000, 1000, 1000, 0},       // 1 fps is no standard rate
        {2, 0, 1001, 30000, 0},
        {0, 500, 1001, 30000, 0},
        {49, 2000, 2000, 49000, 0},     // 24.5: a tie keeps 24, which is too far
    };
    for (const RateCase &c : cases) {
        uint32_t scale = 0, rate = 0;
        EXPECT_EQ(webpDeriveFrameRate(c.frames, c.milliseconds, &scale, &rate), c.snapped)
            << c.frames << " in " << c.milliseconds;
        EXPECT_EQ(scale, c.scale) << c.frames << " in " << c.milliseconds;
        EXPECT_EQ(rate, c.rate) << c.frames << " in " << c.milliseconds;
    }
    // A frame count whose milli-frames pass 32 bits falls back to whole
    // frames per second instead of a wrapped product.
    uint32_t scale = 0, rate = 0;
    // 5,000,000 * 1000 exceeds 4,294,967,295, so the result is 5,000,000 frames / 1000 seconds =
    // 5000 over 1.
    EXPECT_EQ(webpDeriveFrameRate(5000000, 1000000, &scale, &rate), 0u);
    EXPECT_EQ(scale, 1u);
    EXPECT_EQ(rate, 5000u);
    EXPECT_EQ(webpDeriveFrameRate(1, 1, nullptr, &rate), 0u);
}

TEST(WebPHeaders, FrameDurationsNeverDrift)
{
    // A frame lasts 33.37 ms here. Rounding the running end times gives 33 and 67, so the first
    // two frames last 33 and 34 ms; rounding each duration alone would give 33 every time and fall
    // behind.
    EXPECT_EQ(webpFrameDurationMs(0, 1001, 30000), 33u);
    EXPECT_EQ(webpFrameDurationMs(1, 1001, 30000), 34u);
    uint64_t start = 0;
    for (uint32_t n = 0; n < 30000; ++n)
        start += webpFrameDurationMs(n, 1001, 30000);
    // 30000 frames of 1001 / 30000 seconds take 1001 seconds to the millisecond.
    EXPECT_EQ(start, 1001000u);
    EXPECT_EQ(webpFrameDurationMs(5, 0, 30000), 0u);
    // A frame of 1,000,000 seconds is capped at the largest value a 24-bit duration field can
    // hold.
    EXPECT_EQ(webpFrameDurationMs(0, 1000000, 1), 0xFFFFFFu);
    // Scale and rate are equal, so each frame lasts one second. The product of index, scale and
    // 1000 is near 1.8e22, more than 64 bits can hold.
    EXPECT_EQ(webpFrameDurationMs(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 1000u);
}

TEST(WebPHeaders, ParsesBitstreamHeaders)
{
    // Three bytes of frame tag, the start code 9D 01 2A, then two 16-bit sizes whose top two bits
    // are scaling: 0x4780 leaves 0x780 and 0xC438 leaves 0x438.
    uint8_t vp8[10] = {0x10, 0, 0, 0x9D, 0x01, 0x2A, 0x80, 0x47, 0x38, 0xC4};
    uint32_t width = 0, height = 0;
    bool key = false;
    ASSERT_TRUE(webpParseVP8Header(vp8, sizeof vp8, &width, &height, &key));
    EXPECT_TRUE(key);
    EXPECT_EQ(width, 0x780u);  // scaling bits dropped
    EXPECT_EQ(height, 0x438u);
    EXPECT_FALSE(webpParseVP8Header(vp8, 9, &width, &height, &key));
    vp8[0] |= 1; // an inter frame: valid, no size
    // The sentinel 7 shows that an inter frame leaves the caller's size untouched.
    width = height = 7;
    EXPECT_TRUE(webpParseVP8Header(vp8, sizeof vp8, &width, &height, &key));
    EXPECT_FALSE(key);
    EXPECT_EQ(width, 7u);
    vp8[0] = 0x10;
    vp8[4] = 0;
    EXPECT_FALSE(webpParseVP8Header(vp8, sizeof vp8, &width, &height, &key));

    // 100 x 50 with the alpha hint.
    const uint32_t bits = 99 | 49 << 14 | 1 << 28;
    // After the signature 0x2F come 14 bits of width minus one, 14 bits of height minus one and
    // the alpha bit at position 28.
    const uint8_t vp8l[5] = {0x2F, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
                             uint8_t(bits >> 24)};
    bool alpha = false;
    ASSERT_TRUE(webpParseVP8LHeader(vp8l, sizeof vp8l, &width, &height, &alpha));
    EXPECT_EQ(width, 100u);
    EXPECT_EQ(height, 50u);
    EXPECT_TRUE(alpha);
    EXPECT_FALSE(webpParseVP8LHeader(vp8l, 4, &width, &height, &alpha));

    const uint8_t riff[12] = {'R', 'I', 'F', 'F', 4, 3, 2, 1, 'W', 'E', 'B', 'P'};
    uint32_t size = 0;
    EXPECT_TRUE(webpParseRiffHeader(riff, 12, &size));
    EXPECT_EQ(size, 0x01020304u);
    EXPECT_FALSE(webpParseRiffHeader(riff, 11, &size));
}

TEST(WebPHeaders, BuildsStillHeaders)
{
    uint8_t header[64];
    // 20 header bytes plus 1001 padded to 1002 make 1022. The RIFF size is 1014 (0x3F6), while the
    // chunk size stays at 1001 (0x3E9).
    EXPECT_EQ(webpBuildSimpleStillHeader(header, 1001), 1022u);
    EXPECT_EQ(std::memcmp(header, "RIFF\xF6\x03\0\0WEBPVP8 \xE9\x03\0\0", 20), 0);

    uint32_t length = 0;
    ASSERT_EQ(webpBuildStillHeader(header, sizeof header, 100, 50, true,
                                   reinterpret_cast<const uint8_t *>("abcde"), 5, 200, &length),
              0u);
    // 12 bytes of RIFF header, 18 of VP8X, 8 of XMP chunk header and 5 of text padded to 6 give
    // 44. The flags 0x14 combine alpha and XMP.
    EXPECT_EQ(length, 44u);
    EXPECT_EQ(std::memcmp(header + 12, "VP8X\x0A\0\0\0\x14\0\0\0\x63\0\0\x31\0\0XMP \x05\0\0\0abcde\0",
                          32),
              0);
    EXPECT_EQ(header[4] | header[5] << 8, 44 - 8 + 200);
    EXPECT_EQ(webpStillHeaderSize(true, 5), 44u);
    EXPECT_EQ(webpStillHeaderSize(true, 0), 30u);
    EXPECT_EQ(webpStillHeaderSize(false, 5), 12u);

    // Without the extended header no canvas size is stored, so 0 x 0 passes and 12 bytes suffice.
    // The RIFF size is 12 - 8 + 90 = 94.
    ASSERT_EQ(webpBuildStillHeader(header, 12, 0, 0, false, nullptr, 0, 90, &length), 0u);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(header[4], 94);
    EXPECT_EQ(webpBuildStillHeader(header, 29, 10, 10, true, nullptr, 0, 90, &length), 0xE8023015u);
    EXPECT_EQ(webpBuildStillHeader(header, 30, 16384, 10, true, nullptr, 0, 90, &length),
              0xE8023016u);
    EXPECT_EQ(webpBuildStillHeader(nullptr, 30, 10, 10, true, nullptr, 0, 90, &length), 0xE8023014u);
    // A RIFF size past 32 bits cannot be written.
    EXPECT_EQ(webpBuildStillHeader(header, 30, 10, 10, true, nullptr, 0, 0xFFFFFFF0u, &length),
              0xE8023015u);
}

struct ProbeCase {
    const char *name;
    std::vector<uint8_t> bytes;
    int32_t result;
};

TEST(WebPHeaders, ProbeTakesWebPFilesAndPlausibleIndexes)
{
    const std::string folder = freshFolder("probe");
    const std::vector<uint8_t> riffVp8x = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'P',
                                           'V', 'P', '8', 'X'};
    // A record needs at least 20 bytes for the RIFF and chunk headers, so a first index entry of
    // 19 cannot be one. The upper-case name shows that the extension is matched without regard to
    // case, and the WAVE file that a RIFF tag alone is not enough.
    const ProbeCase cases[] = {
        {"clip.DAT", {20, 0, 0, 0, 9, 9, 9, 9}, 0},
        {"short.dat", {20, 0, 0, 0, 9, 9}, -1},
        {"small.dat", {19, 0, 0, 0}, -1},
        {"anim.webp", riffVp8x, 0},
        {"sound.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, -1},
        {"tiny.webp", {'R', 'I', 'F', 'F'}, -1},
    };
    for (const ProbeCase &c : cases) {
        const std::string path = folder + c.name;
        ASSERT_TRUE(writeFileBytes(path, c.bytes));
        EXPECT_EQ(mfPlugInCheckFile(path.c_str(), 0), c.result) << c.name;
    }
    EXPECT_EQ(mfPlugInCheckFile((folder + "missing.webp").c_str(), 0), -1);
    // With this flag a file that does not exist is accepted, and so is an empty name without it.
    EXPECT_EQ(mfPlugInCheckFile((folder + "missing.webp").c_str(), 0x40000000), 0);
    EXPECT_EQ(mfPlugInCheckFile("", 0), 0);
}

} // namespace
