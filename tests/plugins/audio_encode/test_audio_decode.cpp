// KV_Audio_Decode against the ffmpeg program: each format is made by ffmpeg,
// cut into packets by FFmpeg's demuxers, decoded through the wrapper and
// compared with what ffmpeg decodes from the same file.
#include "audio_fixtures.h"
#include "kv_audio_encode.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

using fixtures::audioRecord;

namespace {

// The two channels differ in pitch and level, so swapped or mixed channels show up as large
// differences. Two seconds at 48 kHz are 96000 frames. The single quotes keep a shell from acting
// on the bars and parentheses.
const char *const kStereoTones = "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*1000*t):s=48000:d=2'";
// Each of the six channels has its own tone, so a wrong channel order cannot match the reference.
const char *const kSurroundTones =
    "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*550*t)|0.3*sin(2*PI*660*t)|0.2*sin(2*PI*80*t)"
    "|0.3*sin(2*PI*880*t)|0.2*sin(2*PI*990*t):s=48000:d=2:c=5.1'";

// Clears gfHaveFFMpeg for one scope, as a process without FFmpeg does.
struct WithoutFFmpeg {
    WithoutFFmpeg() { gfHaveFFMpeg = 0; }
    // The flag is set to 1, not put back to its earlier value, so these scopes must not be nested:
    // the end of an inner one would end the outer one as well.
    ~WithoutFFmpeg() { gfHaveFFMpeg = 1; }
};

// The wrapper's 16-bit value of a float sample.
int16_t toS16(float x)
{
    // This has to stay in step with the wrapper's own conversion, since the references pass
    // through it. The limits are tested before the cast because converting an out-of-range float
    // to an integer is undefined. For example 0.5 gives 16383.5 and then 16383, while 1.5 gives
    // 49150.5 and is held at 32767.
    const float v = x * 32767.0f;
    return v >= 32767.0f ? 32767 : v <= -32768.0f ? -32768 : int16_t(int32_t(v));
}

// Feeds every packet through the buffered decode and pulls the samples out.
std::vector<int16_t> decodeBuffered(KV_Audio_Decode &decoder, const std::vector<std::vector<uint8_t>> &packets,
                                    uint32_t channels, std::vector<int> *results = nullptr)
{
    std::vector<int16_t> samples;
    // One mebibyte holds 262144 stereo frames, enough for a whole two-second file decoded in one
    // call. If a call produced more than fits, the comparison of got with produced would fail.
    std::vector<uint8_t> chunk(1 << 20);
    // Positions count frames, not bytes or samples, and must follow exactly what was pulled. A
    // position outside the buffer would discard its contents.
    uint32_t position = 0;
    for (const auto &packet : packets) {
        uint32_t produced = 0;
        // A failed packet does not end the loop. Its result is recorded under the packet's index
        // and whatever it produced is pulled like the rest, so later packets still line up with
        // their positions.
        const int rc = decoder.DecodeFrameAudioBuffered(const_cast<uint8_t *>(packet.data()), uint32_t(packet.size()),
                                                        &produced, 0, 0, 0xFFFFFFFF, false);
        if (results)
            results->push_back(rc);
        // PullAudio appends behind the length passed in, so it has to start from zero for each
        // packet to write at the start of chunk.
        uint32_t got = 0;
        EXPECT_EQ(decoder.PullAudio(position, uint32_t(chunk.size() / (2 * channels)), chunk.data(), got), 0);
        EXPECT_EQ(got, produced);
        position += got / (2 * channels);
        const int16_t *s = reinterpret_cast<const int16_t *>(chunk.data());
        samples.insert(samples.end(), s, s + got / 2);
    }
    return samples;
}

// Largest difference between ours and the reference over the frames both
// have, comparing our channel c with reference channel c.
int maxDifference(const std::vector<int16_t> &ours, uint32_t channels, const std::vector<int16_t> &reference,
                  uint32_t referenceChannels, size_t frames)
{
    // The caller must pass a frame count that both buffers hold, as nothing is checked here. The
    // channel counts may differ: for 2 against 6 channels, frame 10 channel 1 compares ours[21]
    // with reference[61], and the extra reference channels are ignored.
    int worst = 0;
    for (size_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            worst = std::max(worst, std::abs(ours[i * channels + c] - reference[i * referenceChannels + c]));
    return worst;
}

std::vector<int16_t> toS16(const std::vector<float> &samples)
{
    std::vector<int16_t> out(samples.size());
    // The lambda picks the single-sample overload. The bare name toS16 would be ambiguous as a
    // template argument, because this function shares it.
    std::transform(samples.begin(), samples.end(), out.begin(), [](float x) { return toS16(x); });
    return out;
}

// AAC-LC frames made by ffmpeg at half rate, without their ADTS headers.
std::vector<std::vector<uint8_t>> rawAacFrames(const std::string &name, int channels)
{
    const std::string adts = tempPath(name + ".aac");
    const std::string source = "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*3000*t):s=24000:d=2'";
    // An empty list reports the failure, and makeHeAac turns it into an empty path.
    if (!fixtures::ffmpeg(source + " -ac " + std::to_string(channels) + " -c:a aac '" + adts + "'"))
        return {};
    std::vector<std::vector<uint8_t>> frames = fixtures::demux(adts).packets;
    // The demuxer leaves the ADTS header on each packet. The lowest bit of the second byte says
    // that no checksum follows: when set the header is 7 bytes, otherwise 9. MP4 packets must hold
    // the bare frame, as the configuration takes the header's place.
    for (auto &frame : frames)
        frame.erase(frame.begin(), frame.begin() + ((frame[1] & 1) ? 7 : 9));
    return frames;
}

// An AudioSpecificConfig with explicit SBR signalling: 24 kHz core, 48 kHz out.
std::vector<uint8_t> heAacConfig(uint32_t objectType, uint32_t channelConfig)
{
    uint64_t bits = 0;
    int count = 0;
    // Fields are appended with the highest bit first. A value wider than its field would spill
    // into the fields already written, so callers must keep within the width.
    auto put = [&](uint32_t value, int width) {
        bits = bits << width | value;
        count += width;
    };
    put(objectType, 5);    // 5 SBR, 29 SBR with parametric stereo
    put(6, 4);             // core rate 24000
    put(channelConfig, 4);
    put(3, 4);             // output rate 48000
    put(2, 5);             // core AAC-LC
    put(0, 3);             // 1024-sample frames, no core coder, no extension
    // The fields make 25 bits, so 7 zero bits fill the fourth byte. The outer remainder adds
    // nothing when the count is already a multiple of 8.
    put(0, (8 - count % 8) % 8);
    std::vector<uint8_t> config(size_t(count / 8));
    // The first field sits in the highest bits, so bytes are taken from the top down. Object type
    // 5 with two channels gives 2B 11 88 00.
    for (size_t i = 0; i < config.size(); ++i)
        config[i] = uint8_t(bits >> (8 * (config.size() - 1 - i)));
    return config;
}

// Debian's ffmpeg has no HE-AAC encoder, so the SBR and parametric-stereo
// streams carry an AAC-LC core under explicit HE-AAC signalling in the MP4
// decoder configuration: the decoder runs its SBR (and PS) synthesis at the
// doubled rate, with an empty high band.
std::string makeHeAac(const std::string &name, uint32_t objectType, int coreChannels)
{
    const std::string path = tempPath(name + ".m4a");
    const auto frames = rawAacFrames(name + "-core", coreChannels);
    // The container describes the output, not the core: 48000 Hz, 2048 samples per packet from
    // 1024 core samples, and two channels for object type 29, whose mono core is spread to stereo.
    // The configuration itself still carries the core's channel count.
    if (frames.empty()
        || !fixtures::mux(path, AV_CODEC_ID_AAC, 48000, objectType == 29 ? 2 : coreChannels,
                          heAacConfig(objectType, uint32_t(coreChannels)), frames, 2048))
        return {};
    return path;
}

struct DecodeCase {
    const char *name;
    std::string file;          // made by ffmpeg from the command, or by makeHeAac
    std::string command;       // ffmpeg arguments before the output file; empty: file is ready
    // Zero goes with the whole-file AAC case, where no packet boundaries are supplied.
    uint32_t fourcc;
    uint32_t channels;         // the record's channels: what the wrapper delivers
    // Also the channel count put into the record before Init, which may lower it to the count
    // above.
    uint32_t referenceChannels;
    bool floatReference;       // the ffmpeg decoder's own float output, else s16
    // Goes to the ffmpeg program ahead of the input file and is part of the key under which a
    // reference decode is kept.
    std::string referenceOptions;
    bool wholeFile = false;    // one buffer of the whole file instead of packets
    bool withoutFFmpeg = false;
    uint32_t packetFrames = 0; // when known: frames each packet decodes to
};

std::vector<DecodeCase> decodeCases()
{
    // Building this list already runs ffmpeg, because makeHeAac is called for its file names.
    // Cases that should share a file need exactly the same command string. The AC-3 case with 2
    // against 6 channels expects the wrapper's stereo to equal the first two reference channels,
    // not a mix of all six.
    const std::string stereo = kStereoTones;
    return {
        {"AAC in ADTS", "aac.aac", stereo + " -c:a aac -b:a 128k", kvFourccAac, 2, 2, true, ""},
        {"AAC cut from one buffer", "aac-kit.aac", stereo + " -c:a aac -b:a 128k", 0, 2, 2, true, "", true},
        {"HE-AAC", makeHeAac("he-aac", 5, 2), "", kvFourccAac, 2, 2, true, "", false, false, 2048},
        {"HE-AAC v2", makeHeAac("he-aac-v2", 29, 1), "", kvFourccAac, 2, 2, true, "", false, false, 2048},
        {"AC-3 5.1", "ac3.ac3", std::string(kSurroundTones) + " -c:a ac3", kvFourccAc3, 6, 6, true, ""},
        {"AC-3 without FFmpeg's choice", "ac3-kit.ac3", std::string(kSurroundTones) + " -c:a ac3", kvFourccAc3, 2,
         6, true, "", true, true},
        {"AC-3 small frames from one buffer", "ac3-small.ac3", stereo + " -c:a ac3 -b:a 64k", kvFourccAc3, 2, 2,
         true, "", true, true},
        {"E-AC-3", "eac3.eac3", stereo + " -c:a eac3", kvFourccEac3, 2, 2, true, ""},
        {"E-AC-3 from one buffer", "eac3-kit.eac3", stereo + " -c:a eac3", kvFourccEac3, 2, 2, true, "", true, true},
        {"MPEG-1 layer II", "mp2.mp2", stereo + " -c:a mp2", kvFourccMp2, 2, 2, true, ""},
        {"MPEG-1 layer III", "mp3.mp3", stereo + " -c:a libmp3lame -write_xing 0 -id3v2_version 0", kvFourccMp3, 2,
         2, true, ""},
        {"ALAC", "alac.m4a", stereo + " -c:a alac -sample_fmt s16p", kvFourccAlac, 2, 2, false, ""},
        {"Opus", "opus.ogg", stereo + " -c:a libopus -b:a 96k", kvFourccOpus, 2, 2, false, "-c:a libopus"},
    };
}

// Opus streams start with pre-skip samples that players drop.
uint32_t opusPreSkip(const std::vector<uint8_t> &head) { return head.size() >= 12 ? head[10] | head[11] << 8 : 0; }

} // namespace

// For each case the file is made or reused, demuxed, decoded once by the ffmpeg program and once
// by the wrapper. Lengths are compared first, then the samples frame by frame.
TEST(AudioDecode, MatchesFfmpegOnEveryFormat)
{
    // Cases that differ only in how the wrapper is fed share the file
    // ffmpeg made from their command and its decode of that file.
    std::map<std::string, std::string> madeBy;
    std::map<std::string, std::vector<int16_t>> decodedAs;
    for (const DecodeCase &c : decodeCases()) {
        SCOPED_TRACE(c.name);
        std::string path = c.command.empty() ? c.file : tempPath(c.file);
        // An empty path here means that makeHeAac could not build its file.
        ASSERT_FALSE(path.empty()) << "fixture";
        if (!c.command.empty()) {
            const auto made = madeBy.find(c.command);
            if (made != madeBy.end()) {
                path = made->second;
            } else {
                ASSERT_TRUE(fixtures::ffmpeg(c.command + " '" + path + "'"));
                madeBy[c.command] = path;
            }
        }
        const fixtures::Stream stream = fixtures::demux(path);
        ASSERT_FALSE(stream.packets.empty());
        // The key holds everything that shapes the reference: file, sample format and input
        // options. Two cases that differ in one of them do not get each other's samples.
        const std::string decoding = path + (c.floatReference ? " as float " : " as s16 ") + c.referenceOptions;
        if (!decodedAs.count(decoding)) {
            decodedAs[decoding] = c.floatReference ? toS16(fixtures::decodeFloat(path, c.referenceOptions))
                                                   : fixtures::decodeS16(path, c.referenceOptions);
        }
        const std::vector<int16_t> &reference = decodedAs[decoding];
        ASSERT_FALSE(reference.empty());

        // The flag must be cleared before Init, which chooses the decoder, and stays cleared until
        // this case ends. The reference comes from a separate program and is not affected.
        std::unique_ptr<WithoutFFmpeg> noFFmpeg(c.withoutFFmpeg ? new WithoutFFmpeg : nullptr);
        // The record starts with the source's channel count. Init may rewrite it, as for 5.1 AC-3
        // without FFmpeg, where 6 becomes 2, and the check after Init expects the delivered count.
        HKXAUDIO record = audioRecord(c.fourcc, uint16_t(c.referenceChannels), uint32_t(stream.sampleRate),
                                      stream.extradata);
        KV_Audio_Decode decoder;
        ASSERT_EQ(decoder.Init(&record), 0);
        ASSERT_TRUE(decoder.haveCodec() || c.fourcc == kvFourccOpus);
        EXPECT_EQ(record.channels, c.channels);

        // With the whole file as one buffer the wrapper has to find the frame boundaries itself.
        const std::vector<std::vector<uint8_t>> input =
            c.wholeFile ? std::vector<std::vector<uint8_t>>{readFileBytes(path)} : stream.packets;
        std::vector<int16_t> ours = decodeBuffered(decoder, input, c.channels);

        if (c.packetFrames) {
            // Each core frame of 1024 samples must come out as 2048. A decoder that ignored the
            // SBR signalling would deliver half of that.
            EXPECT_EQ(ours.size(), stream.packets.size() * c.packetFrames * c.channels) << "SBR doubles the rate";
        }
        // The pre-skip is a little-endian count of frames at bytes 10 and 11 of the Opus header,
        // so bytes 38 01 in hex mean 312. Times two channels, that is 624 samples to drop.
        const size_t skip = c.fourcc == kvFourccOpus ? opusPreSkip(stream.extradata) * c.channels : 0;
        // Without this check a short decode would make the erase below run past the end.
        ASSERT_GE(ours.size(), skip);
        ours.erase(ours.begin(), ours.begin() + long(skip));
        const size_t frames = reference.size() / c.referenceChannels;
        if (c.fourcc == kvFourccOpus) {
            EXPECT_GE(ours.size() / c.channels, frames) << "the player trims the end to the stream's length";
        } else {
            EXPECT_EQ(ours.size() / c.channels, frames);
        }
        // Opus output may be longer than the reference, so the shorter length keeps the comparison
        // inside both buffers.
        const size_t compared = std::min(frames, ours.size() / c.channels);
        // Guards against an empty pass: with no frames to compare, the largest difference would be
        // 0 and the next check would succeed.
        EXPECT_GT(compared, size_t(stream.sampleRate)) << "at least a second decoded";
        // One step of the 16-bit scale is tolerated. A swapped channel or a shifted start would
        // differ by thousands, as the tones peak between about 6500 and 16400.
        EXPECT_LE(maxDifference(ours, c.channels, reference, c.referenceChannels, compared), 1);
    }
}

TEST(AudioDecode, DecodeFrameAudioAppendsBehindWhatTheBufferHolds)
{
    const std::string path = tempPath("append.ac3");
    ASSERT_TRUE(fixtures::ffmpeg(std::string(kStereoTones) + " -c:a ac3 '" + path + "'"));
    const fixtures::Stream stream = fixtures::demux(path);
    const std::vector<int16_t> reference = toS16(fixtures::decodeFloat(path));
    HKXAUDIO record = audioRecord(kvFourccAc3, 2, 48000);
    KV_Audio_Decode decoder;
    ASSERT_EQ(decoder.Init(&record), 0);

    // An AC-3 packet decodes to 1536 frames, which is 6144 bytes in stereo, so this holds two
    // packets and a margin.
    std::vector<uint8_t> out(1536 * 4 * 2 + 100);
    uint32_t outLen = 0;
    // Room for one and a half frames: the second frame's tail stays pending
    // and comes out first on the next call.
    const uint32_t capacity = 1536 * 4 * 3 / 2;
    // The length is both input and output: it says how much the buffer already holds, and new
    // samples go behind that. The capacity counts the whole buffer, not the space left.
    ASSERT_EQ(decoder.DecodeFrameAudio(out.data(), &outLen, const_cast<uint8_t *>(stream.packets[0].data()),
                                       uint32_t(stream.packets[0].size()), 0, 0, capacity),
              0);
    EXPECT_EQ(outLen, 1536u * 4);
    EXPECT_EQ(decoder.decodedChannels(), 2u);
    ASSERT_EQ(decoder.DecodeFrameAudio(out.data(), &outLen, const_cast<uint8_t *>(stream.packets[1].data()),
                                       uint32_t(stream.packets[1].size()), 0, 0, capacity),
              0);
    // After 6144 bytes only 3072 of the 9216 are free, so half of the second packet is written and
    // the other half waits in the decoder.
    EXPECT_EQ(outLen, capacity);
    uint32_t more = 0;
    // A null packet of length 0 feeds nothing and only hands out pending samples. The output
    // pointer is moved on by hand and the length starts at 0, so the rest lands right behind the
    // first 9216 bytes.
    EXPECT_EQ(decoder.DecodeFrameAudio(out.data() + capacity, &more, nullptr, 0, 0, 0, 1536 * 4), 0);
    EXPECT_EQ(more, 1536u * 4 / 2);
    const int16_t *s = reinterpret_cast<const int16_t *>(out.data());
    // Comparing both packets in one run also covers the seam at sample 4608, where the held-back
    // half joins. A lost or repeated sample there would shift everything after it.
    for (size_t i = 0; i < 2 * 1536 * 2; ++i)
        ASSERT_LE(std::abs(s[i] - reference[i]), 1) << "sample " << i;

    uint32_t full = 10;
    // The buffer claims to hold 10 bytes with a capacity of 9, which must be reported and not wrap
    // round to a huge free space.
    EXPECT_EQ(decoder.DecodeFrameAudio(out.data(), &full, nullptr, 0, 0, 0, 9), kvAudioErrOutputFull);
    EXPECT_EQ(decoder.DecodeFrameAudio(out.data(), nullptr, nullptr, 0, 0, 0, 9), kvAudioErrArgument);
    // A null packet is accepted only together with length 0.
    EXPECT_EQ(decoder.DecodeFrameAudio(out.data(), &outLen, nullptr, 5, 0, 0, 9), kvAudioErrArgument);
}

TEST(AudioDecode, MalformedPacketFailsAndDecodingGoesOn)
{
    const std::string path = tempPath("damaged.aac");
    // Without noise substitution: its noise follows the decoder's random
    // state, which the damaged frames move on.
    ASSERT_TRUE(fixtures::ffmpeg(std::string(kStereoTones) + " -c:a aac -aac_pns 0 '" + path + "'"));
    fixtures::Stream stream = fixtures::demux(path);
    // The reference is decoded from the file on disk, which stays intact. Only the packets in
    // memory are damaged below.
    const std::vector<int16_t> reference = toS16(fixtures::decodeFloat(path));
    // Keeps the indices 20 and 40 used below in range.
    ASSERT_GT(stream.packets.size(), 60u);
    // A frame whose payload is noise, and one cut in half.
    std::vector<uint8_t> &noisy = stream.packets[20];
    // The fixed seed repeats the same noise on each run with the same C library.
    srand(7);
    // Starting at byte 7 leaves the ADTS header readable, so the failure has to come from the
    // payload and not from a lost sync word.
    for (size_t i = 7; i < noisy.size(); ++i)
        noisy[i] = uint8_t(rand());
    // The header still states the full length, which is now twice what the packet holds.
    stream.packets[40].resize(stream.packets[40].size() / 2);

    HKXAUDIO record = audioRecord(kvFourccAac, 2, 48000);
    KV_Audio_Decode decoder;
    ASSERT_EQ(decoder.Init(&record), 0);
    std::vector<int> results;
    const std::vector<int16_t> ours = decodeBuffered(decoder, stream.packets, 2, &results);
    // Each damaged packet has to report -1 for itself, while the ones after the second must
    // succeed again without a new Init.
    EXPECT_EQ(results[20], -1);
    EXPECT_EQ(results[40], -1);
    for (size_t i = 41; i < results.size(); ++i)
        EXPECT_EQ(results[i], 0) << "packet " << i;
    // The frames after the damage decode as ffmpeg decodes them.
    const size_t tail = 50 * 1024 * 2;
    ASSERT_GE(ours.size(), tail);
    // Both sides are aligned at the end because failed packets may deliver fewer samples, which
    // would shift a count from the start. The stream has about 94 packets (96000 / 1024), so the
    // last 50 begin a few packets after number 40, leaving room for the overlap between
    // neighbouring AAC frames to settle.
    const std::vector<int16_t> oursTail(ours.end() - long(tail), ours.end());
    const std::vector<int16_t> referenceTail(reference.end() - long(tail), reference.end());
    EXPECT_LE(maxDifference(oursTail, 2, referenceTail, 2, tail / 2), 1);
}

TEST(AudioDecode, BadInputNeverBreaksADecoder)
{
    const std::string aac = tempPath("bad.aac"), ac3 = tempPath("bad.ac3"),
                      mp3 = tempPath("bad.mp3"), opus = tempPath("bad.ogg");
    ASSERT_TRUE(fixtures::ffmpeg(std::string(kStereoTones) + " -t 0.2 -c:a aac '" + aac + "'"));
    ASSERT_TRUE(fixtures::ffmpeg(std::string(kStereoTones) + " -t 0.2 -c:a ac3 '" + ac3 + "'"));
    ASSERT_TRUE(fixtures::ffmpeg(std::string(kStereoTones) + " -t 0.2 -c:a libmp3lame '" + mp3 + "'"));
    ASSERT_TRUE(fixtures::ffmpeg(std::string(kStereoTones) + " -t 0.2 -c:a libopus '" + opus + "'"));
    struct Kind {
        const char *name;
        std::string file;
        uint32_t fourcc;
        bool withoutFFmpeg;
    } kinds[] = {{"aac", aac, kvFourccAac, false},   {"aac kit", aac, 0, false},
                 {"ac-3", ac3, kvFourccAc3, false},  {"ac-3 kit", ac3, kvFourccAc3, true},
                 {"mp3", mp3, kvFourccMp3, false},   {"opus", opus, kvFourccOpus, false}};
    // A formula instead of a random source gives the same bytes on each run and platform.
    std::vector<uint8_t> noise(3000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 >> 3);
    // The ADTS entries state more than they hold: the 7-byte one claims 16 bytes, and the one
    // starting FF F0 claims 2047 with 9 present.
    const std::vector<std::vector<uint8_t>> bad = {
        {0x00},
        {0xFF, 0xF1},                               // ADTS sync alone
        {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC}, // ADTS header alone
        {0xFF, 0xF0, 0x50, 0x80, 0xFF, 0xFF, 0xFC, 0x00, 0x00},
        {0x0B, 0x77, 0x00, 0x00, 0x3F, 0x40},       // AC-3 sync with an impossible size
        {0x0B, 0x77, 0x00, 0x00, 0x0C, 0x40},       // AC-3 frame cut short
        noise,
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        const fixtures::Stream stream = fixtures::demux(k.file);
        ASSERT_GT(stream.packets.size(), 2u);
        std::unique_ptr<WithoutFFmpeg> noFFmpeg(k.withoutFFmpeg ? new WithoutFFmpeg : nullptr);
        // The stream's real extradata is passed in, so each decoder starts in a valid state and
        // only the packets are bad.
        HKXAUDIO record = audioRecord(k.fourcc, 2, 48000, stream.extradata);
        KV_Audio_Decode decoder;
        ASSERT_EQ(decoder.Init(&record), 0);
        std::vector<uint8_t> out(1 << 16);
        for (const auto &packet : bad) {
            uint32_t outLen = 0, produced = 0;
            // The return value is left open, as some of these packets may be skipped rather than
            // rejected. What is required is that the output length stays within the buffer.
            decoder.DecodeFrameAudio(out.data(), &outLen, const_cast<uint8_t *>(packet.data()),
                                     uint32_t(packet.size()), 0, 0, uint32_t(out.size()));
            EXPECT_LE(outLen, out.size());
            decoder.DecodeFrameAudioBuffered(const_cast<uint8_t *>(packet.data()), uint32_t(packet.size()),
                                             &produced, 0, 0, 0xFFFFFFFF, false);
            // The pointer is valid but the length is zero, which counts as success. The variable
            // still holds the previous call's count, so the call itself must set it to 0.
            EXPECT_EQ(decoder.DecodeFrameAudioBuffered(const_cast<uint8_t *>(packet.data()), 0, &produced, 0, 0,
                                                       0xFFFFFFFF, false),
                      0)
                << "zero-length buffer";
            EXPECT_EQ(produced, 0u);
            outLen = 0;
            // Takes out whatever the bad packet left pending, so that it is not counted as output
            // of the next one.
            EXPECT_EQ(decoder.DecodeFrameAudio(out.data(), &outLen, nullptr, 0, 0, 0, uint32_t(out.size())), 0);
        }
        // Good packets still decode after all that.
        uint32_t produced = 0, total = 0;
        // The same decoder is used without Reset or a new Init, so state spoiled by any of the bad
        // packets would show as a total of zero.
        for (const auto &packet : stream.packets) {
            decoder.DecodeFrameAudioBuffered(const_cast<uint8_t *>(packet.data()), uint32_t(packet.size()), &produced,
                                             0, 0, 0xFFFFFFFF, false);
            total += produced;
        }
        EXPECT_GT(total, 0u);
    }
}

TEST(AudioDecode, InitChoosesAndRefuses)
{
    KV_Audio_Decode nothing;
    EXPECT_EQ(nothing.Init(nullptr), kvAudioErrArgument);
    HKXAUDIO silent = audioRecord(kvFourccAac, 0, 48000);
    // The same object is used after a failed Init, so a refusal must leave it fit for another
    // call.
    EXPECT_EQ(nothing.Init(&silent), kvAudioErrArgument) << "no channels";

    struct InitCase {
        const char *name;
        uint32_t fourcc;
        uint16_t channels;
        size_t privateBytes;
        bool withoutFFmpeg;
        int result;
        // Init can return 0 without a codec, as for ALAC without FFmpeg, so success alone does not
        // say that decoding is possible.
        bool codec;
        // A refused record must keep its channel count: 9 stays 9.
        uint16_t channelsAfter;
    } cases[] = {
        {"private data at the limit", kvFourccAac, 2, 992, false, 0, true, 2},
        {"private data past the limit", kvFourccAac, 2, 993, false, kvAudioErrArgument, false, 2},
        {"AC-3 with FFmpeg keeps its channels", kvFourccAc3, 6, 0, false, 0, true, 6},
        {"AC-3 without FFmpeg becomes stereo", kvFourccAc3, 6, 0, true, 0, true, 2},
        {"MPEG audio without FFmpeg decodes nothing", kvFourccMp3, 2, 0, true, 0, true, 2},
        {"ALAC without FFmpeg has no decoder", kvFourccAlac, 2, 0, true, 0, false, 2},
        {"aes3 has no decoder", kvFourccAes3, 2, 0, false, 0, false, 2},
        {"unknown fourcc gets the AAC decoder", 0x12345678, 2, 0, false, 0, true, 2},
        {"more channels than a frame holds", kvFourccAac, 9, 0, false, kvAudioErrArgument, false, 9},
        {"Opus beyond stereo", kvFourccOpus, 6, 0, false, kvAudioErrArgument, false, 6},
        {"Opus at a rate it does not take", kvFourccOpus, 2, 0, false, -1, false, 2},
    };
    for (const InitCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WithoutFFmpeg> noFFmpeg(c.withoutFFmpeg ? new WithoutFFmpeg : nullptr);
        // The rate depends on the case's name: only the one containing the word rate gets 44100.
        // Renaming a case can therefore change what it tests.
        const uint32_t rate = std::string(c.name).find("rate") != std::string::npos ? 44100 : 48000;
        HKXAUDIO record = audioRecord(c.fourcc, c.channels, rate, std::vector<uint8_t>(c.privateBytes, 0x12));
        KV_Audio_Decode decoder;
        EXPECT_EQ(decoder.Init(&record), c.result);
        EXPECT_EQ(decoder.haveCodec(), c.codec);
        EXPECT_EQ(record.channels, c.channelsAfter);
    }

    // Stays in force to the end of the test and so covers both decoders below.
    WithoutFFmpeg noFFmpeg;
    HKXAUDIO mp3 = audioRecord(kvFourccMp3, 2, 48000);
    KV_Audio_Decode decoder;
    ASSERT_EQ(decoder.Init(&mp3), 0);
    uint8_t packet[100] = {0xFF, 0xFB}, out[64];
    // A nonzero start shows that the call itself sets the length to 0 when it succeeds without
    // producing samples.
    uint32_t outLen = 8;
    EXPECT_EQ(decoder.DecodeFrameAudio(out, &outLen, packet, sizeof packet, 0, 0, sizeof out), 0);
    EXPECT_EQ(outLen, 0u);
    HKXAUDIO aes3 = audioRecord(kvFourccAes3, 2, 48000);
    KV_Audio_Decode none;
    ASSERT_EQ(none.Init(&aes3), 0);
    // Init accepted this format without a codec, so the refusal comes only now, with the first
    // packet.
    EXPECT_EQ(none.DecodeFrameAudio(out, &outLen, packet, sizeof packet, 0, 0, sizeof out), -1);
}

TEST(AudioDecode, SampleBufferByPosition)
{
    HKXAUDIO record = audioRecord(kvFourccAac, 2, 48000);
    KV_Audio_Decode decoder;
    ASSERT_EQ(decoder.Init(&record), 0);
    std::vector<uint8_t> out(4096);
    uint32_t outLen = 0;
    // Init alone creates no sample buffer. Pulling from it is an argument error, while removing
    // from it reports that nothing is buffered.
    EXPECT_EQ(decoder.PullAudio(0, 10, out.data(), outLen), kvAudioErrArgument) << "no buffer yet";
    EXPECT_EQ(decoder.RemoveSamples(5), kvAudioErrNothingBuffered);

    // Frames 0-99 of silence, then pull 40 from position 10.
    ASSERT_EQ(decoder.AddBlankSamples(100), 0);
    // The filler makes written silence distinguishable from bytes that were not touched.
    std::fill(out.begin(), out.end(), 0xEE);
    // Asking for position 10 drops frames 0 to 9. Then 40 frames of 4 bytes give the 160 bytes
    // expected.
    ASSERT_EQ(decoder.PullAudio(10, 40, out.data(), outLen), 0);
    EXPECT_EQ(outLen, 160u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[160], 0xEE);
    // 50 frames remain, from position 50; the next pull appends behind outLen.
    ASSERT_EQ(decoder.PullAudio(50, 100, out.data(), outLen), 0);
    // Only 50 of the 100 frames asked for exist. A short pull still succeeds, and the length is
    // what tells the caller how much arrived.
    EXPECT_EQ(outLen, 160u + 200u);
    // Nothing is left; a position outside the buffer empties it and moves it.
    ASSERT_EQ(decoder.AddBlankSamples(10), 0);
    // After the last pull the buffer stood at position 100, so the ten new frames are 100 to 109
    // and position 5 lies before them. The call succeeds, writes nothing and makes 5 the new
    // position.
    EXPECT_EQ(decoder.PullAudio(5, 10, out.data(), outLen), 0);
    EXPECT_EQ(outLen, 360u);
    EXPECT_EQ(decoder.RemoveSamples(1), kvAudioErrNothingBuffered);
    ASSERT_EQ(decoder.AddBlankSamples(10), 0);
    // The ten frames added after the move are 5 to 14. Removing four leaves 9 to 14, which is why
    // the pulls below ask for six frames from position 9.
    EXPECT_EQ(decoder.RemoveSamples(4), 0);
    // Eight bytes below the limit leave no room for the 24 bytes of six frames.
    uint32_t nearTheLimit = 0xFFFFFFFFu - 8;
    EXPECT_EQ(decoder.PullAudio(9, 6, out.data(), nearTheLimit), kvAudioErrAlloc) << "would pass 0xFFFFFFFF bytes";
    outLen = 0;
    // The refused pull must not have consumed anything, since the same six frames are expected
    // now.
    EXPECT_EQ(decoder.PullAudio(9, 6, out.data(), outLen), 0);
    EXPECT_EQ(outLen, 24u);

    // 0x40000000 frames of 4 bytes are exactly 2 to the power of 32, one byte more than a 32-bit
    // size can state. A wrapped product would be 0 and look like a tiny request.
    EXPECT_EQ(decoder.CheckBuffer(0x40000000ul), kvAudioErrAlloc) << "four-byte frames past 0xFFFFFFFF bytes";
    EXPECT_EQ(decoder.AddBlankSamples(0xFFFFFFFFu), kvAudioErrAlloc);
    EXPECT_EQ(decoder.Reset(), 0);
    // Reset has to drop the buffered samples as well as the decoder's state.
    EXPECT_EQ(decoder.RemoveSamples(1), kvAudioErrNothingBuffered);
}

TEST(AudioDecode, SoftLinkReportsTheConfiguredSwitch)
{
    EXPECT_EQ(kvSoftLinkFFMpeg(), 0) << "AllowFFMPEG defaults to 1";
    EXPECT_EQ(kvSoftReleaseFFMpeg(), 0);
}
