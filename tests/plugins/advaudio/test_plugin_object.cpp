// CMFAdvAudio driven through the library's calls and its own virtual
// operations: time-coded Broadcast Wave, segments, the silence thread,
// bad input, commands and items.
#include "objecthelpers.h"

#include <mcvalues.h>

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>

using namespace advaudio_test;

namespace {

// The result of a read that starts right at the recording's length.
constexpr uint32_t kEof = 0xE802400D;

// A stereo 16-bit signal whose sample i of channel c is (i * 2 + c) & 0x7FFF.
std::vector<uint8_t> ramp(uint32_t first, uint32_t frames)
{
    std::vector<uint8_t> bytes(size_t(frames) * 4);
    for (uint32_t i = 0; i < frames * 2; ++i) {
        // The value depends on the absolute sample position, so ramp(1000, n) equals the part of a
        // longer ramp that starts at frame 1000. Tests can therefore check any range without
        // keeping what was written. The pattern repeats every 16384 frames.
        const uint16_t v = uint16_t(((first * 2) + i) & 0x7FFF);
        std::memcpy(bytes.data() + 2 * i, &v, 2);
    }
    return bytes;
}

// Writes frames of 1920 samples (25 frames per second) through the library.
void writeThroughLibrary(HMFFILE file, uint32_t frames)
{
    for (uint32_t f = 0; f < frames; ++f) {
        Frame frame(1920 * 4);
        // Assigning the vector can replace its storage, so the record's buffer pointer has to be
        // set again afterwards.
        frame.data = ramp(f * 1920, 1920);
        frame.record->buffer = frame.data.data();
        frame.record->frame = f;
        // A failed ASSERT leaves only this helper; the calling test carries on and closes the
        // file.
        ASSERT_EQ(mfWriteFrameUnc(file, f * 1920, 1920, 3, 0, frame.record.get(), nullptr, 0), 0u) << f;
    }
}

// Returns an open handle that the caller must close with mfClose; info may be null when there is
// no time code to carry.
HMFFILE createStereo(const std::string &path, HKXINFO *info)
{
    return createAudioFile(path, 3, pcmRecord(2, 16), info);
}

// Reads the name of each thread in this process from /proc and looks for the prefix "AdvAudio". It
// tells about the moment of the call only, so it is useful once Close has returned. The result is
// also true when the folder cannot be opened.
bool noSilenceThread()
{
    DIR *tasks = opendir("/proc/self/task");
    bool none = true;
    while (dirent *entry = tasks ? readdir(tasks) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        // One match makes the result false for good, whatever names follow. An entry without a
        // readable name gives an empty string, which does not match.
        none = none && name.rfind("AdvAudio", 0) != 0;
    }
    if (tasks)
        closedir(tasks);
    return none;
}

} // namespace

// Writes ten frames with a start time code, lets ffprobe check the tags, then reads the same file
// back through the library, so both the stored form and the plugin's own reading of it are
// covered.
TEST(AdvAudioObject, BroadcastWaveCarriesTheStartTimecode)
{
    const std::string path = freshPath("tc.bwf");
    HKXINFO info{};
    info.startTimecode = 90000; // 01:00:00:00 at 25 frames per second
    info.tcType = 8;
    info.userBits = 0x12345678;
    HMFFILE file = createStereo(path, &info);
    ASSERT_NE(file, nullptr);
    writeThroughLibrary(file, 10);
    mfClose(file);
    // The file counts from midnight in samples: 90000 / 25 = 3600 seconds, times 48000 samples a
    // second.
    EXPECT_EQ(ffprobeFormatTag(path, "time_reference"), "172800000");
    EXPECT_NE(ffprobeFormatTag(path, "comment").find("sSPEED=025.000-ND"), std::string::npos);
    // The user bits must appear as hexadecimal digits in one of the tags; which one is left open.
    EXPECT_NE(run("ffprobe -v error -show_entries format_tags -of flat '" + path + "'").find("12345678"),
              std::string::npos);
    // Read back: the time code comes back with the samples.
    HMFFILE back = openForReading(path);
    ASSERT_NE(back, nullptr);
    HKXSYSTEM sys{};
    HKXVIDEO video{};
    HKXAUDIO audio{};
    HKXINFO readInfo{};
    ASSERT_EQ(mfGetFileInfo(back, 0, &sys, &video, &audio, &readInfo), 0u);
    EXPECT_EQ(readInfo.startTimecode, 90000u);
    EXPECT_EQ(readInfo.tcType, 8u);
    // Ten frames of 1920 samples.
    EXPECT_EQ(audio.length, 19200u);
    // The range 1000 to 2601 crosses the border between two written frames at 1920, so reads need
    // not line up with writes.
    Frame frame(1602 * 4);
    frame.record->frame = 3;
    ASSERT_EQ(mfReadFrame(back, 1000, 1602, 3, 0, frame.record.get(), nullptr), 0u);
    EXPECT_EQ(frame.data, ramp(1000, 1602));
    // The time code follows the frame number in the record, 90000 + 3, and not the sample
    // position, which lies in frame 0.
    EXPECT_EQ(frame.record->altTimeCode, 90003u);
    // The last sample is 19199, so nothing is left to deliver from 19200 on.
    EXPECT_EQ(mfReadFrame(back, 19200, 10, 3, 0, frame.record.get(), nullptr), kEof);
    HKXINFO empty{};
    hkxInfoSet(&readInfo, &empty);
    mfClose(back);
}

// Sets a segment length of four frames, writes ten, and checks each file on its own with outside
// tools before reading across the segments through the library.
TEST(AdvAudioObject, WritesAndReadsNumberedSegments)
{
    const std::string folder = freshPath("segments");
    mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/take.wav";
    HMFFILE file = createStereo(path, nullptr);
    ASSERT_NE(file, nullptr);
    // The segment length is set after the file is created but before the first frame is written.
    MEDIACMD cmd{};
    cmd.command = MCMD_SET_VALUE;
    cmd.valueId = MCV_SEGMENT_FRAMES;
    cmd.value = 4;
    EXPECT_EQ(mfSetMode(file, &cmd), 1u);
    writeThroughLibrary(file, 10);
    mfClose(file);

    // Frames 0-3, 4-7 and 8-9 in three files.
    const struct
    {
        // Sample counts are text because ffprobeStream returns text: 4 * 1920 = 7680 for a full
        // segment and 2 * 1920 = 3840 for the last.
        const char *name;
        const char *samples;
        uint32_t first;
    } files[] = {{"take.wav", "7680", 0}, {"take_001.wav", "7680", 4 * 1920}, {"take_002.wav", "3840", 8 * 1920}};
    for (const auto &f : files) {
        const std::string segment = folder + "/" + f.name;
        EXPECT_EQ(ffprobeStream(segment, "duration_ts"), f.samples) << f.name;
        const std::vector<uint8_t> s16 = ffmpegDecode(segment, "s16le");
        // The expected length is taken from the decoded data, so this compares content only; the
        // duration check above is what catches a short file.
        const std::vector<uint8_t> expected = ramp(f.first, uint32_t(s16.size() / 4));
        EXPECT_EQ(s16, expected) << f.name;
    }

    // Reading frame 5 switches to the second file and its frame 1.
    HMFFILE back = openForReading(path);
    ASSERT_NE(back, nullptr);
    HKXSYSTEM sys{};
    HKXVIDEO video{};
    // The frame rate is given before the read: at 25 frames per second a frame is 1920 samples.
    video.rate = 25;
    video.scale = 1;
    ASSERT_EQ(mfSetSysInfo(back, 0, &sys, &video, nullptr, nullptr), 0u);
    // The valueId set for writing is still in cmd, so this sets the segment length for the reader
    // too.
    cmd.command = MCMD_SET_VALUE;
    cmd.value = 4;
    EXPECT_EQ(mfSetMode(back, &cmd), 1u);
    Frame frame(1920 * 4);
    frame.record->frame = 5;
    ASSERT_EQ(mfReadFrame(back, 5 * 1920, 1920, 3, 0, frame.record.get(), nullptr), 0u);
    // The record comes back with the frame number inside the segment, 5 - 4 = 1, while the samples
    // are those of position 5 * 1920 in the whole recording.
    EXPECT_EQ(frame.record->frame, 1u);
    EXPECT_EQ(frame.data, ramp(5 * 1920, 1920));
    mfClose(back);
}

TEST(AdvAudioObject, CloseJoinsTheSilenceThreadAndTheGapIsFilled)
{
    // A recording of one second, then opened for reading with write handles
    // and written ten seconds further on.
    const std::string path = freshPath("gap.wav");
    HMFFILE file = createStereo(path, nullptr);
    ASSERT_NE(file, nullptr);
    // 25 * 1920 = 48000 samples, one second.
    writeThroughLibrary(file, 25);
    mfClose(file);

    // From here the object is called directly, so the results of Open, Write and Close can be
    // checked one by one.
    Plugin plugin;
    CAMediaFile *object = plugin.create();
    ASSERT_EQ(object->Open(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0x30000), 0u);
    // The recording ends at sample 48000, so writing at 528000 leaves a gap of ten seconds.
    constexpr uint32_t kAt = 48000 * 11;
    Frame frame(1920 * 4);
    frame.data = ramp(kAt, 1920);
    frame.record->buffer = frame.data.data();
    ASSERT_EQ(object->Write(kAt, 1920, 3, 0, frame.record.get(), nullptr), 0u);
    EXPECT_EQ(object->Close(), 0u);
    // Checked after Close but before destroy, so it is Close that must have ended the thread.
    EXPECT_TRUE(noSilenceThread());
    plugin.destroy(object);

    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // A header of 4096 bytes, then 4 bytes for each stereo sample up to the end of the late write:
    // 4096 + 529920 * 4 = 2123776.
    EXPECT_EQ(uint64_t(st.st_size), 4096u + (kAt + 1920) * 4u);
    // Written, not a hole: the blocks cover the gap.
    EXPECT_GE(uint64_t(st.st_blocks) * 512, uint64_t(st.st_size) - 8192);
    const std::vector<uint8_t> s16 = ffmpegDecode(path, "s16le");
    // This has to stop the test on a mismatch, because the comparisons below use fixed offsets
    // into the data.
    ASSERT_EQ(s16.size(), (kAt + 1920) * 4u);
    // Three stretches in order: the first second unchanged, the gap all zero, and the late frame
    // in its place.
    EXPECT_TRUE(std::equal(s16.begin(), s16.begin() + 48000 * 4, ramp(0, 48000).begin()));
    EXPECT_TRUE(std::all_of(s16.begin() + 48000 * 4, s16.begin() + kAt * 4, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(s16.begin() + kAt * 4, s16.end(), ramp(kAt, 1920).begin()));
}

TEST(AdvAudioObject, BadInputGivesTheCodeAndALogLine)
{
    // Builds a 44-byte header followed by 4096 zero bytes. Each case then spoils one thing about
    // it, so the code and log line can be put down to that.
    auto riff = [](uint32_t channels, uint32_t rate, uint32_t bits, uint32_t fmtSize, uint32_t dataSize) {
        std::vector<uint8_t> b(44 + 4096);
        auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
        auto put16 = [&](size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); };
        std::memcpy(b.data(), "RIFF", 4);
        put32(4, uint32_t(b.size() - 8));
        std::memcpy(b.data() + 8, "WAVEfmt ", 8);
        put32(16, fmtSize);
        put16(20, 1);
        put16(22, uint16_t(channels));
        put32(24, rate);
        put16(32, uint16_t(channels * bits / 8));
        put16(34, uint16_t(bits));
        std::memcpy(b.data() + 36, "data", 4);
        put32(40, dataSize);
        return b;
    };
    // The code is what Open must return; the line need only be part of the log.
    struct Case
    {
        const char *name;
        std::vector<uint8_t> bytes;
        uint32_t code;
        const char *line;
    };
    std::vector<uint8_t> truncated = riff(2, 48000, 16, 16, 4096);
    // Ten bytes end inside the 12-byte RIFF and WAVE opening.
    truncated.resize(10);
    std::vector<uint8_t> misaligned = riff(2, 48000, 24, 16, 4096);
    misaligned[32] = 5; // a frame of 2 channels of 24 bits is 6 bytes
    std::vector<uint8_t> garbage(8192);
    // The mask keeps every byte below 0x80, so no 0xFF occurs and no AAC frame can seem to start.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = uint8_t(i * 37 + 11) & 0x7F;
    const Case cases[] = {
        {"truncated.wav", truncated, 0xE8023028, "WARNING(kvx_AdvAudio): Expected file to start with 'RIFF' "},
        {"nochannels.wav", riff(0, 48000, 16, 16, 4096), 0xE8023029, "STATUS(kvx_AdvAudio): AdvAudio wave reader"},
        {"absurdrate.wav", riff(2, 0x7FFFFFFF, 16, 16, 4096), 0xE8023029,
         "absurdrate.wav: its fmt chunk names a sample rate of 2147483647 Hz"},
        {"fmtpastend.wav", riff(2, 48000, 16, 0x7FFFFFF0, 4096), 0xE8023024, "no 'data' chunk"},
        {"misaligned.wav", misaligned, 0xE8023029,
         "misaligned.wav: its fmt chunk names frames of 5 bytes for 2 channels of 24 bits)"},
        {"garbage.aac", garbage, 0xE8023004, "WARNING(kvx_AdvAudio): Unable to read AAC frame header"},
    };
    Plugin plugin;
    for (const Case &c : cases) {
        const std::string path = freshPath(c.name);
        writeFileBytes(path, c.bytes);
        // A new object for each case keeps one failure from affecting the next; Close is called
        // even though Open failed.
        CAMediaFile *object = plugin.create();
        EXPECT_EQ(object->Open(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0), c.code)
            << c.name;
        object->Close();
        plugin.destroy(object);
        EXPECT_NE(logText().find(c.line), std::string::npos) << c.name;
        // The same file through the library call gives no handle at all.
        EXPECT_EQ(mfOpen(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0), nullptr) << c.name;
    }
}

TEST(AdvAudioObject, ItemsCodecsAndCommands)
{
    Plugin plugin;
    CAMediaFile *object = plugin.create();
    // The answer is a value the plugin accepts and need not be the nearest: 40000 gives 32000,
    // although 44100, its answer for 45000, is closer. Item 12 gets 0xFFFFFFFF.
    const struct
    {
        uint32_t item, value, expected;
    } items[] = {{10, 45000, 44100}, {10, 50000, 96000}, {10, 40000, 32000}, {11, 18, 20}, {11, 0xFFFFFFFF, 20},
                 {11, 25, 32},       {12, 5, 0xFFFFFFFF}};
    for (const auto &i : items)
        EXPECT_EQ(object->SetItem(i.item, i.value), i.expected) << i.item << " " << i.value;
    char name[64] = {}, description[128] = {};
    uint32_t code = 0, flags = 1;
    // The first argument is the previous entry: 0xFFFFFFFF starts the list and gives 0, and asking
    // on from 0 gives 0xFFFFFFFF, so the list has one codec.
    EXPECT_EQ(object->GetCodecs(0, 0, name, description, &code, &flags), 0xFFFFFFFFu);
    EXPECT_EQ(object->GetCodecs(0xFFFFFFFF, 0, name, description, &code, &flags), 0u);
    EXPECT_STREQ(name, "Uncompressed PCM");
    EXPECT_EQ(code, 0x10000040u);
    char unit[64] = {};
    uint32_t type = 0, low = 0, high = 0;
    EXPECT_EQ(object->GetCodecOptions(0, 0, 7, &type, &low, &high, name, unit, &flags), 7u);
    EXPECT_STREQ(unit, "KBytes / Sec");
    EXPECT_EQ(object->GetCodecOptions(0, 0, 10, &type, &low, &high, name, unit, &flags), 0xFFFFFFFFu);
    EXPECT_EQ(high, 96000u);

    const std::string path = freshPath("cmd.wav");
    run("sox -n -r 48000 -c 2 -b 16 '" + path + "' synth 0.1 whitenoise");
    ASSERT_EQ(object->Open(path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0), 0u);
    auto cmd = std::make_unique<MEDIACMD>();
    std::memset(cmd.get(), 0, sizeof(MEDIACMD));
    cmd->command = MCMD_GET_VALUE;
    cmd->valueId = MCV_PLAYBACK_FILE;
    EXPECT_EQ(object->SetMode(cmd.get()), 1u);
    // The path begins after nine leading characters of the answer.
    EXPECT_EQ(std::string(cmd->text + 9), path);

    // Location query: where the last 100 samples lie.
    Frame frame(16);
    EXPECT_EQ(object->Read(4700, 100, 3, 0x8000000, frame.record.get(), nullptr), 0u);
    EXPECT_EQ(frame.record->length, 400u);
    // 0.1 seconds is 4800 samples, so 4700 is where the last 100 begin: 44 bytes of header plus
    // 4700 * 4 is 18844.
    EXPECT_EQ(frame.record->fileOffset, 44u + 4700 * 4);
    EXPECT_EQ(std::string(frame.record->fileName), path);
    object->Close();
    plugin.destroy(object);
}

// Creates and closes without a write, once for a format with a header and once for raw samples. In
// both cases stat must fail, so not even an empty file or a bare header may remain.
TEST(AdvAudioObject, ARecordingWithoutSamplesLeavesNoFile)
{
    for (const char *name : {"empty.wav", "empty.pcm"}) {
        const std::string path = freshPath(name);
        HMFFILE file = createStereo(path, nullptr);
        ASSERT_NE(file, nullptr);
        mfClose(file);
        struct stat st{};
        EXPECT_NE(stat(path.c_str(), &st), 0) << name;
    }
}
