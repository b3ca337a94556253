// kvx_AdvAudio through the media-file library, as mfdump drives it: files
// that sox and ffmpeg make read as ffmpeg decodes them, and files the
// plug-in writes read back in ffprobe, sox and Python's wave module.
#include "outsidetools.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>

using namespace advaudio_test;

namespace {

// Fixtures made now by the outside tools; each reads as ffmpeg decodes it.
const ReadCase kPcmFiles[] = {
    {"s16.wav", "sox -n -r 48000 -c 2 -b 16 $OUT synth 0.5 whitenoise"},
    {"s24_6ch.wav", "sox -n -r 48000 -c 6 -b 24 $OUT synth 0.5 whitenoise"},
    {"s24_16ch.wav", "sox -n -r 48000 -c 16 -b 24 $OUT synth 0.2 whitenoise"},
    {"s32.wav", "sox -n -r 44100 -c 2 -b 32 $OUT synth 0.5 whitenoise"},
    {"f32.wav", "sox -n -r 48000 -c 2 -b 32 -e floating-point $OUT synth 0.5 sine 440 vol 0.9"},
    {"u8.wav", "sox -n -r 48000 -c 2 -b 8 $OUT synth 0.5 whitenoise"},
    {"u8_mono.wav", "sox -n -r 48000 -c 1 -b 8 $OUT synth 0.5 sine 300 vol 0.5 pad 0.1 0.1"},
    {"mono.wav", "sox -n -r 48000 -c 1 -b 16 $OUT synth 0.5 whitenoise"},
    {"bext.wav", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.5:r=48000 -ac 2 -c:a pcm_s24le -write_bext 1 "
                 "-metadata time_reference=96000 $OUT"},
    {"list.wav", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.5:r=48000 -ac 4 -c:a pcm_s16le -metadata title=odd "
                 "-metadata artist=x $OUT"},
    {"s16.bwf", "sox -n -r 48000 -c 2 -b 16 -t wav $OUT synth 0.5 whitenoise"},
};

} // namespace

// The fixtures are all made first and then decoded by ffmpeg in one call. The table, the list of
// files and the decoded results share one index, so their order must stay the same. Whatever the
// stored depth, both sides are compared as 32-bit samples.
TEST(AdvAudioPlugin, ReadsPcmFilesAsFfmpegDecodesThem)
{
    std::vector<Decoding> files;
    for (const ReadCase &c : kPcmFiles)
        files.push_back({make(c), "s32le"});
    const std::vector<std::vector<uint8_t>> decoded = ffmpegDecodeEach(files);
    for (size_t i = 0; i < files.size(); ++i) {
        const char *name = kPcmFiles[i].name;
        const std::vector<uint8_t> ours = dumpAudio(files[i].path);
        const std::vector<uint8_t> &theirs = decoded[i];
        // An empty reference would equal an empty dump, and a file that neither side could read
        // would pass unnoticed.
        ASSERT_FALSE(theirs.empty()) << name;
        EXPECT_EQ(ours, theirs) << name;
    }
}

TEST(AdvAudioPlugin, InfoDescribesTheFile)
{
    // Takes the six-channel 24-bit file by its place in the table, so reordering kPcmFiles would
    // break the values expected below.
    const std::string path = make(kPcmFiles[1]);
    const std::string info = mfdump("info '" + path + "'");
    // 63 is 0x3F, one bit for each of six channels. The block of 24 bytes is six channels of four
    // bytes, since 24-bit samples are delivered in 32-bit words.
    EXPECT_NE(info.find("\"audioMask\": 63"), std::string::npos) << info;
    EXPECT_NE(info.find("\"channels\": 6, \"sampleRate\": 48000, \"bitsPerSample\": 24, \"blockAlign\": 24"),
              std::string::npos)
        << info;
    // Half a second at 48 kHz is 24000 samples, counted per channel and not over all six.
    EXPECT_NE(info.find("\"samples\": 24000"), std::string::npos) << info;
}

TEST(AdvAudioPlugin, ReadsRawPcmAndS302M)
{
    // Raw PCM in the configured default layout (48 kHz, 16 bits, stereo).
    const std::string pcm = freshPath("raw.pcm");
    // A raw file has no header to state its layout, so the fixture has to match the plug-in's
    // default exactly.
    run("sox -n -r 48000 -c 2 -b 16 -e signed -t raw '" + pcm + "' synth 0.3 whitenoise");
    const std::string reference = freshPath("raw.wav");
    // sox wraps the same raw bytes in a WAV header, which gives ffmpeg a file that describes its
    // own layout for the reference.
    run("sox -r 48000 -c 2 -b 16 -e signed -t raw '" + pcm + "' '" + reference + "'");
    EXPECT_EQ(dumpAudio(pcm), ffmpegDecode(reference, "s32le"));

    // 302M frames as ffmpeg's encoder writes them, a short last frame included.
    for (const char *bits : {"16", "24"}) {
        const std::string source = freshPath(std::string("src") + bits + ".wav");
        run(std::string("sox -n -r 48000 -c 2 -b ") + bits + " '" + source + "' synth 0.51 whitenoise");
        const std::string s302 = freshPath(std::string("f") + bits + ".302");
        int status = -1;
        // ffmpeg treats its 302M encoder as experimental and runs it only with "-strict -2". "-f
        // data" stores the bare frames without a container.
        run("ffmpeg -v error -i '" + source + "' -map 0:a -c:a s302m -strict -2 -f data '" + s302 + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        // The reference is the WAV the frames were made from, so the test relies on ffmpeg's
        // encoder but not on its 302M decoder.
        EXPECT_EQ(dumpAudio(s302), ffmpegDecode(source, "s32le")) << bits;
    }
}

// AAC decoders may round differently, so the samples are allowed a small difference here, while
// the stored formats in the other tests must match exactly.
TEST(AdvAudioPlugin, ReadsAdtsAndSegmentListsAsFfmpegDecodesThem)
{
    const std::string aac = freshPath("tone.aac");
    run("ffmpeg -v error -f lavfi -i sine=f=440:d=3:r=48000 -ac 2 -c:a aac -b:a 128k -f adts '" + aac + "'");
    const std::vector<uint8_t> theirs = ffmpegDecode(aac, "s32le");
    const std::vector<uint8_t> ours = dumpAudio(aac);
    // The frames are indexed: the length is exact.
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_LE(largestDifference16(ours, theirs), 2);

    // The same stream cut into segments of a list whose path begins "tams".
    const std::string folder = freshPath("seg");
    // Creates the outer folder and the one inside it in one go; ffmpeg writes both the list and
    // its parts into the inner one.
    run("mkdir -p '" + folder + "/tamsclip'");
    int status = -1;
    run("ffmpeg -v error -i '" + aac + "' -c copy -f segment -segment_time 1 -segment_format adts "
        "-segment_list '" + folder + "/tamsclip/list.m3u8' '" + folder + "/tamsclip/part%03d.aac' 2>&1",
        &status);
    ASSERT_EQ(status, 0);
    // The list is named by a relative path, because the path itself has to begin with "tams"; the
    // folder it is relative to is passed separately.
    const std::vector<uint8_t> listed = dumpAudio("tamsclip/list.m3u8", folder);
    // The listed stream may fall short by up to 2048 sample frames of 8 bytes, the length of two
    // AAC frames of 1024 samples in 32-bit stereo. The single file above gets no such allowance.
    EXPECT_GE(listed.size() + 2048 * 8, theirs.size());
    EXPECT_LE(largestDifference16(listed, theirs), 2);
}

TEST(AdvAudioPlugin, WritesFilesOutsideToolsReadBack)
{
    struct WriteCase
    {
        const char *source;
        const char *target;
        const char *codec;
        const char *channels;
    };
    const WriteCase cases[] = {
        {"sox -n -r 48000 -c 2 -b 16 $OUT synth 0.7 whitenoise", "out16.wav", "pcm_s16le", "2"},
        {"sox -n -r 48000 -c 6 -b 24 $OUT synth 0.7 whitenoise", "out6.wav", "pcm_s24le", "6"},
        {"sox -n -r 48000 -c 8 -b 24 $OUT synth 0.7 whitenoise", "out8.bwf", "pcm_s24le", "8"},
        {"sox -n -r 48000 -c 2 -b 16 $OUT synth 0.7 whitenoise", "out2.bwf", "pcm_s16le", "2"},
    };
    for (const WriteCase &c : cases) {
        // The source gets the same name in each case; the target name comes from the table and its
        // ending chooses what is written.
        const std::string source = make({"source.wav", c.source});
        const std::string target = freshPath(c.target);
        int status = -1;
        const std::string log = mfdump("convert '" + source + "' '" + target + "'", &status);
        ASSERT_EQ(status, 0) << log;
        auto probed = ffprobeEntries(target, {{"codec_name", "channels", "duration_ts"}, {}});
        EXPECT_EQ(probed["codec_name"], c.codec) << c.target;
        EXPECT_EQ(probed["channels"], c.channels) << c.target;
        // 0.7 seconds at 48 kHz is 33600 samples, so neither a lost tail nor padding at the end
        // would pass.
        EXPECT_EQ(probed["duration_ts"], "33600") << c.target;
        const auto decoded = ffmpegDecodeEach({{target, "s32le"}, {source, "s32le"}});
        const std::vector<uint8_t> &written = decoded[0], &expected = decoded[1];
        EXPECT_EQ(written, expected) << c.target;
        // sox reads the same samples.
        const std::string a = run("sox '" + target + "' -t s32 - | md5sum");
        const std::string b = run("sox '" + source + "' -t s32 - | md5sum");
        EXPECT_EQ(a, b) << c.target;
        // What we write we read.
        EXPECT_EQ(dumpAudio(target), expected) << c.target;
        // Only the stereo targets go through Python's wave module. For each file it prints the
        // frame count and a hash of the stored frames, which compares the bytes in the file and
        // not a decoded form of them.
        if (std::strcmp(c.channels, "2") == 0) {
            // One Python run reads both files: a line for each.
            const std::string frames = run("python3 -c \"import wave,hashlib,sys\n"
                                           "for p in sys.argv[1:]:\n"
                                           " w=wave.open(p); print(w.getnframes(), "
                                           "hashlib.md5(w.readframes(w.getnframes())).hexdigest())\" '" +
                                           target + "' '" + source + "'");
            const size_t firstLine = frames.find('\n');
            // Without this check a missing newline would make firstLine + 1 wrap round to 0, and
            // the comparison below would no longer set one file against the other.
            ASSERT_NE(firstLine, std::string::npos) << frames;
            EXPECT_EQ(frames.substr(0, firstLine + 1), frames.substr(firstLine + 1)) << c.target;
        }
    }
}

TEST(AdvAudioPlugin, A302FileItWritesReadsBackAsTheSameSamples)
{
    // Written as 302M frames of 1920 samples: the same bytes as ffmpeg's
    // encoder gives for frames of that size, and the same samples back.
    for (const auto &[channels, bits] : {std::pair<int, int>{2, 16}, {6, 16}, {8, 24}, {2, 24}}) {
        const std::string name = std::to_string(channels) + "x" + std::to_string(bits);
        SCOPED_TRACE(name);
        const std::string source = freshPath("src" + name + ".wav");
        // Half a second is 24000 samples, or twelve frames of 1920 and a last one of 960, so the
        // short frame at the end is covered as well.
        run("sox -n -r 48000 -c " + std::to_string(channels) + " -b " + std::to_string(bits) + " '" + source +
            "' synth 0.5 whitenoise");
        const std::string target = freshPath("back" + name + ".302");
        int status = -1;
        const std::string log = mfdump("convert '" + source + "' '" + target + "'", &status);
        ASSERT_EQ(status, 0) << log;
        EXPECT_EQ(dumpAudio(target), ffmpegDecode(source, "s32le"));
        const std::string reference = freshPath("ffmpeg" + name + ".302");
        // asetnsamples regroups the audio into frames of 1920 samples, the size the plug-in
        // writes. With p=0 the last frame keeps its 960 samples; padding it with silence would
        // make the two files differ.
        run("ffmpeg -v error -i '" + source + "' -map 0:a -af asetnsamples=n=1920:p=0 -c:a s302m -strict -2 -f data '" +
                reference + "' 2>&1",
            &status);
        ASSERT_EQ(status, 0);
        // Compared inside EXPECT_TRUE, so a mismatch prints this short message and not the
        // contents of both files.
        EXPECT_TRUE(readFileBytes(target) == readFileBytes(reference)) << "frames differ from ffmpeg's";
    }
}

// A ".302" from 20- or 24-bit 302M frames (delivered in 32-bit words) is
// framed at its valid depth: the same samples and layout back, and the
// same bytes as ffmpeg's encoder gives at that depth. 32-bit PCM, which
// 302M cannot carry, is refused and mfdump says so with status 1.
TEST(AdvAudioPlugin, A302FromDeeperSamplesIsFramedAtTheirValidDepth)
{
    for (const auto &[channels, bits] : {std::pair<int, int>{6, 24}, {2, 24}, {6, 20}, {2, 20}}) {
        const std::string name = std::to_string(channels) + "x" + std::to_string(bits);
        SCOPED_TRACE(name);
        const std::string wav = freshPath("deep" + name + ".wav");
        // The WAV has 24 bits for the 20-bit cases too; the depth is reduced later by the option
        // given to the 302M encoder.
        run("sox -n -r 48000 -c " + std::to_string(channels) + " -b 24 '" + wav + "' synth 0.5 whitenoise");
        const std::string depth = " -bits_per_raw_sample " + std::to_string(bits);
        // The source and, framed at 1920 samples, the reference from one run.
        const std::string source = freshPath("deep" + name + ".302");
        const std::string reference = freshPath("deepref" + name + ".302");
        int status = -1;
        // ffmpeg options apply to the output that follows them, so the codec and depth are
        // repeated for the second file. Only the reference is regrouped to 1920 samples; the
        // source keeps the frame size ffmpeg chose, and the plug-in has to do the reframing
        // itself.
        run("ffmpeg -v error -i '" + wav + "' -map 0:a -c:a s302m -strict -2" + depth + " -f data '" + source +
                "' -map 0:a -af asetnsamples=n=1920:p=0 -c:a s302m -strict -2" + depth + " -f data '" + reference +
                "' 2>&1",
            &status);
        ASSERT_EQ(status, 0);
        const std::string target = freshPath("deepback" + name + ".302");
        const std::string log = mfdump("convert '" + source + "' '" + target + "'", &status);
        ASSERT_EQ(status, 0) << log;
        // The message that the refused 32-bit file must produce below must not appear for depths
        // that 302M can carry.
        EXPECT_EQ(log.find("cannot be framed"), std::string::npos) << log;
        // Both sides are read through the plug-in, so this shows that nothing was lost between
        // them; the byte comparison with ffmpeg's file is the independent check.
        EXPECT_EQ(dumpAudio(target), dumpAudio(source));
        EXPECT_TRUE(readFileBytes(target) == readFileBytes(reference)) << "frames differ from ffmpeg's";
    }

    const std::string wide = freshPath("s32.wav");
    run("sox -n -r 48000 -c 2 -b 32 '" + wide + "' synth 0.2 whitenoise");
    const std::string refused = freshPath("s32.302");
    int status = -1;
    // The source is an ordinary WAV that reads well elsewhere in these tests, so the refusal
    // concerns the target format. Both the exit status and the message are checked, since a script
    // sees the first and a user the second.
    const std::string log = mfdump("convert '" + wide + "' '" + refused + "'", &status);
    EXPECT_EQ(status, 1) << log;
    EXPECT_NE(log.find("cannot be framed as 302M"), std::string::npos) << log;
}
