// KV_Audio_Encode: a minute of tones goes in, in pieces of every size, and
// what the ffmpeg program decodes from the result is checked for length,
// level and the end of the signal.
#include "audio_fixtures.h"
#include "kv_audio_encode.h"
#include "zivereraz.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
}
#include <opus/opus.h>

#include <climits>
#include <cmath>
#include <cstring>

using fixtures::audioRecord;

namespace {

constexpr uint32_t kRate = 48000;
// Counted per channel. With two channels of 16 bits, 1024 * 4 = 4096 bytes make a frame, the
// frameBytes the AAC tests pass; for Opus it is 960 * 4 = 3840.
constexpr uint32_t kAacFrame = 1024;
constexpr uint32_t kAacDelay = 1024; // priming samples the AAC encoder puts first
constexpr uint32_t kOpusFrame = 960;
const char *const kBitRateKey = "Orvanta\\PlugIns\\Parlune";

// Three tones per channel, about -13 dBFS in all.
std::vector<int16_t> multiTone(uint32_t frames, uint32_t channels)
{
    std::vector<int16_t> pcm(size_t(frames) * channels);
    const double tones[2][3] = {{220, 1000, 4000}, {330, 1500, 6000}};
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c) {
            // Three tones of 0.1 add up to at most 0.3 of full scale, about 9830 after scaling, so
            // the conversion to 16 bits cannot clip.
            double v = 0;
            for (double f : tones[c % 2])
                v += 0.1 * sin(2 * M_PI * f * i / kRate);
            pcm[size_t(i) * channels + c] = int16_t(lrint(v * 32767));
        }
    return pcm;
}

double rmsDb(const int16_t *samples, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    return 20 * log10(sqrt(sum / double(count ? count : 1)) / 32768 + 1e-12);
}

// Both members hold the same data, packets cut at the calls that produced it. An Opus packet does
// not carry its own length, so the Ogg muxer needs these borders; the AAC stream is written as
// plain bytes.
struct Encoded {
    std::vector<uint8_t> bytes;
    std::vector<std::vector<uint8_t>> packets;
};

// Hands pcm over in pieces of many sizes (odd byte counts and several
// seconds at once among them), drains what is ready after each piece, then
// flushes until nothing is held. Opus gives one packet a call.
Encoded encodeAll(KV_Audio_Encode &encoder, const std::vector<int16_t> &pcm, uint32_t frameBytes)
{
    Encoded result;
    std::vector<uint8_t> out(65535);
    // A size of 0 has two meanings, told apart by the pointer: a valid address asks for output
    // from what is queued, a null pointer asks for the flush.
    uint8_t nothing = 0;
    auto call = [&](uint8_t *in, uint32_t size, uint64_t &left) {
        uint32_t outLen = 0; // 0: the default room of 65535 bytes
        EXPECT_EQ(encoder.EncodeFrameAudio(out.data(), &outLen, in, size, &left), 0);
        if (outLen) {
            result.bytes.insert(result.bytes.end(), out.begin(), out.begin() + outLen);
            result.packets.emplace_back(out.begin(), out.begin() + outLen);
        }
        return outLen;
    };
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(pcm.data());
    const size_t total = pcm.size() * 2;
    // Odd sizes cut a 16-bit sample in two, and 960001 bytes is just over five seconds of stereo.
    // The list adds up to 1389513 bytes, so a minute (11520000 bytes) runs through it more than
    // eight times.
    const uint32_t pieces[] = {1, 3, 4095, 4097, 100001, 17, 3840, 960001, 65536, 2, 1920, 250000};
    uint64_t left = 0;
    for (size_t offset = 0, k = 0; offset < total; ++k) {
        const uint32_t size = uint32_t(std::min<size_t>(pieces[k % (sizeof pieces / sizeof pieces[0])], total - offset));
        call(const_cast<uint8_t *>(bytes + offset), size, left);
        offset += size;
        // left holds the bytes still queued, as the last call reported them. The loop ends below
        // one frame or at a call without output, so an encoder that holds data back cannot keep it
        // spinning.
        while (left >= frameBytes && call(&nothing, 0, left)) {
        }
    }
    // The bound turns an encoder that never empties into a failed expectation below instead of a
    // hang.
    for (int guard = 0; guard < 100; ++guard) {
        call(nullptr, 0, left);
        if (!left)
            break;
    }
    EXPECT_EQ(left, 0u) << "the flush empties the encoder";
    return result;
}

// A minute of stereo tones in, the ffmpeg program's decoding out: all of it
// there after the encoder's delay, at the level it went in, to the end.
void checkRoundTrip(const std::vector<int16_t> &input, const std::vector<int16_t> &decoded, uint32_t delay,
                    uint32_t frame)
{
    const size_t frames = input.size() / 2;
    const size_t decodedFrames = decoded.size() / 2;
    EXPECT_GE(decodedFrames, frames + delay) << "samples missing";
    EXPECT_LE(decodedFrames, frames + delay + frame);
    // The same condition as above, but fatal: the code below reads input.size() samples from
    // signal on, which would run past the end of a shorter result.
    ASSERT_GE(decodedFrames, frames + delay);
    const int16_t *signal = decoded.data() + size_t(delay) * 2;
    EXPECT_NEAR(rmsDb(signal, input.size()), rmsDb(input.data(), input.size()), 0.5);
    // The last 100 ms went through as well.
    const size_t tail = 4800 * 2;
    EXPECT_NEAR(rmsDb(signal + input.size() - tail, tail), rmsDb(input.data() + input.size() - tail, tail), 1.0);
    // Sample-level agreement at the end (the codecs are lossy: within -20 dB).
    double error = 0, power = 0;
    // A level check would not notice a shift, so this one compares sample by sample. One sample of
    // offset turns the 6000 Hz tone by 45 degrees, and over the six tones the error would be about
    // -8 dB, well above the limit.
    for (size_t i = input.size() - tail; i < input.size(); ++i) {
        const double d = double(signal[i]) - input[i];
        error += d * d;
        power += double(input[i]) * input[i];
    }
    EXPECT_LT(10 * log10(error / power), -20.0) << "the tail is not where it belongs";
}

// Builds the 19-byte identification header that the muxer takes as codec data. Numbers go low byte
// first: a pre-skip of 312 becomes 0x38, 0x01. The three closing zeros are no output gain and
// mapping family 0, which covers mono and stereo.
std::vector<uint8_t> opusHead(uint32_t channels, uint32_t preSkip)
{
    std::vector<uint8_t> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, uint8_t(channels),
                                 uint8_t(preSkip), uint8_t(preSkip >> 8)};
    const uint32_t rate = kRate;
    for (int i = 0; i < 4; ++i)
        head.push_back(uint8_t(rate >> (8 * i)));
    head.insert(head.end(), {0, 0, 0});
    return head;
}

// Asks a throwaway encoder, because the look-ahead depends on the rate and the application. The
// answer fits the encoder under test only while that one uses the same settings.
uint32_t opusLookahead(uint32_t channels)
{
    int error = 0;
    OpusEncoder *encoder = opus_encoder_create(kRate, int(channels), OPUS_APPLICATION_AUDIO, &error);
    opus_int32 lookahead = 0;
    opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead));
    opus_encoder_destroy(encoder);
    return uint32_t(lookahead);
}

void setBitRate(uint32_t rate) { kvCFGValueDword(KVCFG_SHARED, kBitRateKey, "AACBitRate", &rate, KVCFG_WRITE); }

size_t encodedSize(uint32_t fourcc, uint32_t seconds)
{
    HKXAUDIO record = audioRecord(fourcc, 2, kRate);
    KV_Audio_Encode encoder;
    EXPECT_EQ(encoder.Init(&record), 0);
    return encodeAll(encoder, multiTone(kRate * seconds, 2), fourcc == kvFourccOpus ? kOpusFrame * 4 : kAacFrame * 4)
        .bytes.size();
}

} // namespace

TEST(AudioEncode, AacMinuteComesOutWhole)
{
    const std::vector<int16_t> input = multiTone(kRate * 60, 2);
    HKXAUDIO record = audioRecord(kvFourccAac, 2, kRate);
    KV_Audio_Encode encoder;
    ASSERT_EQ(encoder.Init(&record), 0);
    ASSERT_TRUE(encoder.haveCodec());
    const Encoded encoded = encodeAll(encoder, input, kAacFrame * 4);
    const std::string path = tempPath("minute.aac");
    ASSERT_TRUE(writeFileBytes(path, encoded.bytes));

    const fixtures::Stream stream = fixtures::demux(path);
    EXPECT_EQ(stream.sampleRate, int(kRate));
    EXPECT_EQ(stream.channels, 2);
    // A raw AAC stream has no field that tells a player to drop the priming samples, so they are
    // still in the decoded output and the comparison starts 1024 samples in.
    checkRoundTrip(input, fixtures::decodeS16(path), kAacDelay, kAacFrame);
}

TEST(AudioEncode, OpusMinuteComesOutWhole)
{
    const std::vector<int16_t> input = multiTone(kRate * 60, 2);
    HKXAUDIO record = audioRecord(kvFourccOpus, 2, kRate);
    KV_Audio_Encode encoder;
    ASSERT_EQ(encoder.Init(&record), 0);
    ASSERT_TRUE(encoder.haveCodec());
    const Encoded encoded = encodeAll(encoder, input, kOpusFrame * 4);
    for (const auto &packet : encoded.packets)
        ASSERT_LE(packet.size(), 1500u);
    // Players drop the pre-skip, the encoder's look-ahead, at the start.
    const std::string path = tempPath("minute.ogg");
    ASSERT_TRUE(fixtures::mux(path, AV_CODEC_ID_OPUS, kRate, 2, opusHead(2, opusLookahead(2)), encoded.packets,
                              kOpusFrame));
    // The pre-skip in the header has already removed the look-ahead, so the signal must start at
    // the first decoded sample.
    checkRoundTrip(input, fixtures::decodeS16(path, "-c:a libopus"), 0, kOpusFrame);
}

TEST(AudioEncode, BitRateSettingSteersAacOnly)
{
    uint32_t stored = 0;
    HKXAUDIO record = audioRecord(kvFourccAac, 2, kRate);
    KV_Audio_Encode encoder;
    ASSERT_EQ(encoder.Init(&record), 0);
    // The expected 128000 needs a shared store in which no other rate was left behind; writing
    // that value again at the end of the test keeps it so.
    ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, kBitRateKey, "AACBitRate", &stored, KVCFG_READ), 0) << "the default is written back";
    EXPECT_EQ(stored, 128000u);

    setBitRate(64000);
    const size_t aacLow = encodedSize(kvFourccAac, 5), opusLow = encodedSize(kvFourccOpus, 5);
    setBitRate(192000);
    const size_t aacHigh = encodedSize(kvFourccAac, 5), opusHigh = encodedSize(kvFourccOpus, 5);
    EXPECT_GT(aacHigh, aacLow * 2);
    // Five seconds at 192000 bits per second are 120000 bytes, so 96000 to 144000 bytes pass.
    EXPECT_NEAR(double(aacHigh) * 8 / 5, 192000, 192000 * 0.2);
    EXPECT_EQ(opusHigh, opusLow);
    setBitRate(128000);
}

// One encoder goes through these steps in order, and each block starts from the state the one
// before it left, so moving a block changes what is tested.
TEST(AudioEncode, QueueCallsAndRefusals)
{
    KV_Audio_Encode encoder;
    std::vector<uint8_t> out(65535), pcm(8192);
    uint32_t outLen = 0;
    uint64_t left = 99;
    EXPECT_EQ(encoder.EncodeFrameAudio(out.data(), &outLen, pcm.data(), 100, &left), kvAudioErrState) << "no Init";
    EXPECT_EQ(encoder.OffsetBuffer(4), kvAudioErrState);
    EXPECT_EQ(encoder.Init(nullptr), kvAudioErrArgument);
    HKXAUDIO noAlign = audioRecord(kvFourccAac, 2, kRate, {}, 0);
    EXPECT_EQ(encoder.Init(&noAlign), kvAudioErrArgument);

    HKXAUDIO aac = audioRecord(kvFourccAac, 2, kRate);
    ASSERT_EQ(encoder.Init(&aac), 0);
    EXPECT_EQ(encoder.EncodeFrameAudio(nullptr, &outLen, pcm.data(), 100, &left), kvAudioErrArgument);
    EXPECT_EQ(encoder.EncodeFrameAudio(out.data(), &outLen, nullptr, 100, &left), kvAudioErrArgument);
    // The call returns the queue length after the move, with 0 as the floor: 4, then 4 - 10 stops
    // at 0. LONG_MIN has no positive counterpart, so negating it would overflow.
    EXPECT_EQ(encoder.OffsetBuffer(4), 4);
    EXPECT_EQ(encoder.OffsetBuffer(-10), 0);
    EXPECT_EQ(encoder.OffsetBuffer(LONG_MIN), 0);
    EXPECT_EQ(encoder.OffsetBuffer(6), 6);
    EXPECT_EQ(encoder.getBytesBuffered(), 6u);
    EXPECT_EQ(encoder.Close(), 0);
    EXPECT_EQ(encoder.getBytesBuffered(), 0u);

    HKXAUDIO aes3 = audioRecord(kvFourccAes3, 2, kRate);
    ASSERT_EQ(encoder.Init(&aes3), 0);
    EXPECT_FALSE(encoder.haveCodec());
    // Without a codec, input is refused, yet the flush after it succeeds because nothing is held.
    EXPECT_EQ(encoder.EncodeFrameAudio(out.data(), &outLen, pcm.data(), 100, &left), -1) << "samples not taken";
    EXPECT_EQ(encoder.EncodeFrameAudio(out.data(), &outLen, nullptr, 0, &left), 0);

    HKXAUDIO unknown = audioRecord(0, 2, kRate);
    ASSERT_EQ(encoder.Init(&unknown), 0);
    EXPECT_TRUE(encoder.haveCodec()) << "any other fourcc is AAC";
    Encoded encoded = encodeAll(encoder, multiTone(4096, 2), kAacFrame * 4);
    ASSERT_GT(encoded.bytes.size(), 7u);
    EXPECT_EQ(encoded.bytes[0], 0xFF);
    EXPECT_EQ(encoded.bytes[1], 0xF1);

    HKXAUDIO badRate = audioRecord(kvFourccAac, 2, 12345);
    EXPECT_EQ(encoder.Init(&badRate), -1);
    EXPECT_FALSE(encoder.haveCodec());

    // Mono Opus: less than a frame stays queued; the flush pushes it out.
    HKXAUDIO opus = audioRecord(kvFourccOpus, 1, kRate);
    ASSERT_EQ(encoder.Init(&opus), 0);
    outLen = 0;
    EXPECT_EQ(encoder.EncodeFrameAudio(out.data(), &outLen, pcm.data(), 1919, &left), 0);
    EXPECT_EQ(outLen, 0u);
    EXPECT_EQ(left, 1919u);
    int packets = 0;
    for (int guard = 0; guard < 10; ++guard) {
        // outLen is the room on the way in and the packet size on the way out. Left as it was, the
        // size of the last packet would become the limit for the next.
        outLen = 0;
        ASSERT_EQ(encoder.EncodeFrameAudio(out.data(), &outLen, nullptr, 0, &left), 0);
        packets += outLen > 0;
        if (!left)
            break;
    }
    EXPECT_EQ(left, 0u);
    // 1919 bytes, one short of a mono frame, hold 959 whole samples. With a look-ahead of 312
    // samples that is about 1271, more than one frame of 960 and less than two.
    EXPECT_EQ(packets, 2) << "1919 bytes and the look-ahead make two frames";
}

TEST(AudioEncode, DecoderConfigFromAdtsHeader)
{
    KV_Audio_Encode encoder;
    struct {
        const char *name;
        bool header;
        uint8_t byte2;
        int channels;
        int result;
        // Five bits of object type, four of rate index, four of channels. 0x11, 0x90 reads as 2
        // (LC), 3 (48 kHz), 2 channels. Header byte 2 holds the type less one and the index: 0x50
        // gives LC and index 4, 44.1 kHz. The channel count comes from the argument, as the
        // header's own is 0 here.
        uint8_t config[2];
    } cases[] = {
        {"default stereo", false, 0, 2, 0, {0x11, 0x90}},
        {"LC 48 kHz mono", true, 0x4C, 1, 0, {0x11, 0x88}},
        {"LC 44.1 kHz stereo", true, 0x50, 2, 0, {0x12, 0x10}},
        {"no channels", false, 0, 0, kvAudioErrArgument, {0, 0}},
        {"sixteen channels", false, 0, 16, kvAudioErrArgument, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t header[7] = {0xFF, 0xF1, c.byte2};
        uint8_t config[2] = {};
        EXPECT_EQ(encoder.GetDecoderConfig(c.header ? header : nullptr, config, c.channels), c.result);
        EXPECT_EQ(config[0], c.config[0]);
        EXPECT_EQ(config[1], c.config[1]);
    }
    EXPECT_EQ(encoder.GetDecoderConfig(nullptr, nullptr, 2), kvAudioErrArgument);
}
