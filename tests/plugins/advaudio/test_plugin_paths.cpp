// CMFAdvAudio's less travelled paths, each checked against what ffmpeg or
// ffprobe read from the same files: pair-at-a-time writing through the two
// shared caches, writes placed by time code into a file others wrote,
// repeat counts, REOPEN, the PAUSE/STOP file move, the playback file name
// and film chunks.
#include "objecthelpers.h"

#include <mcvalues.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

using namespace advaudio_test;

namespace {

constexpr uint32_t kFrameSamples = 1920; // one frame at 25 frames per second, 48 kHz

// Runs a shell command whose output path is written as $OUT and returns that path. The command
// must contain $OUT, since a failed find() would make replace() throw, and only its first
// occurrence is replaced. A failing command is recorded with its log but does not stop the test,
// because EXPECT lets a function that returns a value go on.
std::string make(const std::string &name, const std::string &command)
{
    const std::string path = freshPath(name);
    std::string line = command;
    // The quotes belong to the replacement, so commands write $OUT bare.
    line.replace(line.find("$OUT"), 4, "'" + path + "'");
    int status = -1;
    const std::string log = run(line + " 2>&1", &status);
    EXPECT_EQ(status, 0) << line << "\n" << log;
    return path;
}

// A WAV that ffmpeg makes from random raw samples, so that every channel
// differs from every other ("s16le" or "s24le").
std::string randomWav(const std::string &name, uint32_t channels, const std::string &raw, uint32_t seconds10,
                      uint32_t seed)
{
    // Any format name other than "s24le" counts as two bytes a sample, so a new format needs its
    // own size here.
    const uint32_t bytes = raw == "s24le" ? 3 : 2;
    const std::string input = freshPath(name + ".raw");
    // seconds10 counts tenths of a second, 4800 sample frames each at 48 kHz: 30 gives 144000
    // frames, or three seconds.
    writeFileBytes(input, testSignal(size_t(4800) * seconds10, channels, bytes, seed));
    return make(name, "ffmpeg -v error -f " + raw + " -ar 48000 -ac " + std::to_string(channels) + " -i '" + input +
                          "' -c:a pcm_" + raw + " $OUT");
}

// Any failure of stat(), not just a missing file, counts as "does not exist".
bool exists(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// One pair of interleaved frames of `channels` samples of `bytes` each.
std::vector<uint8_t> pairOf(const std::vector<uint8_t> &all, uint32_t channels, uint32_t bytes, uint32_t pair,
                            size_t first, size_t frames)
{
    // Two samples for each frame, whatever the channel count: 1920 frames of 4-byte samples take
    // 15360 bytes.
    std::vector<uint8_t> out(frames * 2 * bytes);
    // Walks whole sample frames in the source and copies the two neighbouring samples of the pair.
    // With 6 channels of 4 bytes, pair 1 of sample frame 10 starts at byte (10 * 6 + 2) * 4 = 248.
    for (size_t i = 0; i < frames; ++i)
        std::memcpy(out.data() + i * 2 * bytes, all.data() + ((first + i) * channels + 2 * pair) * bytes, 2 * bytes);
    return out;
}

// Every sample of a file, all channels, as the plug-in delivers them.
std::vector<uint8_t> readAll(HMFFILE file, uint32_t mask, uint32_t frameBytes, uint32_t length)
{
    // Reads in blocks of up to 4800 sample frames and joins them. frameBytes is the size of one
    // sample frame over the channels in the mask, such as 24 for six channels in 32-bit words. A
    // failed read gives an empty vector, which then fails the caller's comparison with a reference
    // that has samples.
    std::vector<uint8_t> out;
    for (uint32_t at = 0; at < length; at += 4800) {
        // The last block is cut to what is left: a length of 14000 is read as 4800, 4800 and 4400.
        const uint32_t count = std::min(4800u, length - at);
        Frame frame(size_t(count) * frameBytes);
        if (mfReadFrame(file, at, count, mask, 0, frame.record.get(), nullptr) != 0)
            return {};
        // Takes as many bytes as the record reports, not the size of the buffer, so a short
        // delivery shows up as a difference in length.
        out.insert(out.end(), frame.data.begin(), frame.data.begin() + frame.record->dataSize);
    }
    return out;
}

// The result code of mfGetFileInfo is not looked at here. The record starts zeroed, so fields the
// call leaves alone read as 0.
HKXAUDIO fileAudio(HMFFILE file)
{
    HKXSYSTEM sys{};
    HKXVIDEO video{};
    HKXAUDIO audio{};
    mfGetFileInfo(file, 0, &sys, &video, &audio, nullptr);
    return audio;
}

// Builds a zeroed command block. The zeroes matter to callers that copy a path in with strncpy,
// since the bytes behind the path then end the string. valueId is needed just for the commands
// that get or set a value.
std::unique_ptr<MEDIACMD> command(uint32_t code, uint32_t valueId = 0)
{
    auto cmd = std::make_unique<MEDIACMD>();
    std::memset(cmd.get(), 0, sizeof(MEDIACMD));
    cmd->command = code;
    cmd->valueId = valueId;
    return cmd;
}

// The name field of a command block (byte 85).
char *nameField(MEDIACMD &cmd)
{
    // text therefore starts at byte 76 of the block. REOPEN takes its path from the start of text,
    // while the other commands in these tests keep theirs in this field.
    return cmd.text + 9;
}

} // namespace

// Each write carries two of the six channels for one video frame, so three calls at the same
// sample position have to end up in one interleaved block. The order of the pairs changes from
// case to case and must not show in the file.
TEST(AdvAudioPaths, PairAtATimeWritingInterleavesEveryPair)
{
    // Six different 24-bit channels of three seconds, written pair by pair for every
    // frame in several orders, once with a jump over a second and a half.
    const std::string source = randomWav("pairs_source.wav", 6, "s24le", 30, 1);
    // Decoded to 32-bit words, the form in which the pairs are handed to the plug-in although the
    // file is created with 24 bits. One sample frame of six channels is then 24 bytes, the step
    // used in the rest of this test.
    const std::vector<uint8_t> all = ffmpegDecode(source, "s32le");
    ASSERT_EQ(all.size(), 144000u * 6 * 4);
    const struct
    {
        const char *name;
        std::vector<uint32_t> order;
        // The range is half open, and two equal bounds leave nothing out. 30 to 66 drops 36
        // frames, which is 69120 sample frames.
        uint32_t skipFrom, skipTo; // frames left out, a jump in the write position
    } cases[] = {
        {"in order", {0, 1, 2}, 0, 0},
        {"last pair first", {2, 0, 1}, 0, 0},
        {"first pair last", {1, 2, 0}, 0, 0},
        {"jump", {0, 1, 2}, 30, 66},
    };
    for (const auto &c : cases) {
        const std::string target = freshPath("pairs.wav");
        HMFFILE file = createAudioFile(target, 0x3F, pcmRecord(6, 24));
        ASSERT_NE(file, nullptr) << c.name;
        std::vector<uint8_t> expected = all;
        // 75 frames of 1920 samples make up the 144000 samples of the source.
        for (uint32_t f = 0; f < 75; ++f) {
            if (f >= c.skipFrom && f < c.skipTo) {
                // Samples that were never written must read back as silence, so the skipped frames
                // are zeroed in the expected data.
                std::fill(expected.begin() + f * kFrameSamples * 24, expected.begin() + (f + 1) * kFrameSamples * 24, 0);
                continue;
            }
            for (uint32_t pair : c.order) {
                Frame frame(pairOf(all, 6, 4, pair, size_t(f) * kFrameSamples, kFrameSamples));
                frame.record->frame = f;
                // The mask picks the pair: 0x03, 0x0C and 0x30 for pairs 0, 1 and 2. The position
                // is the same for all three and moves on only with the frame.
                ASSERT_EQ(mfWriteFrameUnc(file, f * kFrameSamples, kFrameSamples, 3u << (2 * pair), 0,
                                          frame.record.get(), nullptr, 0),
                          0u)
                    << c.name << " frame " << f << " pair " << pair;
            }
        }
        // Closed before the outside tools look at the file, so they judge what is finally left on
        // disk.
        mfClose(file);
        EXPECT_EQ(ffprobeStream(target, "channels"), "6") << c.name;
        EXPECT_EQ(ffprobeStream(target, "duration_ts"), "144000") << c.name;
        const std::vector<uint8_t> written = ffmpegDecode(target, "s32le");
        ASSERT_EQ(written.size(), expected.size()) << c.name;
        // Compares one sample frame at a time, so that a failure names the first wrong position
        // instead of printing megabytes. The size check above keeps the iterators inside both
        // vectors.
        for (size_t i = 0; i < written.size(); i += 24)
            ASSERT_TRUE(std::equal(written.begin() + i, written.begin() + i + 24, expected.begin() + i))
                << c.name << ": first wrong sample frame " << i / 24;
        // Only the jump case has a nonzero skipTo. Leaving frames out is accepted, but it has to
        // leave a warning in the log.
        if (c.skipTo) {
            EXPECT_NE(logText().find("CAUTION(kvx_AdvAudio): Unexpected jump in write sample"), std::string::npos);
        }
    }
}

// The time reference of 172800000 samples is 3600 seconds at 48 kHz, or frame 90000 at 25 frames
// per second. A write stamped 90010 thus belongs to frame 10 of the clip, at sample 19200 and byte
// 76800 of the decoded audio.
TEST(AdvAudioPaths, TimecodePlacesWritesIntoAFileOthersWrote)
{
    // A Broadcast Wave by ffmpeg starting at 01:00:00:00 (25 frames per
    // second); frames 0, 10, 20 and 47 are overwritten by their time codes,
    // whatever the sample number says.
    const std::string path = make("others.wav", "ffmpeg -v error -f lavfi -i anoisesrc=d=2:r=48000 -ac 2 "
                                                "-c:a pcm_s16le -write_bext 1 -metadata time_reference=172800000 "
                                                "-metadata description=sSPEED=025.000 $OUT");
    std::vector<uint8_t> expected = ffmpegDecode(path, "s16le");
    ASSERT_EQ(expected.size(), 96000u * 4);
    // Holds the whole file as it was before the writes. Its size is compared with the size
    // afterwards, because overwriting in place must not make the file grow or shrink.
    const std::vector<uint8_t> header = readFileBytes(path);

    Plugin plugin;
    CAMediaFile *object = plugin.create();
    ASSERT_EQ(object->Open(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0), 0u);
    HKXSYSTEM sys{};
    HKXVIDEO video{};
    // The rate is passed as the fraction 25/1, which matches the count used for the time codes
    // below, and it is set before the first write.
    video.rate = 25;
    video.scale = 1;
    ASSERT_EQ(object->SetSysInfo(0, &sys, &video, nullptr, nullptr), 0u);
    const struct
    {
        uint32_t start; // what the caller passes as the sample number
        uint32_t frameOfClip;
        // The positions are not in rising order, and the last write goes back to the start of the
        // clip. Frame 47 ends at sample 92160, still inside the 96000 of the file.
        uint32_t seed;
    } writes[] = {{0xFFFFFFFF, 10, 1}, {5, 20, 2}, {0, 47, 3}, {0xFFFFFFFF, 0, 4}};
    for (const auto &w : writes) {
        Frame frame(testSignal(kFrameSamples, 2, 2, w.seed));
        frame.record->altTimeCode = 90000 + w.frameOfClip;
        ASSERT_EQ(object->Write(w.start, kFrameSamples, 3, 0, frame.record.get(), nullptr), 0u);
        // The record comes back with the position actually used, counted in samples and not in
        // video frames: 19200 for frame 10.
        EXPECT_EQ(frame.record->frame, w.frameOfClip * kFrameSamples);
        // The reference is patched at the same place, so the final comparison also proves that the
        // samples between the writes were left alone.
        std::copy(frame.data.begin(), frame.data.end(), expected.begin() + w.frameOfClip * kFrameSamples * 4);
    }
    EXPECT_EQ(object->Close(), 0u);
    plugin.destroy(object);

    EXPECT_EQ(ffprobeFormatTag(path, "time_reference"), "172800000");
    EXPECT_EQ(ffprobeStream(path, "duration_ts"), "96000");
    const std::vector<uint8_t> after = readFileBytes(path);
    ASSERT_EQ(after.size(), header.size());
    EXPECT_EQ(ffmpegDecode(path, "s16le"), expected);
}

// framesLeft acts as the repeat count on writing. 0 and 1 both mean a single copy, 2 to 59 mean
// that many copies, and 60 falls back to one; the table holds both ends of the range.
TEST(AdvAudioPaths, RepeatCountWritesTheFrameAgain)
{
    const struct
    {
        uint32_t repeat;
        uint32_t copies;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {59, 59}, {60, 1}};
    for (const auto &c : cases) {
        const std::string path = freshPath("repeat.wav");
        HMFFILE file = createAudioFile(path, 3, pcmRecord(2, 16));
        ASSERT_NE(file, nullptr);
        const std::vector<uint8_t> first = testSignal(kFrameSamples, 2, 2, 7);
        Frame frame(first);
        frame.record->frame = 5;
        frame.record->timeCode = 5;
        frame.record->altTimeCode = 1005;
        frame.record->framesLeft = c.repeat;
        ASSERT_EQ(mfWriteFrameUnc(file, 0, kFrameSamples, 3, 0, frame.record.get(), nullptr, 0), 0u);
        // The record is moved on to the last copy. For a count of 3 it comes back with sample
        // position 2 * 1920 = 3840 and the alternate time code 1007, although frame went in as 5.
        EXPECT_EQ(frame.record->frame, (c.copies - 1) * kFrameSamples) << c.repeat;
        EXPECT_EQ(frame.record->altTimeCode, 1005 + c.copies - 1) << c.repeat;
        // The next frame appends behind the copies.
        const std::vector<uint8_t> next = testSignal(kFrameSamples, 2, 2, 8);
        Frame after(next);
        // A start of 0xFFFFFFFF means "append". It has to land behind the last copy, at 3 * 1920 =
        // 5760 for a count of 3, not behind the first one.
        ASSERT_EQ(mfWriteFrameUnc(file, 0xFFFFFFFF, kFrameSamples, 3, 0, after.record.get(), nullptr, 0), 0u);
        mfClose(file);

        std::vector<uint8_t> expected;
        for (uint32_t i = 0; i < c.copies; ++i)
            expected.insert(expected.end(), first.begin(), first.end());
        expected.insert(expected.end(), next.begin(), next.end());
        EXPECT_EQ(ffmpegDecode(path, "s16le"), expected) << c.repeat;
    }
}

// The second file differs in channels, sample rate and depth, so any layout kept over from the
// first file would show in the audio record or in the samples.
TEST(AdvAudioPaths, ReopenMovesTheObjectToAnotherFile)
{
    const std::string first = make("first.wav", "sox -n -r 48000 -c 2 -b 16 $OUT synth 0.5 whitenoise");
    const std::string second = make("second.wav", "sox -n -r 44100 -c 6 -b 24 $OUT synth 0.3 whitenoise");
    HMFFILE file = openForReading(first);
    ASSERT_NE(file, nullptr);
    auto cmd = command(MCMD_REOPEN);
    // Copying at most one byte less than the field keeps its last byte zero, as command() cleared
    // it.
    std::strncpy(cmd->text, second.c_str(), sizeof cmd->text - 1);
    mfSetMode(file, cmd.get());
    // The outcome of REOPEN is read from the value field of the block, where 0 is success; the
    // return value of mfSetMode is not used for it.
    EXPECT_EQ(cmd->value, 0);
    const HKXAUDIO audio = fileAudio(file);
    EXPECT_EQ(audio.channels, 6u);
    EXPECT_EQ(audio.samplesPerSec, 44100u);
    EXPECT_EQ(readAll(file, 0x3F, 24, audio.length), ffmpegDecode(second, "s32le"));

    // A path that does not open leaves a closed object that refuses reads.
    std::strncpy(cmd->text, (second + ".missing").c_str(), sizeof cmd->text - 1);
    mfSetMode(file, cmd.get());
    EXPECT_NE(cmd->value, 0);
    // The buffer has room for 4800 sample frames of six 32-bit channels, so a read refused here is
    // not refused for want of space.
    Frame frame(4800 * 24);
    EXPECT_NE(mfReadFrame(file, 0, 4800, 0x3F, 0, frame.record.get(), nullptr), 0u);
    mfClose(file);
}

// Only the folder of the given name counts: the file is called take.wav in the new place, not
// other.wav. Recording starts again from nothing there, so the ten frames written before the
// command must not appear in the result.
TEST(AdvAudioPaths, PauseAndStopWithANameRestartTheRecordingInAnotherFolder)
{
    for (const uint32_t code : {uint32_t(MCMD_PAUSE), uint32_t(MCMD_STOP)}) {
        const std::string from = freshPath("from");
        const std::string to = freshPath("to");
        mkdir(from.c_str(), 0700);
        mkdir(to.c_str(), 0700);
        HMFFILE file = createAudioFile(from + "/take.wav", 3, pcmRecord(2, 16));
        ASSERT_NE(file, nullptr);
        for (uint32_t f = 0; f < 10; ++f) {
            // Seeds 0 to 9 here and 100 to 104 after the command give different signals, so old
            // samples left in the new file would be noticed.
            Frame frame(testSignal(kFrameSamples, 2, 2, f));
            ASSERT_EQ(mfWriteFrameUnc(file, f * kFrameSamples, kFrameSamples, 3, 0, frame.record.get(), nullptr, 0),
                      0u);
        }
        auto cmd = command(code);
        std::strncpy(nameField(*cmd), (to + "/other.wav").c_str(), 200);
        mfSetMode(file, cmd.get());
        EXPECT_FALSE(exists(from + "/take.wav")) << code;
        EXPECT_TRUE(exists(to + "/take.wav")) << code;

        std::vector<uint8_t> expected;
        for (uint32_t f = 0; f < 5; ++f) {
            const std::vector<uint8_t> samples = testSignal(kFrameSamples, 2, 2, 100 + f);
            expected.insert(expected.end(), samples.begin(), samples.end());
            Frame frame(samples);
            // Appending must begin at sample 0 of the restarted recording. Five frames then give
            // the duration of 5 * 1920 = 9600 checked below.
            ASSERT_EQ(mfWriteFrameUnc(file, 0xFFFFFFFF, kFrameSamples, 3, 0, frame.record.get(), nullptr, 0), 0u);
        }
        // Asking for the playback file returns 1 and puts the path into the name field of the same
        // block, which shows that the object itself follows the move.
        auto get = command(MCMD_GET_VALUE, MCV_PLAYBACK_FILE);
        EXPECT_EQ(mfSetMode(file, get.get()), 1u);
        EXPECT_EQ(std::string(nameField(*get)), to + "/take.wav");
        mfClose(file);
        EXPECT_EQ(ffprobeStream(to + "/take.wav", "duration_ts"), "9600") << code;
        EXPECT_EQ(ffmpegDecode(to + "/take.wav", "s16le"), expected) << code;
    }
}

TEST(AdvAudioPaths, PlaybackFileNameSwitchesWhatIsRead)
{
    // Two files of one layout: after the switch every read, of all channels
    // or of a pair, comes from the other file, whatever the caches held.
    const std::string a = randomWav("a.wav", 6, "s16le", 5, 2);
    const std::string b = randomWav("b.wav", 6, "s16le", 5, 3);
    const std::vector<uint8_t> fromA = ffmpegDecode(a, "s16le"), fromB = ffmpegDecode(b, "s16le");
    ASSERT_NE(fromA, fromB);
    HMFFILE file = openForReading(a);
    ASSERT_NE(file, nullptr);
    // One length serves for both files, as each is made with 24000 sample frames.
    const uint32_t length = fileAudio(file).length;
    // Apart from checking the first file, this reads it to the end before the switch, so samples
    // still held from it would turn up in the reads that follow.
    ASSERT_EQ(readAll(file, 0x3F, 12, length), fromA);

    auto set = command(MCMD_SET_VALUE, MCV_PLAYBACK_FILE);
    // A name that cannot be opened is answered with 0, and the same block is then used again with
    // a good one. strncpy fills the rest of the 200 bytes with zeroes, so nothing of the longer
    // name remains.
    std::strncpy(nameField(*set), (b + ".missing").c_str(), 200);
    EXPECT_EQ(mfSetMode(file, set.get()), 0u);
    std::strncpy(nameField(*set), b.c_str(), 200);
    EXPECT_EQ(mfSetMode(file, set.get()), 1u);
    EXPECT_EQ(readAll(file, 0x3F, 12, length), fromB);
    Frame pair(4800 * 4);
    // Mask 0x30 asks for the third pair alone, 4 bytes a sample frame. Starting at sample 100 sets
    // this read across the 4800-sample blocks read before.
    ASSERT_EQ(mfReadFrame(file, 100, 4800, 0x30, 0, pair.record.get(), nullptr), 0u);
    EXPECT_EQ(pair.data, pairOf(fromB, 6, 2, 2, 100, 4800));

    // An empty name goes back to the object's own file and says which.
    std::memset(nameField(*set), 0, 200);
    EXPECT_EQ(mfSetMode(file, set.get()), 1u);
    // The name field is an output as well: it went in empty and comes back with the path of the
    // file now being read.
    EXPECT_EQ(std::string(nameField(*set)), a);
    EXPECT_EQ(readAll(file, 0x3F, 12, length), fromA);
    mfClose(file);
}

// The start time code is the one hour of the bext chunk counted at the chosen rate, less the
// configured offset: 3600 * 24 = 86400 with film rate 24, and 3600 * 25 - 25 = 89975 with rate 25
// and offset 25. The order of the chunks matters too, since a film chunk in front of bext gives a
// start of 0.
TEST(AdvAudioPaths, FilmChunkChoosesTheTimecodeType)
{
    // Chunks put in front of "data" of a sox file by Python: a bext chunk
    // with TimeReference 01:00:00 and a film chunk whose bytes 278-279
    // (from its header) name the rate.
    const std::string source = make("film_source.wav", "sox -n -r 48000 -c 2 -b 16 $OUT synth 0.2 whitenoise");
    const std::vector<uint8_t> samples = ffmpegDecode(source, "s16le");
    const struct
    {
        const char *name;
        const char *chunks; // b = bext, fXY = film with rate bytes X and Y
        uint32_t offset;    // "TimeCodeOffset"
        uint32_t type;
        uint32_t start;
    } cases[] = {
        {"bext, film 24", "b f24", 0, 1, 86400},
        {"bext, film 25, offset 25", "b f25", 25, 8, 90000 - 25},
        {"film 30 before bext", "f30 b", 0, 2, 0},
        {"bext alone", "b", 0, 8, 90000},
    };
    for (const auto &c : cases) {
        const std::string path = freshPath("film.wav");
        // The script takes the source, the target and the chunk list as arguments and inserts the
        // chunks in the order listed. Both bodies have an even length, 602 and 300 bytes, so no
        // RIFF pad byte is needed. The size at byte 4 is rewritten afterwards, as it has to cover
        // the added chunks.
        const std::string script =
            "import struct,sys\n"
            "d=open(sys.argv[1],'rb').read()\n"
            "i=d.find(b'data')\n"
            "extra=b''\n"
            "for k in sys.argv[3].split():\n"
            "  if k=='b':\n"
            "    body=bytearray(602); body[0:14]=b'sSPEED=025.000'; body[338:346]=struct.pack('<Q',172800000)\n"
            "    extra+=b'bext'+struct.pack('<I',len(body))+bytes(body)\n"
            "  else:\n"
            "    body=bytearray(300); body[270:272]=k[1:3].encode()\n"
            "    extra+=b'film'+struct.pack('<I',len(body))+bytes(body)\n"
            "out=d[:i]+extra+d[i:]\n"
            "out=out[:4]+struct.pack('<I',len(out)-8)+out[8:]\n"
            "open(sys.argv[2],'wb').write(out)\n";
        // Run from a file, the script's own quotes never meet the shell.
        writeFileBytes(path + ".py", std::vector<uint8_t>(script.begin(), script.end()));
        int status = -1;
        run("python3 '" + path + ".py' '" + source + "' '" + path + "' '" + c.chunks + "'", &status);
        ASSERT_EQ(status, 0) << c.name;
        // Checks the fixture itself: the inserted chunks must not disturb the audio, otherwise a
        // later failure would say nothing about the plug-in.
        ASSERT_EQ(ffmpegDecode(path, "s16le"), samples) << c.name;

        // A copy, because the call takes a pointer to a value it may change and the table is
        // const. Every case writes the setting before opening its file, zero included, so the 25
        // of one case does not reach the next.
        uint32_t offset = c.offset;
        kvCFGValueDword(KVCFG_SHARED, "Orvanta\\PlugIns\\KVAdvAudio", "TimeCodeOffset", &offset, KVCFG_WRITE);
        HMFFILE file = openForReading(path);
        ASSERT_NE(file, nullptr) << c.name;
        HKXSYSTEM sys{};
        HKXVIDEO video{};
        HKXAUDIO audio{};
        HKXINFO info{};
        ASSERT_EQ(mfGetFileInfo(file, 0, &sys, &video, &audio, &info), 0u);
        EXPECT_EQ(info.tcType, c.type) << c.name;
        EXPECT_EQ(info.startTimecode, c.start) << c.name;
        EXPECT_EQ(readAll(file, 3, 4, audio.length), samples) << c.name;
        HKXINFO empty{};
        hkxInfoSet(&info, &empty);
        mfClose(file);
    }
    // The setting lives in the shared configuration and outlasts this test, so it is put back to
    // 0.
    uint32_t zero = 0;
    kvCFGValueDword(KVCFG_SHARED, "Orvanta\\PlugIns\\KVAdvAudio", "TimeCodeOffset", &zero, KVCFG_WRITE);
}

// Seven frames in segments of four give take.wav with frames 0 to 3 and take_001.wav with frames 4
// to 6. When writing by pairs, the change of file must fall between the last pair of frame 3 and
// the first pair of frame 4, with the three pairs of a frame staying together.
TEST(AdvAudioPaths, SegmentsOfASixChannelRecordingWrittenWholeOrByPairs)
{
    // Segments of four frames; frames written with all channels at once, or
    // pair by pair, each segment a whole six-channel file.
    const std::string source = randomWav("segments_source.wav", 6, "s16le", 3, 4);
    const std::vector<uint8_t> all = ffmpegDecode(source, "s16le");
    ASSERT_EQ(all.size(), 14400u * 12);
    for (const bool byPairs : {false, true}) {
        const std::string folder = freshPath(byPairs ? "pairs" : "whole");
        mkdir(folder.c_str(), 0700);
        HMFFILE file = createAudioFile(folder + "/take.wav", 0x3F, pcmRecord(6, 16));
        ASSERT_NE(file, nullptr);
        // The segment length is set after the file is created and before the first write.
        auto cmd = command(MCMD_SET_VALUE, MCV_SEGMENT_FRAMES);
        cmd->value = 4;
        EXPECT_EQ(mfSetMode(file, cmd.get()), 1u);
        for (uint32_t f = 0; f < 7; ++f) {
            const size_t first = size_t(f) * kFrameSamples;
            if (!byPairs) {
                // Six 16-bit channels make 12 bytes a sample frame, so a whole video frame is
                // 23040 bytes.
                Frame frame(std::vector<uint8_t>(all.begin() + first * 12, all.begin() + (first + kFrameSamples) * 12));
                frame.record->frame = f;
                ASSERT_EQ(mfWriteFrameUnc(file, uint32_t(first), kFrameSamples, 0x3F, 0, frame.record.get(), nullptr, 0),
                          0u);
                continue;
            }
            for (uint32_t pair = 0; pair < 3; ++pair) {
                Frame frame(pairOf(all, 6, 2, pair, first, kFrameSamples));
                frame.record->frame = f;
                ASSERT_EQ(mfWriteFrameUnc(file, uint32_t(first), kFrameSamples, 3u << (2 * pair), 0,
                                          frame.record.get(), nullptr, 0),
                          0u);
            }
        }
        mfClose(file);
        const struct
        {
            const char *name;
            // first and frames count sample frames: the second file starts at 7680 and has 5760.
            size_t first, frames;
        } files[] = {{"take.wav", 0, 4 * kFrameSamples}, {"take_001.wav", 4 * kFrameSamples, 3 * kFrameSamples}};
        for (const auto &s : files) {
            const std::string path = folder + "/" + s.name;
            EXPECT_EQ(ffprobeStream(path, "channels"), "6") << s.name << " " << byPairs;
            EXPECT_EQ(ffmpegDecode(path, "s16le"),
                      std::vector<uint8_t>(all.begin() + s.first * 12, all.begin() + (s.first + s.frames) * 12))
                << s.name << " " << byPairs;
        }
    }
}

// A location query returns where samples lie in the file, and that only makes sense when the
// stored bytes equal the delivered ones. The refused cases answer 0xFFFFFFFF.
TEST(AdvAudioPaths, LocationQueryAnswersOnlyForSamplesStoredAsDelivered)
{
    // Stored PCM (a WAV, a raw ".pcm" the plug-in wrote) is located; 302M
    // frames (ffmpeg's, or a ".302" the plug-in wrote) and AAC are not
    // samples in the file and are refused.
    const std::string wav = make("located.wav", "sox -n -r 48000 -c 2 -b 16 $OUT synth 0.2 whitenoise");
    const std::string plain = freshPath("located.pcm");
    const std::string ours = freshPath("ours.302");
    int status = -1;
    for (const std::string &written : {plain, ours}) {
        run(std::string(VIREMO_BINARY_DIR) + "/bin/mfdump convert '" + wav + "' '" + written + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
    }
    const std::string s302m = make("frames.302", "ffmpeg -v error -i '" + wav + "' -map 0:a -c:a s302m -strict -2 "
                                                                                  "-f data $OUT");
    const std::string aac = make("located.aac", "ffmpeg -v error -i '" + wav + "' -c:a aac -f adts $OUT");
    const struct
    {
        std::string path;
        uint32_t result;
        // Sample 1000 of 16-bit stereo lies 4000 bytes into the audio. The WAV from sox has 44
        // bytes of header in front, giving 4044, while the raw file has none.
        uint64_t offset;
    } cases[] = {{wav, 0, 44 + 1000 * 4}, {plain, 0, 1000 * 4}, {s302m, 0xFFFFFFFF, 0}, {ours, 0xFFFFFFFF, 0}, {aac, 0xFFFFFFFF, 0}};
    for (const auto &c : cases) {
        HMFFILE file = openForReading(c.path);
        ASSERT_NE(file, nullptr) << c.path;
        // The answer comes in the record, so the buffer is far smaller than the 400 bytes that 100
        // sample frames would take.
        Frame frame(16);
        EXPECT_EQ(mfReadFrame(file, 1000, 100, 3, 0x8000000, frame.record.get(), nullptr), c.result) << c.path;
        if (c.result == 0) {
            EXPECT_EQ(frame.record->fileOffset, c.offset) << c.path;
            EXPECT_EQ(frame.record->length, 400u) << c.path;
            // Goes to the reported offset in the raw file and compares the bytes there with the
            // decoded WAV from byte 4000 on. The ".pcm" was converted from that WAV, so one
            // reference serves both.
            const std::vector<uint8_t> bytes = readFileBytes(c.path);
            const std::vector<uint8_t> s16 = ffmpegDecode(wav, "s16le");
            EXPECT_TRUE(std::equal(bytes.begin() + long(c.offset), bytes.begin() + long(c.offset) + 400,
                                   s16.begin() + 4000))
                << c.path;
        }
        mfClose(file);
    }
}
