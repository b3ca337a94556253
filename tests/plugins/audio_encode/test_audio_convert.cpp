// Sample conversion: every decoder sample format to 16-bit, both
// CopyAudioType forms, and the channel-pair widening functions.
#include "kv_audio_encode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One source sample in each of the five sample types, and its 16-bit result.
struct ConversionCase {
    const char *name;
    uint32_t format; // the interleaved format; planar is format + 5
    std::vector<uint8_t> bytes;
    int16_t expected;
};

// The memcpy keeps the value in the machine's own byte order, so the test bytes lie in memory just
// as a sample of that type would. The case table can then state values rather than byte lists.
template <typename T>
std::vector<uint8_t> bytesOf(T value)
{
    std::vector<uint8_t> bytes(sizeof value);
    memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Floating-point samples scale by 32767 and lose their fraction: -0.49999 becomes -16383.17 and
// then -16383, where rounding down would give -16384. So -1.0 maps to -32767, and -32768 is
// reached only by saturation. Unsigned bytes are centred on 0x80: 0xFF gives 0x7F times 256, which
// is 0x7F00. A 32-bit sample keeps its upper half, so -1 stays -1 instead of becoming 0.
std::vector<ConversionCase> conversionCases()
{
    return {
        {"u8 midpoint is silence", 0, bytesOf<uint8_t>(0x80), 0},
        {"u8 top", 0, bytesOf<uint8_t>(0xFF), 0x7F00},
        {"u8 bottom", 0, bytesOf<uint8_t>(0x00), -32768},
        {"s16 unchanged", 1, bytesOf<int16_t>(-12345), -12345},
        {"s32 top", 2, bytesOf<int32_t>(0x7FFFFFFF), 0x7FFF},
        {"s32 minus one", 2, bytesOf<int32_t>(-1), -1},
        {"float one", 3, bytesOf<float>(1.0f), 32767},
        {"float minus one", 3, bytesOf<float>(-1.0f), -32767},
        {"float truncates", 3, bytesOf<float>(0.49999f), 16383},
        {"float over full scale saturates", 3, bytesOf<float>(1.5f), 32767},
        {"float under full scale saturates", 3, bytesOf<float>(-1.5f), -32768},
        {"float NaN is silence", 3, bytesOf<float>(NAN), 0},
        {"double one", 4, bytesOf<double>(1.0), 32767},
        {"double truncates toward zero", 4, bytesOf<double>(-0.49999), -16383},
        {"double over full scale saturates", 4, bytesOf<double>(2.0), 32767},
    };
}

// Stereo source of one sample value per channel (left, right) in any layout.
struct Source {
    std::vector<uint8_t> left, right, interleaved;
};

// Both values must have the same byte width, or the interleaved copy has no constant stride. With
// 37 frames of 16-bit samples each plane holds 74 bytes and the interleaved copy 148.
Source stereoSource(const std::vector<uint8_t> &l, const std::vector<uint8_t> &r, size_t frames)
{
    Source s;
    for (size_t i = 0; i < frames; ++i) {
        s.left.insert(s.left.end(), l.begin(), l.end());
        s.right.insert(s.right.end(), r.begin(), r.end());
        s.interleaved.insert(s.interleaved.end(), l.begin(), l.end());
        s.interleaved.insert(s.interleaved.end(), r.begin(), r.end());
    }
    return s;
}

} // namespace

TEST(AudioConvert, TwoChannelFormConvertsEveryFormatInterleavedAndPlanar)
{
    const std::vector<uint8_t> silence(8, 0);
    for (const ConversionCase &c : conversionCases()) {
        SCOPED_TRACE(c.name);
        // 37 frames cover the vector blocks and the scalar tail.
        const size_t frames = 37;
        const std::vector<uint8_t> zero(c.bytes.size(), 0);
        // The right channel carries silence, which is 0x80 for unsigned bytes and zero for the
        // rest. A zero byte there would convert to -32768 and fail the check on the odd output
        // slots.
        Source src = stereoSource(c.bytes, c.format == 0 ? std::vector<uint8_t>{0x80} : zero, frames);
        // Two slots more than the frames need serve as a guard area behind the output.
        std::vector<uint16_t> out(frames * 2 + 2, 0xAAAA);

        for (int planar = 0; planar < 2; ++planar) {
            // Without the refill, the planar pass could succeed on values the interleaved pass
            // left behind.
            std::fill(out.begin(), out.end(), 0xAAAA);
            const uint32_t size = uint32_t(c.bytes.size());
            // The right pointer comes before the left one. Planar data advances by one sample per
            // frame. Interleaved data advances by two, with the right pointer one sample behind
            // the left. The room of 1000 bytes is more than the 148 needed, so the frame count
            // sets the limit here.
            const uint32_t written =
                planar ? CopyAudioType(out.data(), src.right.data(), src.left.data(), c.format + 5, frames, 1000, 1)
                       : CopyAudioType(out.data(), src.interleaved.data() + size, src.interleaved.data(), c.format,
                                       frames, 1000, 2);
            ASSERT_EQ(written, frames * 4);
            for (size_t i = 0; i < frames; ++i) {
                ASSERT_EQ(int16_t(out[2 * i]), c.expected) << "frame " << i << " planar " << planar;
                ASSERT_EQ(int16_t(out[2 * i + 1]), 0);
            }
            EXPECT_EQ(out[frames * 2], 0xAAAA) << "wrote past the frames";
        }
    }
}

TEST(AudioConvert, TwoChannelFormLimits)
{
    std::vector<int16_t> left(100, 1), right(100, 2);
    std::vector<uint16_t> out(16, 0xAAAA);
    // Room for two and a half frames: two are written.
    EXPECT_EQ(CopyAudioType(out.data(), right.data(), left.data(), 6, 100, 10, 1), 8u);
    // A stereo frame takes 4 bytes, so 10 bytes of room hold two frames and the count returned is
    // 8. Slot 3 is the right sample of the second frame, and slot 4 is where the half frame would
    // have begun.
    EXPECT_EQ(out[3], 2);
    EXPECT_EQ(out[4], 0xAAAA);
    EXPECT_EQ(CopyAudioType(out.data(), right.data(), left.data(), 1, 100, 100, 0), 0u) << "stride 0";
    // Formats 0 to 4 are interleaved and 5 to 9 planar, which makes 10 the first value outside the
    // range.
    EXPECT_EQ(CopyAudioType(out.data(), right.data(), left.data(), 10, 100, 100, 1), 0u) << "unknown format";
    // This form needs both pointers and refuses the whole call when one is null. The multichannel
    // form skips just the missing channel.
    EXPECT_EQ(CopyAudioType(out.data(), nullptr, left.data(), 6, 100, 100, 1), 0u);
}

TEST(AudioConvert, MultiChannelFormWritesOnlyItsRoom)
{
    const uint32_t channels = 6, frames = 10;
    // Plane c holds (c + 1) shifted up 16 bits, which converts to c + 1, so each output value
    // names the plane it came from.
    std::vector<int32_t> planes[8];
    for (uint32_t c = 0; c < 8; ++c)
        planes[c].assign(frames, int32_t((c + 1) << 16));
    std::vector<uint16_t> out(channels * frames + 4, 0xAAAA);
    const uint32_t room = 7 * channels * 2 + 5; // seven whole frames
    // Pointers go in as pairs with the second channel of each pair first, yet the output must come
    // out in plain order 0 to 5. Format 7 is planar 32-bit, and the last pair is null because only
    // six channels are asked for.
    const uint32_t written = CopyAudioType(out.data(), planes[1].data(), planes[0].data(), planes[3].data(),
                                           planes[2].data(), planes[5].data(), planes[4].data(), nullptr, nullptr, 7,
                                           frames, room, channels);
    // The room is 7 * 12 + 5 = 89 bytes. The 5 odd bytes cannot hold a 12-byte frame, so 84 are
    // written although ten frames are offered.
    ASSERT_EQ(written, 7 * channels * 2);
    for (uint32_t i = 0; i < 7; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            ASSERT_EQ(out[i * channels + c], c + 1) << "frame " << i << " channel " << c;
    EXPECT_EQ(out[7 * channels], 0xAAAA);
}

TEST(AudioConvert, MultiChannelFormInterleavedAndMissingChannels)
{
    // Three interleaved float channels; channel 1 has no pointer and keeps
    // what the output held.
    const float frame[3] = {0.5f, 0.25f, -0.5f};
    std::vector<float> data;
    for (int i = 0; i < 5; ++i)
        data.insert(data.end(), frame, frame + 3);
    std::vector<uint16_t> out(15, 0x1234);
    // The count of 30 is 5 frames of 3 channels at 2 bytes, so it includes the slots of the
    // channel that was skipped.
    EXPECT_EQ(CopyAudioType(out.data(), nullptr, data.data(), nullptr, data.data() + 2, nullptr, nullptr, nullptr,
                            nullptr, 3, 5, 1000, 3),
              30u);
    for (int i = 0; i < 5; ++i) {
        // 0.5 * 32767 is 16383.5. Dropping the fraction gives 16383 here and -16383 for the
        // negative sample.
        EXPECT_EQ(int16_t(out[3 * i]), 16383);
        EXPECT_EQ(out[3 * i + 1], 0x1234);
        EXPECT_EQ(int16_t(out[3 * i + 2]), -16383);
    }
    // The call has pointers for eight channels, so a count of nine is refused before anything is
    // converted.
    EXPECT_EQ(CopyAudioType(out.data(), nullptr, data.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            3, 5, 1000, 9),
              0u)
        << "nine channels";
    EXPECT_EQ(CopyAudioType(out.data(), nullptr, data.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            3, 5, 1000, 0),
              0u);
}

TEST(AudioConvert, DeinterleavePicksOnePairAndWidens)
{
    // Three channels of 16-bit: pair 1-2 of two frames.
    const uint8_t pcm16[] = {0xAA, 0xAA, 0x01, 0x02, 0x03, 0x04, 0xBB, 0xBB, 0x05, 0x06, 0x07, 0x08};
    uint32_t out[4] = {};
    // The frame is 6 bytes and the pair starts at byte 2, so the second frame's pair starts at
    // byte 8. With the last argument 1 the bytes 01 02 read as 0x0201 and are shifted up 8 bits to
    // 0x00020100.
    EXPECT_EQ(AudioDeinterleave16nchanto32stereo(const_cast<uint8_t *>(pcm16), out, 1, 3, 2, 1), 0u);
    EXPECT_EQ(out[0], 0x00020100u);
    EXPECT_EQ(out[1], 0x00040300u);
    EXPECT_EQ(out[3], 0x00080700u);
    // With the last argument 0 the first byte is the high one: 01 02 reads as 0x0102 and becomes
    // 0x00010200.
    AudioDeinterleave16nchanto32stereo(const_cast<uint8_t *>(pcm16), out, 1, 3, 2, 0);
    EXPECT_EQ(out[0], 0x00010200u);

    const uint8_t pcm24[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // A 24-bit sample is also shifted up 8 bits, which fills the top three bytes of the word and
    // leaves the lowest one zero.
    EXPECT_EQ(KVAudioDeinterleaveBWF24nchanto32stereo(const_cast<uint8_t *>(pcm24), out, 0, 2, 1, 1), 0);
    EXPECT_EQ(out[0], 0x03020100u);
    EXPECT_EQ(out[1], 0x06050400u);
    KVAudioDeinterleaveBWF24nchanto32stereo(const_cast<uint8_t *>(pcm24), out, 0, 2, 1, 0);
    EXPECT_EQ(out[0], 0x01020300u);

    // A pair that does not lie inside the frame is refused, not read.
    EXPECT_NE(KVAudioDeinterleaveBWF24nchanto32stereo(const_cast<uint8_t *>(pcm24), out, 1, 2, 1, 1), 0);
    // A mono frame has no second channel to complete the pair that starts at channel 0.
    EXPECT_NE(AudioDeinterleave16nchanto32stereo(const_cast<uint8_t *>(pcm16), out, 0, 1, 1, 1), 0u);
    // Zero frames succeed even with a null source.
    EXPECT_EQ(AudioDeinterleave16nchanto32stereo(nullptr, out, 0, 2, 0, 1), 0u) << "no samples";
}
