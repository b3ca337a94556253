// The plug-in end to end: mfdump reads ffmpeg-made GXF clips through
// libwelbor and kvx_gxf, and what it reports equals what ffmpeg reads.
#include "gxftestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

namespace {

std::string mfdump(const std::string &arguments, bool *ok = nullptr)
{
    std::string out;
    bool ran = runCommand(std::string(VIREMO_BINARY_DIR) + "/bin/mfdump " + arguments + " 2>/dev/null", &out);
    if (ok)
        *ok = ran;
    return out;
}

// A number or text of mfdump info's JSON: "key": value.
std::string field(const std::string &json, const std::string &key)
{
    std::smatch match;
    std::regex pattern("\"" + key + "\": \"?([^,\"}]*)");
    return std::regex_search(json, match, pattern) ? match[1].str() : "";
}

// mfdump audio output (s32le, left-aligned) as the 16-bit samples it holds.
std::vector<uint8_t> s16FromS32(const std::vector<uint8_t> &s32)
{
    std::vector<uint8_t> s16;
    for (size_t i = 0; i + 4 <= s32.size(); i += 4) {
        s16.push_back(s32[i + 2]);
        s16.push_back(s32[i + 3]);
    }
    return s16;
}

std::vector<uint8_t> dumpedAudio(const std::string &path, uint32_t mask)
{
    std::string raw = tempPath("gxf_mfdump_audio.raw");
    bool ok = false;
    mfdump("audio '" + path + "' '" + raw + "' --mask " + std::to_string(mask), &ok);
    return ok ? s16FromS32(readFileBytes(raw)) : std::vector<uint8_t>();
}

class GxfThroughMfdump : public ::testing::TestWithParam<Clip>
{
};

TEST_P(GxfThroughMfdump, AgreesWithFfmpegWithAndWithoutFieldLocatorTable)
{
    const Clip &clip = GetParam();
    const std::string path = makeClip(clip);
    ASSERT_FALSE(path.empty());
    const std::string stripped = tempPath(std::string("gxf_mfdump_noflt_") + clip.name + ".gxf");
    writeFileBytes(stripped, withoutFltPacket(readFileBytes(path)));
    const std::vector<std::string> sums = ffmpegFrameMd5(path);
    ASSERT_FALSE(sums.empty());
    // Both files carry the same tracks: ffmpeg decodes the original's once.
    std::vector<int> streams;
    for (int t = 0; t < clip.tracks; ++t)
        streams.push_back(t);
    const std::vector<std::vector<uint8_t>> decoded = ffmpegAudioTracks(path, streams);

    for (const std::string &file : {path, stripped}) {
        bool ok = false;
        const std::string info = mfdump("info '" + file + "'", &ok);
        ASSERT_TRUE(ok) << info;
        EXPECT_EQ(field(info, "fileType"), "72");
        EXPECT_EQ(field(info, "frames"), std::to_string(sums.size())) << file;
        EXPECT_EQ(field(info, "width"), std::to_string(clip.width));
        EXPECT_EQ(field(info, "height"), std::to_string(clip.height));
        EXPECT_EQ(field(info, "rate"), std::to_string(clip.rate));
        EXPECT_EQ(field(info, "scale"), std::to_string(clip.scale));
        EXPECT_EQ(field(info, "timecode"), clip.timecode);
        EXPECT_EQ(field(info, "channels"), std::to_string(clip.tracks));

        std::istringstream frames(mfdump("frames '" + file + "'", &ok));
        ASSERT_TRUE(ok);
        std::string line;
        uint32_t frame = 0;
        for (; std::getline(frames, line); ++frame) {
            std::istringstream fields(line);
            uint32_t number = 0, size = 0;
            std::string md5;
            fields >> number >> size >> md5;
            ASSERT_LT(frame, sums.size());
            ASSERT_EQ(number, frame);
            ASSERT_EQ(md5, sums[frame]) << file << " frame " << frame;
        }
        EXPECT_EQ(frame, sums.size());

        for (int t = 0; t < clip.tracks; ++t) {
            const std::vector<uint8_t> ours = dumpedAudio(file, 1u << t);
            const std::vector<uint8_t> &theirs = decoded[size_t(t)];
            ASSERT_EQ(ours.size(), theirs.size()) << file << " track " << t;
            EXPECT_TRUE(ours == theirs) << file << " track " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, GxfThroughMfdump, ::testing::ValuesIn(kClips),
                         [](const ::testing::TestParamInfo<Clip> &info) { return std::string(info.param.name); });

TEST(GxfThroughMfdump, PairsInterleaveTheirTwoTracks)
{
    const std::string path = makeClip(kClips[6], 1.5);
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> ours = dumpedAudio(path, 0x30); // pair 2: tracks 4 and 5
    const std::vector<std::vector<uint8_t>> decoded = ffmpegAudioTracks(path, {4, 5});
    const std::vector<uint8_t> &left = decoded[0], &right = decoded[1];
    ASSERT_EQ(ours.size(), 2 * left.size());
    for (size_t i = 0; i + 2 <= left.size(); i += 2) {
        ASSERT_EQ(std::memcmp(&ours[2 * i], &left[i], 2), 0) << i;
        ASSERT_EQ(std::memcmp(&ours[2 * i + 2], &right[i], 2), 0) << i;
    }
}

// The whole audio of a clip is every track, interleaved in track order, as
// ffmpeg merges them; a mask spanning pairs gives just its channels.
TEST(GxfThroughMfdump, AllTracksInterleaveAsFfmpegMergesThem)
{
    for (int tracks : {3, 4, 8}) {
        Clip clip = kClips[6];
        const std::string name = "tracks" + std::to_string(tracks);
        clip.name = name.c_str();
        clip.tracks = tracks;
        const std::string path = makeClip(clip, 1.2);
        ASSERT_FALSE(path.empty()) << tracks;
        std::string inputs;
        for (int t = 0; t < tracks; ++t)
            inputs += "[0:a:" + std::to_string(t) + "]";
        const std::string merged = tempPath("gxf_merged_" + name + ".raw");
        ASSERT_TRUE(runCommand("ffmpeg -v error -y -i '" + path + "' -filter_complex '" + inputs + "amerge=inputs=" +
                               std::to_string(tracks) + "' -f s16le '" + merged + "'"));
        const std::vector<uint8_t> theirs = readFileBytes(merged);
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(field(mfdump("info '" + path + "'"), "channels"), std::to_string(tracks));
        EXPECT_EQ(dumpedAudio(path, 0), theirs) << tracks << " tracks";

        // Tracks 1 and 3 (mask 5): one from each of two pairs.
        const std::vector<std::vector<uint8_t>> decoded = ffmpegAudioTracks(path, {0, 2});
        const std::vector<uint8_t> &first = decoded[0], &third = decoded[1];
        std::vector<uint8_t> expected;
        for (size_t i = 0; i + 2 <= std::min(first.size(), third.size()); i += 2) {
            expected.insert(expected.end(), first.begin() + long(i), first.begin() + long(i) + 2);
            expected.insert(expected.end(), third.begin() + long(i), third.begin() + long(i) + 2);
        }
        EXPECT_EQ(dumpedAudio(path, 5), expected) << tracks << " tracks";
    }
}

// The plug-in only reads: converting into a GXF file fails with a reason
// and leaves no file.
TEST(GxfThroughMfdump, ConvertingIntoGxfIsRefused)
{
    const std::string path = makeClip(kClips[0], 0.5);
    ASSERT_FALSE(path.empty());
    const std::string copy = tempPath("gxf_copy.gxf");
    std::string out;
    EXPECT_FALSE(runCommand(std::string(VIREMO_BINARY_DIR) + "/bin/mfdump convert '" + path + "' '" + copy + "' 2>&1",
                            &out));
    EXPECT_NE(out.find("cannot create"), std::string::npos) << out;
    EXPECT_TRUE(readFileBytes(copy).empty());
}

// The AC-3 tracks decode through the plug-ins' codec wrapper (FFmpeg's
// default AC-3 decoder, as the ffmpeg command uses); the wrapper's own
// conversion to 16 bits may round a sample one step apart.
TEST(GxfThroughMfdump, AC3TracksDecodeToWhatFfmpegDecodes)
{
    const std::string path = makeAC3Clip();
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> theirs = readFileBytes(tempPath("gxf_ac3_decoded_default.raw"));
    const std::vector<uint8_t> ours = dumpedAudio(path, 3);
    ASSERT_GE(ours.size(), 48000u * 4 * 2);
    ASSERT_LE(ours.size(), theirs.size() + 4 * 1536);
    const size_t compared = std::min(ours.size(), theirs.size()) / 2;
    int worst = 0;
    for (size_t i = 0; i < compared; ++i) {
        int16_t a, b;
        std::memcpy(&a, &ours[2 * i], 2);
        std::memcpy(&b, &theirs[2 * i], 2);
        worst = std::max(worst, std::abs(a - b));
    }
    EXPECT_LE(worst, 1);
}

// A clip without audio tracks plays the ".302" file beside it, opened
// through the library by the advanced-audio plug-in: plain PCM as that
// plug-in writes it, and SMPTE 302M frames as ffmpeg's encoder writes them.
TEST(GxfThroughMfdump, CompanionAudioBesideAClipWithoutAudio)
{
    const struct
    {
        const char *name;
        int channels;
        const char *codec;  // of the source
        const char *writer; // "mfdump" or the ffmpeg encoder options
    } cases[] = {
        {"plain_pcm", 2, "pcm_s16le", "mfdump"},
        {"s302m_16_stereo", 2, "pcm_s16le", "-c:a s302m -strict -2"},
        {"s302m_24_stereo", 2, "pcm_s24le", "-c:a s302m -strict -2"},
        {"s302m_16_six", 6, "pcm_s16le", "-c:a s302m -strict -2"},
        {"s302m_24_eight", 8, "pcm_s24le", "-c:a s302m -strict -2"},
    };
    // The same clip beside each companion: ffmpeg makes it once.
    const std::string made = tempPath("gxf_companion_clip.gxf");
    ASSERT_TRUE(runCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=720x576:rate=25 -t 2 -c:v mpeg2video "
                           "-an -f gxf '" + made + "'"));
    for (const auto &c : cases) {
        const std::string folder = tempPath(std::string("gxf_companion_") + c.name);
        ASSERT_TRUE(runCommand("mkdir -p '" + folder + "'"));
        const std::string clip = folder + "/clip.gxf";
        ASSERT_TRUE(runCommand("cp '" + made + "' '" + clip + "'"));
        // Without a companion the clip has no audio.
        EXPECT_EQ(field(mfdump("info '" + clip + "'"), "audioMask"), "0") << c.name;

        std::string tones;
        for (int ch = 0; ch < c.channels; ++ch)
            tones += (ch ? "|" : "") + std::string("sin(") + std::to_string(300 + 110 * ch) + "*2*PI*t)*0.5";
        const std::string source = folder + "/source.wav";
        ASSERT_TRUE(runCommand("ffmpeg -v error -y -f lavfi -i 'aevalsrc=" + tones + ":s=48000:d=2.03' -c:a " +
                               c.codec + " '" + source + "'"));
        const std::string companion = folder + "/clip.302";
        if (std::strcmp(c.writer, "mfdump") == 0) {
            bool ok = false;
            mfdump("convert '" + source + "' '" + companion + "'", &ok);
            ASSERT_TRUE(ok) << c.name;
        } else {
            ASSERT_TRUE(runCommand("ffmpeg -v error -y -i '" + source + "' -map 0:a " + c.writer + " -f data '" +
                                   companion + "'"));
        }

        const std::string info = mfdump("info '" + clip + "'");
        EXPECT_EQ(field(info, "audioMask"), std::to_string((1 << c.channels) - 1)) << c.name << info;
        EXPECT_EQ(field(info, "samples"), "97440") << c.name << info;
        EXPECT_EQ(field(info, "frames"), "50") << c.name << info;

        // Every channel, then the last pair alone, as ffmpeg decodes the source.
        std::string theirsAll;
        ASSERT_TRUE(runCommand("ffmpeg -v error -i '" + source + "' -f s32le -", &theirsAll));
        const std::string raw = folder + "/all.s32";
        bool ok = false;
        mfdump("audio '" + clip + "' '" + raw + "'", &ok);
        ASSERT_TRUE(ok) << c.name;
        const std::vector<uint8_t> ours = readFileBytes(raw);
        EXPECT_TRUE(ours.size() == theirsAll.size() && std::memcmp(ours.data(), theirsAll.data(), ours.size()) == 0)
            << c.name;

        const uint32_t lastPair = uint32_t(c.channels / 2 - 1);
        mfdump("audio '" + clip + "' '" + raw + "' --mask " + std::to_string(3u << (2 * lastPair)), &ok);
        ASSERT_TRUE(ok) << c.name;
        const std::vector<uint8_t> pair = readFileBytes(raw);
        const size_t frames = theirsAll.size() / (4 * size_t(c.channels));
        ASSERT_EQ(pair.size(), frames * 8) << c.name;
        for (size_t i = 0; i < frames; ++i)
            ASSERT_EQ(std::memcmp(&pair[i * 8], &theirsAll[(i * c.channels + 2 * lastPair) * 4], 8), 0)
                << c.name << " frame " << i;
    }
}

} // namespace
