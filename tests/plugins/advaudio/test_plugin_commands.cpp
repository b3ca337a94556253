// mfdump's reads at a position, channel masks and conversions over
// kvx_AdvAudio, each checked against what ffmpeg, ffprobe or sox read from
// the same file, made now.
#include "outsidetools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace advaudio_test;

namespace {

// The samples [start, start + count) of interleaved 32-bit audio.
std::vector<uint8_t> slice(const std::vector<uint8_t> &s32, uint32_t channels, uint64_t start, uint64_t count)
{
    const size_t frame = size_t(channels) * 4;
    const size_t from = std::min(s32.size(), size_t(start) * frame);
    const size_t to = std::min(s32.size(), size_t(start + count) * frame);
    return std::vector<uint8_t>(s32.begin() + long(from), s32.begin() + long(to));
}

// Channel c of interleaved 32-bit audio.
std::vector<uint8_t> channel(const std::vector<uint8_t> &s32, uint32_t channels, uint32_t c)
{
    std::vector<uint8_t> out;
    for (size_t at = size_t(c) * 4; at + 4 <= s32.size(); at += size_t(channels) * 4)
        out.insert(out.end(), s32.begin() + long(at), s32.begin() + long(at) + 4);
    return out;
}

std::vector<uint8_t> interleave(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b)
{
    std::vector<uint8_t> out;
    for (size_t at = 0; at + 4 <= std::min(a.size(), b.size()); at += 4) {
        out.insert(out.end(), a.begin() + long(at), a.begin() + long(at) + 4);
        out.insert(out.end(), b.begin() + long(at), b.begin() + long(at) + 4);
    }
    return out;
}

} // namespace

// A read at sample N delivers ffmpeg's decode from N, across the file and to
// its very end, whatever the layout (a program config element included) and
// with an ID3 tag in front. The decoder starts a frame early after a jump,
// so what remains apart is rounding, where a read a frame off differs by
// thousands. The files are encoded without noise substitution: the decoder
// fills such bands from a generator that runs on from wherever decoding
// began, so any reader that starts mid-file differs there by up to the
// band's level: thousands of steps in some noise files.
TEST(AdvAudioCommands, AacReadAtAnySampleIsFfmpegsDecodeFromThere)
{
    struct AacCase
    {
        ReadCase file;
        uint32_t channels;
    };
    const AacCase cases[] = {
        {{"stereo.aac", "ffmpeg -v error -f lavfi -i sine=f=440:d=12:r=48000 -f lavfi -i sine=f=620:d=12:r=48000 "
                        "-filter_complex amerge -c:a aac -b:a 128k -aac_pns 0 $OUT"},
         2},
        {{"mono_id3.aac", "ffmpeg -v error -f lavfi -i sine=f=300:d=4:r=44100 -c:a aac -aac_pns 0 -write_id3v2 1 "
                          "-metadata title=tone $OUT"},
         1},
        {{"2_1.aac", "ffmpeg -v error -f lavfi -i anoisesrc=d=4:r=48000:a=0.3:seed=3 -ac 3 -c:a aac -aac_pns 0 $OUT"}, 3},
        {{"5_1.aac", "ffmpeg -v error -f lavfi -i anoisesrc=d=6:r=48000:a=0.3:seed=6 -ac 6 -c:a aac -aac_pns 0 $OUT"}, 6},
    };
    std::vector<Decoding> files;
    for (const AacCase &c : cases)
        files.push_back({make(c.file), "s32le"});
    const std::vector<std::vector<uint8_t>> decoded = ffmpegDecodeEach(files);
    for (size_t i = 0; i < files.size(); ++i) {
        const AacCase &c = cases[i];
        const std::string &path = files[i].path;
        const std::vector<uint8_t> &theirs = decoded[i];
        const uint64_t length = theirs.size() / (4 * c.channels);
        ASSERT_GT(length, 48000u) << c.file.name;
        EXPECT_NE(mfdump("info '" + path + "'").find("\"channels\": " + std::to_string(c.channels)),
                  std::string::npos)
            << c.file.name;
        const std::vector<uint8_t> whole = dumpAudio(path);
        EXPECT_EQ(whole.size(), theirs.size()) << c.file.name;
        EXPECT_LE(largestDifference16(whole, theirs), 2) << c.file.name;
        for (uint64_t start : {uint64_t(1), uint64_t(1023), uint64_t(1024), uint64_t(33333), length / 2,
                               length - 3000}) {
            const uint32_t count = 4000;
            const std::vector<uint8_t> ours =
                dumpAudio(path, "", "--start " + std::to_string(start) + " --count " + std::to_string(count));
            const std::vector<uint8_t> expected = slice(theirs, c.channels, start, count);
            EXPECT_EQ(ours.size(), expected.size()) << c.file.name << " at " << start;
            EXPECT_LE(largestDifference16(ours, expected), 2) << c.file.name << " at " << start;
        }
    }
}

TEST(AdvAudioCommands, SegmentListReadAtASampleStartsThere)
{
    const std::string aac = make({"tone.aac", "ffmpeg -v error -f lavfi -i sine=f=440:d=4:r=48000 -ac 2 -c:a aac "
                                              "-b:a 128k -f adts $OUT"});
    const std::vector<uint8_t> theirs = ffmpegDecode(aac, "s32le");
    const std::string folder = freshPath("seg");
    int status = -1;
    run("mkdir -p '" + folder + "/tamsclip' && ffmpeg -v error -i '" + aac +
            "' -c copy -f segment -segment_time 1 -segment_format adts -segment_list '" + folder +
            "/tamsclip/list.m3u8' '" + folder + "/tamsclip/part%03d.aac' 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    for (uint32_t start : {700u, 50000u, 100000u}) {
        const std::vector<uint8_t> ours = dumpAudio("tamsclip/list.m3u8", folder,
                                                    "--start " + std::to_string(start) + " --count 3000");
        const std::vector<uint8_t> expected = slice(theirs, 2, start, 3000);
        EXPECT_EQ(ours.size(), expected.size()) << start;
        EXPECT_LE(largestDifference16(ours, expected), 8) << start;
    }
}

// Any mask gives exactly its channels: one channel of 16, 24 and 32-bit
// files, a pair, and channels from two pairs.
TEST(AdvAudioCommands, AnyMaskGivesExactlyItsChannels)
{
    for (const char *bits : {"16", "24", "32"}) {
        const std::string path =
            make({"four.wav", (std::string("sox -n -r 48000 -c 4 -b ") + bits + " $OUT synth 0.3 whitenoise").c_str()});
        const std::vector<uint8_t> all = ffmpegDecode(path, "s32le");
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(dumpAudio(path, "", "--mask 1"), channel(all, 4, 0)) << bits;
        EXPECT_EQ(dumpAudio(path, "", "--mask 8"), channel(all, 4, 3)) << bits;
        EXPECT_EQ(dumpAudio(path, "", "--mask 12"), interleave(channel(all, 4, 2), channel(all, 4, 3))) << bits;
        EXPECT_EQ(dumpAudio(path, "", "--mask 5"), interleave(channel(all, 4, 0), channel(all, 4, 2))) << bits;
    }
    const std::string stereo = make({"two.wav", "sox -n -r 48000 -c 2 -b 16 $OUT synth 0.1 whitenoise"});
    int status = -1;
    const std::string log = mfdump("audio '" + stereo + "' '" + freshPath("none.s32") + "' --mask 4", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(log.find("no such channels"), std::string::npos) << log;
}

// The file kind is the file name's last extension, without case; folder
// names and earlier extensions do not count, and a "tams" name holding a
// stream is that stream, not a segment list.
TEST(AdvAudioCommands, FileKindIsTheNamesLastExtension)
{
    const std::string wav = make({"w.wav", "sox -n -r 48000 -c 2 -b 16 $OUT synth 0.2 whitenoise"});
    const std::string aac = make({"a.aac", "ffmpeg -v error -f lavfi -i sine=d=1:r=48000 -c:a aac $OUT"});
    const std::vector<uint8_t> wavSamples = ffmpegDecode(wav, "s32le");
    const std::vector<uint8_t> aacSamples = ffmpegDecode(aac, "s32le");
    const std::string folder = freshPath("names");
    run("mkdir -p '" + folder + "/show.302' '" + folder + "/x.aac' '" + folder + "/y.pcm'");
    struct NameCase
    {
        const char *name; // below folder
        const std::string *source;
        const std::vector<uint8_t> *samples;
    };
    const NameCase cases[] = {
        {"show.302/take.wav", &wav, &wavSamples}, {"x.aac/take.wav", &wav, &wavSamples},
        {"y.pcm/take.wav", &wav, &wavSamples},    {"mix.aac.wav", &wav, &wavSamples},
        {"tamsin.wav", &wav, &wavSamples},        {"LOUD.AAC", &aac, &aacSamples},
        {"tamsclip.aac", &aac, &aacSamples},
    };
    for (const NameCase &c : cases) {
        run("cp '" + *c.source + "' '" + folder + "/" + c.name + "'");
        const std::vector<uint8_t> ours = dumpAudio(c.name, folder);
        EXPECT_EQ(ours.size(), c.samples->size()) << c.name;
        EXPECT_LE(largestDifference16(ours, *c.samples), 2) << c.name;
    }
}

// convert ends cleanly at the end of compressed audio, carries the source's
// time code into a Broadcast Wave, and refuses what nothing can write.
TEST(AdvAudioCommands, ConvertCarriesTheTimecodeAndRefusesWhatItCannotWrite)
{
    const std::string aac = make({"in.aac", "ffmpeg -v error -f lavfi -i sine=d=2:r=48000 -ac 2 -c:a aac $OUT"});
    const std::string fromAac = freshPath("from_aac.wav");
    int status = -1;
    std::string log = mfdump("convert '" + aac + "' '" + fromAac + "'", &status);
    EXPECT_EQ(status, 0) << log;
    EXPECT_LE(largestDifference16(ffmpegDecode(fromAac, "s32le"), ffmpegDecode(aac, "s32le")), 2);

    const std::string bwf = make({"hour.wav", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.5:r=48000 -ac 2 "
                                              "-c:a pcm_s16le -write_bext 1 -metadata time_reference=172800000 $OUT"});
    const std::string copy = freshPath("copy.bwf");
    log = mfdump("convert '" + bwf + "' '" + copy + "'", &status);
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(ffprobeFormatTag(copy, "time_reference"), "172800000");

    const std::string path = freshPath("out.aac");
    log = mfdump("convert '" + bwf + "' '" + path + "'", &status);
    EXPECT_NE(status, 0) << log;
    EXPECT_NE(run("test -s '" + path + "' && echo written"), "written\n");
}
