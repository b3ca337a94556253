// The wrapper in a process without FFmpeg (this executable does not link
// it): codecs that need FFmpeg are missing and say so, nothing calls into
// the void, and libopus still works.
#include "kv_audio_encode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

HKXAUDIO record(uint32_t fourcc, uint16_t channels)
{
    HKXAUDIO r;
    memset(&r, 0, sizeof r);
    r.channels = channels;
    r.samplesPerSec = 48000;
    r.blockAlign = uint16_t(channels * 2);
    r.bitsPerSample = 16;
    r.compression = fourcc;
    return r;
}

} // namespace

TEST(AudioWithoutFFmpeg, FFmpegCodecsAreMissingAndFailCleanly)
{
    ASSERT_EQ(gfHaveFFMpeg, 1) << "the process has not cleared the switch: the wrapper finds FFmpeg missing itself";
    // The start is a well-formed ADTS header whose length field reads 64, the size of the array,
    // so a refusal cannot be put down to a damaged length.
    uint8_t packet[64] = {0xFF, 0xF1, 0x50, 0x80, 0x08, 0x1F, 0xFC};
    std::vector<uint8_t> out(1 << 16);
    for (uint32_t fourcc : {uint32_t(kvFourccAac), uint32_t(kvFourccAc3), uint32_t(kvFourccAlac), 0u}) {
        SCOPED_TRACE(fourcc);
        HKXAUDIO r = record(fourcc, 2);
        KV_Audio_Decode decoder;
        // A decoder without its codec still returns 0 here and shows the lack through haveCodec
        // and the -1 of its decode calls. The encoder further down already fails in Init.
        EXPECT_EQ(decoder.Init(&r), 0);
        EXPECT_FALSE(decoder.haveCodec());
        uint32_t outLen = 0, produced = 0;
        EXPECT_EQ(decoder.DecodeFrameAudio(out.data(), &outLen, packet, sizeof packet, 0, 0, uint32_t(out.size())),
                  -1);
        EXPECT_EQ(decoder.DecodeFrameAudioBuffered(packet, sizeof packet, &produced, 0, 0, 0xFFFFFFFF, false), -1);
        EXPECT_EQ(produced, 0u);
    }

    HKXAUDIO aac = record(kvFourccAac, 1);
    KV_Audio_Encode encoder;
    EXPECT_EQ(encoder.Init(&aac), -1);
    EXPECT_FALSE(encoder.haveCodec());

    // Opus is linked: one second of silence encodes and decodes.
    HKXAUDIO opus = record(kvFourccOpus, 1);
    ASSERT_EQ(encoder.Init(&opus), 0);
    KV_Audio_Decode decoder;
    ASSERT_EQ(decoder.Init(&opus), 0);
    std::vector<uint8_t> pcm(48000 * 2);
    uint32_t packetLen = 0;
    uint64_t left = 0;
    // The whole second goes in at once, but a call gives out one packet. It covers 960 samples,
    // which is why 1920 bytes of mono are expected back.
    ASSERT_EQ(encoder.EncodeFrameAudio(out.data(), &packetLen, pcm.data(), uint32_t(pcm.size()), &left), 0);
    ASSERT_GT(packetLen, 0u);
    // Six times 20 ms of mono, or 120 ms, the longest an Opus packet can last.
    std::vector<uint8_t> decoded(960 * 2 * 6);
    uint32_t decodedLen = 0;
    EXPECT_EQ(decoder.DecodeFrameAudio(decoded.data(), &decodedLen, out.data(), packetLen, 0, 0,
                                       uint32_t(decoded.size())),
              0);
    EXPECT_EQ(decodedLen, 960u * 2);
}
