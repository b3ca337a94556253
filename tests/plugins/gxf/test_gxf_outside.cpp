// The reader against ffmpeg's GXF demuxer on clips its muxer writes.
#include "kvxlog.h"
#include "gxfpacket.h"
#include "gxfreader.h"
#include "kvxsource.h"
#include "gxftestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

namespace {

// Compares the reader's output with reference output that ffmpeg and ffprobe give for generated
// GXF clips. Video frames are reduced to MD5 text and audio tracks to raw 16-bit bytes, and one
// shared routine holds both against the reference, along with size, duration and start timecode.
// The parameterized tests run that routine on each clip twice, with the field locator table and
// with it stripped. The remaining tests compare the reader with itself on out-of-order reads,
// count its trace lines, cut a file short, and check AC-3 decoding.
std::string timecodeText(const GxfTimecode &tc)
{
    // Two-digit fields give 11 characters and the terminator, as in 01:02:03;04, so 16 bytes hold
    // the text.
    char text[16];
    snprintf(text, sizeof text, "%02u:%02u:%02u%c%02u", tc.hours, tc.minutes, tc.seconds, tc.dropFrame ? ';' : ':', tc.frames);
    return text;
}

std::string frameMd5(CGxfReader &reader, uint32_t frame)
{
    std::vector<uint8_t> buffer(4 << 20);
    GxfVideoFrame info;
    // The failure text can never equal a hex digest, so a failed read shows up as a mismatch
    // against ffmpeg's sum.
    if (reader.readVideoFrame(frame, buffer.data(), buffer.size(), info) != 0)
        return "read failed";
    // Hashes just the bytes reported in essenceSize, because the rest of the 4 MiB buffer is
    // unused padding.
    return md5Hex(buffer.data(), info.essenceSize);
}

// Reads one channel from start to end in pieces. On an error or an empty read it returns what it
// has so far, so callers must check the size.
std::vector<uint8_t> channelSamples(CGxfReader &reader, int channel)
{
    std::vector<uint8_t> samples(size_t(reader.audio().length) * 2);
    uint32_t got = 0, done = 0;
    // Odd-sized reads cross the 32768-sample blocks at varying points.
    while (done < reader.audio().length) {
        // The last request is trimmed to what is left. The third read covers samples 24690 to
        // 37034 and so spans the block edge at 32768.
        uint32_t want = std::min<uint32_t>(12345, uint32_t(reader.audio().length) - done);
        // Channels go in pairs: 0 and 1 pass 0 as the first argument, 2 and 3 pass 1. Offsets and
        // sizes are doubled because a sample is two bytes.
        if (reader.readAudio(channel / 2, channel, done, want, samples.data() + 2 * size_t(done), 2 * size_t(want), got) != 0 || got == 0)
            break;
        done += got;
    }
    samples.resize(2 * size_t(done));
    return samples;
}

// The path names the clip ffmpeg reads, which need not be the file the reader has open; the
// stripped-table test relies on that.
void expectAgreesWithFfmpeg(CGxfReader &reader, const std::string &path, const Clip &clip)
{
    std::vector<std::string> sums = ffmpegFrameMd5(path);
    ASSERT_FALSE(sums.empty());
    ASSERT_EQ(reader.frameCount(), sums.size());
    for (uint32_t f = 0; f < sums.size(); ++f)
        ASSERT_EQ(frameMd5(reader, f), sums[f]) << "frame " << f;

    EXPECT_EQ(reader.video().width, clip.width);
    EXPECT_EQ(reader.video().height, clip.height);
    // ffprobe guesses a field rate for some codecs; the clip's duration
    // shows the frame rate the demuxer works with.
    std::map<std::string, std::string> probed = ffprobeValues(path, "format=duration:format_tags=timecode");
    // Looking up an absent key yields an empty string, on which stod would throw, so this stops
    // the check first.
    ASSERT_FALSE(probed["duration"].empty());
    double duration = std::stod(probed["duration"]);
    // Frames times scale over rate gives seconds: 50 frames at rate 25, scale 1, make 2.0. One
    // frame too many would be 40 ms off, far beyond the 1 ms tolerance.
    EXPECT_NEAR(double(reader.frameCount()) * reader.video().scale / reader.video().rate, duration, 0.001);
    EXPECT_EQ(timecodeText(reader.info().startTimecode), probed["timecode"]);

    EXPECT_EQ(reader.audio().channels, uint32_t(clip.tracks));
    std::vector<int> streams;
    for (int t = 0; t < clip.tracks; ++t)
        streams.push_back(t);
    const std::vector<std::vector<uint8_t>> tracks = ffmpegAudioTracks(path, streams);
    for (int t = 0; t < clip.tracks; ++t) {
        std::vector<uint8_t> ours = channelSamples(reader, t);
        const std::vector<uint8_t> &theirs = tracks[size_t(t)];
        // Catches a read loop that stopped early, which a comparison of the leading bytes alone
        // would let through.
        ASSERT_EQ(ours.size(), reader.audio().length * 2) << "track " << t;
        // ffmpeg's track may run longer than the reader's, so the reader's bytes are compared as a
        // prefix. This check also keeps std::equal inside the reference.
        ASSERT_LE(ours.size(), theirs.size());
        EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin())) << "track " << t;
    }
}

class GxfOutsideReader : public ::testing::TestWithParam<Clip>
{
};

TEST_P(GxfOutsideReader, AgreesWithFfmpegDemuxer)
{
    const Clip &clip = GetParam();
    std::string path = makeClip(clip);
    ASSERT_FALSE(path.empty());
    kvx::FileSource source;
    ASSERT_TRUE(source.open(path));
    CGxfReader reader;
    ASSERT_EQ(reader.open(source, path), 0);
    EXPECT_TRUE(reader.hasFlt());
    expectAgreesWithFfmpeg(reader, path, clip);
}

TEST_P(GxfOutsideReader, AgreesWithFfmpegWithoutFieldLocatorTable)
{
    const Clip &clip = GetParam();
    std::string path = makeClip(clip);
    ASSERT_FALSE(path.empty());
    std::string stripped = tempPath(std::string("gxf_noflt_") + clip.name + ".gxf");
    writeFileBytes(stripped, withoutFltPacket(readFileBytes(path)));
    kvx::FileSource source;
    ASSERT_TRUE(source.open(stripped));
    CGxfReader reader;
    ASSERT_EQ(reader.open(source, stripped), 0);
    EXPECT_FALSE(reader.hasFlt());
    // The reader works on the stripped copy while ffmpeg still gets the intact clip, so both tests
    // share the same reference.
    expectAgreesWithFfmpeg(reader, path, clip);
}

// The clip name becomes part of the test name, so it must be unique and use characters GoogleTest
// accepts there.
INSTANTIATE_TEST_SUITE_P(Clips, GxfOutsideReader, ::testing::ValuesIn(kClips),
                         [](const ::testing::TestParamInfo<Clip> &info) { return std::string(info.param.name); });

TEST(GxfSeeking, AnyOrderReturnsTheSequentialBytes)
{
    std::string path = makeClip(kClips[0], 12);
    ASSERT_FALSE(path.empty());
    kvx::FileSource source;
    ASSERT_TRUE(source.open(path));
    CGxfReader sequential;
    ASSERT_EQ(sequential.open(source, path), 0);
    std::vector<std::string> sums;
    for (uint32_t f = 0; f < sequential.frameCount(); ++f)
        sums.push_back(frameMd5(sequential, f));

    std::vector<uint32_t> order(sums.size());
    for (uint32_t f = 0; f < order.size(); ++f)
        order[f] = uint32_t(order.size()) - 1 - f; // backwards first
    // A fixed seed repeats the same shuffle on each run of a build, so a failing order can be
    // reproduced.
    std::mt19937 random(7);
    std::vector<uint32_t> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (const std::vector<uint32_t> *run : {&order, &shuffled}) {
        CGxfReader reader; // a fresh index each run: every frame found from the FLT
        ASSERT_EQ(reader.open(source, path), 0);
        for (uint32_t f : *run)
            ASSERT_EQ(frameMd5(reader, f), sums[f]) << "frame " << f;
    }

    CGxfReader audioReader;
    ASSERT_EQ(audioReader.open(source, path), 0);
    std::vector<uint8_t> all = channelSamples(audioReader, 0);
    CGxfReader jumping;
    ASSERT_EQ(jumping.open(source, path), 0);
    // The starts jump back and forth and aim at block edges: 98304 is 3 * 32768, the first sample
    // of a block, and 32767 is the last sample of the first block, so that read crosses into the
    // second.
    for (uint32_t start : {400000u, 7u, 98304u, 32767u, 250000u}) {
        std::vector<uint8_t> some(2 * 5000);
        uint32_t got = 0;
        ASSERT_EQ(jumping.readAudio(0, 0, start, 5000, some.data(), some.size(), got), 0);
        ASSERT_EQ(got, 5000u);
        EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin() + 2 * ptrdiff_t(start))) << start;
    }
}

// Counts how often each trace text was logged. It has static storage so that the hook, a lambda
// without captures, can reach it.
std::map<std::string, int> g_traceLines;

TEST(GxfLogLines, EachTrackIsNamedOncePerOpen)
{
    // Long enough for ffmpeg to repeat the map packet several times; without
    // the FLT the walk visits every one of them.
    std::string path = makeClip(kClips[0], 12);
    ASSERT_FALSE(path.empty());
    std::string stripped = tempPath("gxf_log_noflt.gxf");
    writeFileBytes(stripped, withoutFltPacket(readFileBytes(path)));
    size_t maps = 0;
    const std::vector<uint8_t> bytes = readFileBytes(stripped);
    for (size_t pos = 0; pos + kGxfHeaderBytes <= bytes.size();) {
        GxfPacketHeader header;
        ASSERT_TRUE(gxfIsSearchHeader(bytes.data() + pos, bytes.size() - pos, &header));
        maps += header.type == GXF_PKT_MAP;
        // The length counts from the start of the header, so adding it lands on the next packet.
        pos += header.length;
    }
    // With a single map packet the once-per-open check below would prove nothing.
    ASSERT_GT(maps, 2u);

    kvxSetLogHook([](KvxLevel level, const char *text) {
        if (level == KvxLevel::Trace)
            ++g_traceLines[text];
    });
    kvx::FileSource source;
    ASSERT_TRUE(source.open(stripped));
    for (int open = 0; open < 2; ++open) {
        // Clearing here makes the second open log its three lines afresh, so a reader that stayed
        // silent on reopening would fail.
        g_traceLines.clear();
        CGxfReader reader;
        ASSERT_EQ(reader.open(source, stripped), 0);
        ASSERT_EQ(g_traceLines.size(), 3u); // MPEG-2 625, PCM 16 and time code
        for (const auto &line : g_traceLines)
            EXPECT_EQ(line.second, 1) << line.first;
    }
    kvxSetLogHook(nullptr);
}

TEST(GxfTruncated, EndsAtTheLastWholeFrame)
{
    std::string path = makeClip(kClips[2], 2); // DV: every frame the same size
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> whole = readFileBytes(path);
    std::vector<std::string> sums = ffmpegFrameMd5(path);
    for (bool flt : {true, false}) {
        std::vector<uint8_t> bytes = flt ? whole : withoutFltPacket(whole);
        bytes.resize(bytes.size() - 200000); // cuts the packet of one frame short
        std::string cut = tempPath("gxf_truncated.gxf");
        writeFileBytes(cut, bytes);
        kvx::FileSource source;
        ASSERT_TRUE(source.open(cut));
        CGxfReader reader;
        ASSERT_EQ(reader.open(source, cut), 0);
        // 144000-byte frames: the last ~200000 bytes held one whole frame
        // and the start of the one cut.
        ASSERT_EQ(reader.frameCount(), sums.size() - 2) << (flt ? "with" : "without") << " FLT";
        for (uint32_t f = 0; f < reader.frameCount(); ++f)
            ASSERT_EQ(frameMd5(reader, f), sums[f]);
        // The buffer is far larger than a 144000-byte frame, so the -1 below comes from the frame
        // number and not from lack of space.
        std::vector<uint8_t> buffer(1 << 20);
        GxfVideoFrame info;
        EXPECT_EQ(reader.readVideoFrame(reader.frameCount(), buffer.data(), buffer.size(), info), -1);
    }
}

TEST(GxfAC3, BurstsDecodeToWhatFfmpegDecodesFromTheAC3)
{
    std::string path = makeAC3Clip();
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> theirs = readFileBytes(tempPath("gxf_ac3_decoded.raw"));
    ASSERT_GT(theirs.size(), 48000u * 4);

    kvx::FileSource source;
    ASSERT_TRUE(source.open(path));
    CGxfReader reader;
    reader.setAC3DecoderFactory(&makeTestAC3Decoder);
    ASSERT_EQ(reader.open(source, path), 0);
    ASSERT_EQ(reader.compressedTrackCount(), 2u);
    uint32_t samples = 48000 * 2;
    std::vector<uint8_t> ours(size_t(samples) * 4);
    uint32_t done = 0, got = 0;
    while (done < samples) {
        // With -1 as the channel a sample takes four bytes, a pair of 16-bit values. An AC-3 frame
        // holds 1536 samples, so a 7000-sample read ends inside one (4 * 1536 = 6144).
        ASSERT_EQ(reader.readAudio(0, -1, done, std::min(7000u, samples - done), ours.data() + 4 * size_t(done),
                                   ours.size() - 4 * size_t(done), got), 0);
        // A successful read of nothing would otherwise keep this loop running forever.
        ASSERT_GT(got, 0u);
        done += got;
    }
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), theirs.begin()));
    // A jump back decodes the same samples again.
    std::vector<uint8_t> again(4 * 3000);
    ASSERT_EQ(reader.readAudio(0, -1, 40000, 3000, again.data(), again.size(), got), 0);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), theirs.begin() + 4 * 40000))
        << std::mismatch(again.begin(), again.end(), theirs.begin() + 4 * 40000).first - again.begin() << " got " << got;
}

} // namespace
