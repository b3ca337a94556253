// Sidecar audio: a minute of stereo written in uneven frames reads back with
// every sample, and agrees with ffmpeg's decode of the same files.
#include "webpaudio.h"
#include "webpfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// One stereo pair at 48000 Hz for 60 seconds makes 2,880,000 samples per channel, the count that
// the loops and length checks below rest on.
constexpr uint32_t kRate = 48000;
constexpr uint32_t kSeconds = 60;
constexpr uint32_t kTotal = kRate * kSeconds;
// The AAC encoder's priming samples at the start of every track.
constexpr uint32_t kEncoderDelay = 1024;

// Computes a sample from its index alone, so the writer loop and the later comparison can each
// regenerate the source without keeping it in memory. The channels differ, so swapped tracks would
// show up as a large error.
short sourceSample(uint32_t i, uint32_t channel)
{
    const double t = double(i) / kRate;
    // Channel 1 is no steady tone. The varying frequency is multiplied by t again in the phase, so
    // its momentary pitch swings wider as time passes, reaching about 12.3 kHz near second 56,
    // still below the 24 kHz limit. A steady tone could hide a shift by whole periods; this one
    // cannot.
    const double frequency = channel == 0 ? 440.0 : 1000.0 + 200.0 * std::sin(t);
    // The amplitude of 12000 leaves ample room below 32767, so lossy coding can overshoot a little
    // without leaving the 16-bit range.
    return short(std::lround(12000.0 * std::sin(2 * M_PI * frequency * t)));
}

// ffmpeg's decode of one track as float, turned into 16 bits by the codec
// wrapper's own rule (times 32767, truncated).
std::vector<short> ffmpegDecode(const std::string &path)
{
    const std::string raw = path + ".f32";
    // A failed ffmpeg run yields an empty vector, which the length assertions in the tests then
    // report.
    if (!runCommand("ffmpeg -v error -y -i '" + path + "' -f f32le -ac 1 '" + raw + "'"))
        return {};
    const std::vector<uint8_t> bytes = readFileBytes(raw);
    std::vector<short> samples(bytes.size() / 4);
    for (size_t i = 0; i < samples.size(); ++i) {
        float value;
        // The bytes are copied into a float because the byte buffer must not be read through a
        // float pointer. It relies on a little-endian host, as ffmpeg was asked for f32le.
        std::memcpy(&value, &bytes[i * 4], 4);
        // The cast to int32_t drops the fraction toward zero: 0.5 gives 16383.5 and becomes 16383.
        // Rounding here would put many samples one step away from what the reader returns, and
        // those are compared for equality.
        samples[i] = short(int32_t(value * 32767.0f));
    }
    return samples;
}

class SidecarAudio : public ::testing::Test
{
protected:
    // Runs once for the suite, since encoding and decoding a minute of audio is slow. The tests
    // share the folder and the decoded tracks and must leave both unchanged.
    static void SetUpTestSuite()
    {
        folder = freshFolder("sidecar");
        CWebPAudioWriter writer;
        ASSERT_EQ(writer.Open((folder + "clip.dat").c_str(), 2, kRate), 0u);
        std::vector<short> pair;
        uint32_t written = 0;
        for (uint32_t frame = 0; written < kTotal; ++frame) {
            // Lengths run from 1600 to 1900 and do not follow the 1024-sample AAC frame: 1600,
            // 1737, 1874, 1710 and so on. The minimum cuts the last block so that the total is
            // exactly kTotal.
            const uint32_t count = std::min(1600 + (frame * 137) % 301, kTotal - written);
            pair.resize(size_t(count) * 2);
            for (uint32_t i = 0; i < count; ++i) {
                pair[2 * i] = sourceSample(written + i, 0);
                pair[2 * i + 1] = sourceSample(written + i, 1);
            }
            ASSERT_EQ(writer.WritePair(0, pair.data(), count), 0u);
            written += count;
        }
        // Closing comes before the decode because ffmpeg reads the finished files from disk.
        ASSERT_EQ(writer.Close(), 0u);
        for (int track = 1; track <= 2; ++track)
            decoded[track - 1] = ffmpegDecode(folder + "clip_audio-" + std::to_string(track) + ".aac");
    }

    static std::string folder;
    static std::vector<short> decoded[2];
};

std::string SidecarAudio::folder;
std::vector<short> SidecarAudio::decoded[2];

TEST_F(SidecarAudio, EverySampleWrittenIsInTheFilesAsFfmpegDecodesThem)
{
    for (uint32_t channel = 0; channel < 2; ++channel) {
        const std::vector<short> &track = decoded[channel];
        // The lower bound demands each source sample plus the priming, and also keeps the index i
        // + kEncoderDelay below in range. The upper bound allows less than two AAC frames of
        // padding: 2,881,024 samples need 2814 frames of 1024, which is 2,881,536, or 512 extra.
        ASSERT_GE(track.size(), size_t(kTotal + kEncoderDelay)) << "channel " << channel;
        ASSERT_LT(track.size(), size_t(kTotal + kEncoderDelay + 2048)) << "channel " << channel;
        // Second by second, including the last, the decode follows the
        // source one delay later: nothing was dropped or repeated.
        for (uint32_t second = 0; second < kSeconds; ++second) {
            // Both sums restart each second, so a short dropout cannot be averaged away over the
            // whole minute.
            double error = 0, signal = 0;
            for (uint32_t i = second * kRate; i < (second + 1) * kRate; ++i) {
                const double s = sourceSample(i, channel);
                error += std::pow(track[i + kEncoderDelay] - s, 2);
                signal += s * s;
            }
            // The coding error may hold at most one percent of the signal's energy, about 20 dB
            // below it. A slip of a few samples would exceed that.
            EXPECT_LT(error, signal * 0.01) << "channel " << channel << " second " << second;
        }
    }
}

TEST_F(SidecarAudio, ReaderGivesFfmpegsSamplesReadingOnOrSeeking)
{
    CWebPAudioSet set;
    ASSERT_EQ(set.OpenRead((folder + "clip.dat").c_str()), 0u);
    ASSERT_EQ(set.trackCount(), 2u);
    EXPECT_EQ(set.sampleRate(), kRate);
    EXPECT_EQ(set.lengthSamples(), std::min(decoded[0].size(), decoded[1].size()));

    // Compares one read with ffmpeg's tracks. A span that passes the end must still report its
    // full size, 4 bytes per stereo sample, with zeros after each track's own last sample.
    auto expectSpan = [&](uint64_t position, uint32_t count) {
        std::vector<short> pair(size_t(count) * 2);
        uint32_t bytes = 0;
        ASSERT_EQ(set.ReadPair(0, position, count, pair.data(), &bytes), 0u);
        ASSERT_EQ(bytes, count * 4);
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t channel = 0; channel < 2; ++channel) {
                const uint64_t at = position + i;
                const short expected = at < decoded[channel].size() ? decoded[channel][at] : 0;
                ASSERT_EQ(pair[2 * i + channel], expected)
                    << "channel " << channel << " sample " << at << " (read at " << position << ")";
            }
    };
    uint64_t position = 0;
    // Running 3000 samples past the end gives one read that reaches or crosses it and, as no read
    // exceeds 1900 samples, at least one that starts beyond it.
    for (uint32_t frame = 0; position < set.lengthSamples() + 3000; ++frame) {
        const uint32_t count = 1600 + (frame * 211) % 301;
        expectSpan(position, count);
        position += count;
    }
    // A fixed seed keeps the seek positions repeatable; some may fall past the end.
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i)
        expectSpan(random() % (kTotal + 4000), 1600 + random() % 300);
}

// Tracks written before they carried the clip's name are still found.
TEST_F(SidecarAudio, TracksWithThePlainNameAreRead)
{
    const std::string older = freshFolder("older");
    for (int track = 1; track <= 2; ++track)
        ASSERT_TRUE(writeFileBytes(older + "audio-" + std::to_string(track) + ".aac",
                                   readFileBytes(folder + "clip_audio-" + std::to_string(track) + ".aac")));
    CWebPAudioSet set;
    // No clip.dat is written to this folder: the path serves to find the tracks beside it.
    ASSERT_EQ(set.OpenRead((older + "clip.dat").c_str()), 0u);
    EXPECT_EQ(set.trackCount(), 2u);
    EXPECT_EQ(set.lengthSamples(), std::min(decoded[0].size(), decoded[1].size()));
}

TEST(WebPAudioWriter, NamesOneMonoTrackPerChannelAndWritesOnlyItsPairs)
{
    const std::string folder = freshFolder("tracks");
    CWebPAudioWriter writer;
    // Three channels make three mono files, and a sample rate of 0 is accepted. TrackPath counts
    // from 0 while the file names count from 1.
    ASSERT_EQ(writer.Open((folder + "clip.webp").c_str(), 3, 0), 0u);
    EXPECT_EQ(writer.trackCount(), 3u);
    EXPECT_EQ(std::string(writer.TrackPath(2)), folder + "clip_audio-3.aac");
    std::vector<short> pair(2 * 4800, 1000);
    // Pair 1 covers channels 2 and 3. With three tracks just its left half has a file,
    // clip_audio-3.aac, and the right half is dropped without an error.
    EXPECT_EQ(writer.WritePair(1, pair.data(), 4800), 0u);
    EXPECT_EQ(writer.WritePair(0, nullptr, 4800), 0xE8025015u);
    ASSERT_EQ(writer.Close(), 0u);
    EXPECT_EQ(readFileBytes(folder + "clip_audio-1.aac").size(), 0u);
    EXPECT_GT(readFileBytes(folder + "clip_audio-3.aac").size(), 0u);

    CWebPAudioWriter many;
    // A request for 70 channels succeeds but is capped at 64 tracks, while 0 channels succeeds
    // with none.
    ASSERT_EQ(many.Open((folder + "clip.webp").c_str(), 70, 48000), 0u);
    EXPECT_EQ(many.trackCount(), 64u);
    many.Close();
    ASSERT_EQ(many.Open((folder + "clip.webp").c_str(), 0, 48000), 0u);
    EXPECT_EQ(many.trackCount(), 0u);
}

TEST(WebPAudioTrack, SkipsId3TagsAndGarbageBetweenFrames)
{
    const std::string folder = freshFolder("adts");
    ASSERT_TRUE(runCommand("ffmpeg -v error -f lavfi -i sine=frequency=500:duration=1 -ac 1 -c:a aac '" +
                           folder + "plain.aac'"));
    const std::vector<uint8_t> plain = readFileBytes(folder + "plain.aac");
    ASSERT_GT(plain.size(), 100u);
    CWebPAudioTrack reference;
    ASSERT_EQ(reference.Open((folder + "plain.aac").c_str()), 0u);

    // An ID3 tag of 257 bytes in front and garbage after the first frame.
    std::vector<uint8_t> messy = {'I', 'D', '3', 4, 0, 0, 0, 0, 2, 1};
    // The tag length stores 7 bits per byte, so the bytes 2, 1 mean 2 * 128 + 1 = 257, not
    // counting the 10-byte header. The 0xFF filler resembles the start of a frame sync, so the tag
    // has to be skipped by its length.
    messy.resize(10 + 257, 0xFF);
    // The ADTS frame length is a 13-bit field spread over bytes 3 to 5, and it includes the header
    // itself.
    const uint32_t firstFrame = (plain[3] & 3) << 11 | plain[4] << 3 | plain[5] >> 5;
    messy.insert(messy.end(), plain.begin(), plain.begin() + firstFrame);
    // The garbage ends in FF F1, the first two bytes of an ADTS header, directly before a real
    // frame. The reader has to reject this false start without losing the frame behind it.
    messy.insert(messy.end(), {0xFF, 0x00, 0x12, 0xFF, 0xF1});
    messy.insert(messy.end(), plain.begin() + firstFrame, plain.end());
    writeFileBytes(folder + "messy.aac", messy);
    CWebPAudioTrack track;
    ASSERT_EQ(track.Open((folder + "messy.aac").c_str()), 0u);
    EXPECT_EQ(track.totalSamples(), reference.totalSamples());

    std::vector<short> a(reference.totalSamples() + 500), b(a.size());
    uint32_t got = 0;
    ASSERT_EQ(reference.Read(0, uint32_t(a.size()), a.data(), &got), 0u);
    ASSERT_EQ(track.Read(0, uint32_t(b.size()), b.data(), &got), 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::vector<short>(a.end() - 500, a.end()), std::vector<short>(500, 0));
}

} // namespace
