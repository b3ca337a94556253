// Conversions between stored and delivered samples.

#include "byteio.h"
#include "pcmconvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace advaudio;

// Floats saturate instead of wrapping; NaN is silence, and is counted.
TEST(PcmConvert, FloatSaturatesInsteadOfWrapping)
{
    const float nan = std::nanf("");
    // Full scale is 2^31: 0.5 gives 0x40000000 and -1.0 exactly INT32_MIN, but 1.0 would be one
    // above INT32_MAX and so is already clamped.
    const struct
    {
        float in;
        int32_t out;
    } cases[] = {
        {0.0f, 0},          {0.5f, 0x40000000},  {-1.0f, INT32_MIN}, {1.0f, INT32_MAX},
        {1.5f, INT32_MAX},  {-7.0f, INT32_MIN},  {1e30f, INT32_MAX}, {-0.5f, -0x40000000},
        {nan, 0},           {-nan, 0},
    };
    std::vector<float> stored;
    for (const auto &c : cases)
        stored.push_back(c.in);
    std::vector<int32_t> words(stored.size());
    const SampleLayout layout{2, 4, true};
    // The ten values pass as five stereo frames, and the result is the number of NaN samples met,
    // not of frames.
    EXPECT_EQ(deliverAllChannels(reinterpret_cast<const uint8_t *>(stored.data()),
                                 reinterpret_cast<uint8_t *>(words.data()), stored.size() / 2, layout),
              2u);
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(words[i], cases[i].out) << cases[i].in;
    // The pair holding both NaN samples counts them too.
    int32_t pair[2];
    // The same ten floats now form one frame of ten channels. Pair 4 is channels 8 and 9, the two
    // NaN entries at the end of the table, so their order there matters.
    EXPECT_EQ(deliverPair(reinterpret_cast<const uint8_t *>(stored.data()), reinterpret_cast<uint8_t *>(pair), 1,
                          SampleLayout{10, 4, true}, 4),
              2u);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
}

TEST(PcmConvert, ThreeByteSamplesBecomeWordsAndBack)
{
    const uint8_t stored[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    uint8_t words[8];
    SampleLayout layout{2, 3, false};
    deliverAllChannels(stored, words, 1, layout);
    // The three stored bytes fill the top of the little-endian word and the lowest byte is zero,
    // which keeps the sample at full scale.
    EXPECT_EQ(loadLe32(words), 0x33221100u);
    EXPECT_EQ(loadLe32(words + 4), 0x66554400u);
    uint8_t back[6] = {};
    // Storing drops that zero byte again, so the round trip must give the same six bytes.
    storeAllChannels(words, back, 1, layout);
    EXPECT_EQ(std::memcmp(back, stored, sizeof back), 0);
}

// Covers the odd channel left over at the end of a frame, and a write into the middle of one.
TEST(PcmConvert, PairsOfFiveChannels)
{
    // Two frames of five 16-bit channels, sample value = 10 x frame + channel.
    uint16_t stored[10];
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 5; ++c)
            stored[f * 5 + c] = uint16_t(10 * f + c);
    SampleLayout layout{5, 2, false};
    uint16_t pair[4];
    deliverPair(reinterpret_cast<uint8_t *>(stored), reinterpret_cast<uint8_t *>(pair), 2, layout, 2);
    // Pair 2 starts at channel 4, the last one, so its second half has no source and must be
    // silence. Reading on instead would give 10, the first sample of the next frame.
    EXPECT_EQ(pair[0], 4);
    EXPECT_EQ(pair[1], 0);
    EXPECT_EQ(pair[2], 14);
    EXPECT_EQ(pair[3], 0);

    // Writing pair 1 of six channels touches only channels 2 and 3.
    SampleLayout six{6, 3, false};
    uint8_t frame[18];
    // The fill value marks bytes that storePair must leave alone.
    std::memset(frame, 0xEE, sizeof frame);
    const uint32_t in[2] = {0xAABBCC00, 0x11223300};
    // Pair 1 starts at byte 2 * 3 = 6. Each word loses its low byte, so 0xAABBCC00 is stored as CC
    // BB AA.
    storePair(reinterpret_cast<const uint8_t *>(in), frame, 1, six, 1);
    const uint8_t expected[18] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xCC, 0xBB, 0xAA,
                                  0x33, 0x22, 0x11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(std::memcmp(frame, expected, sizeof frame), 0);
}
