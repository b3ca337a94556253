// mfdump as users and tests run it.
#include "testfiles.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

struct ToolRun {
    int exitCode;
    std::string out;
};

ToolRun mfdump(const std::string &arguments)
{
    ToolRun run{-1, {}};
    // The ceiling only turns a hang (a read blocked for good) into a failure.
    run.exitCode =
        commandStatus("timeout 300 " + std::string(VIREMO_BINARY_DIR) + "/bin/mfdump " + arguments + " 2>&1", &run.out);
    return run;
}

} // namespace

TEST(MfDump, UsageErrorsExitWithTwo)
{
    for (const char *arguments : {"", "info", "frobnicate x", "video a b --frames", "video a b --frames x",
                                  "convert a b --type 12z", "audio only-one"}) {
        const ToolRun run = mfdump(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.out.find("usage: mfdump"), std::string::npos) << arguments;
    }
}

TEST(MfDump, FilesNoPluginTakesAreRefusedCleanly)
{
    const std::string folder = tempPath("");
    const std::string text = folder + "notes.txt";
    std::ofstream(text) << "just text";
    for (const std::string &arguments :
         std::vector<std::string>{"info " + text, "audio " + text + " " + folder + "x.raw",
                                  "video /no/such.gxf " + folder, "convert " + text + " " + folder + "y.wav"}) {
        const ToolRun run = mfdump(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments;
        EXPECT_NE(run.out.find("mfdump: cannot open"), std::string::npos) << run.out;
    }
}

// Each refusal says why: a missing file, a text file, a sound file that is
// a video file's companion (taken with the video, not on its own), what is
// no regular file (a FIFO must not block the open), a wave header whose
// frame size does not fit its channels and depth.
TEST(MfDump, EachRefusalSaysWhy)
{
    const std::string folder = tempPath("");
    std::ofstream(folder + "notes.txt") << "just text";
    ASSERT_EQ(commandStatus("sox -n -r 48000 -c 2 -b 16 '" + folder + "good.wav' synth 0.1 sine 300 2>&1"), 0);
    std::ofstream(folder + "good.gxf") << "the video the sound belongs to";
    ASSERT_EQ(commandStatus("mkfifo '" + folder + "fifo.wav'"), 0);
    ASSERT_EQ(commandStatus("mkdir '" + folder + "folder.wav'"), 0);
    // A 24-bit stereo wave from ffmpeg, its block align (fmt byte 12) then set to 5.
    const std::string misaligned = folder + "misaligned.wav";
    ASSERT_EQ(commandStatus("ffmpeg -v error -y -f lavfi -i sine=d=0.1 -ac 2 -c:a pcm_s24le -rf64 never '" +
                            misaligned + "' 2>&1"), 0);
    {
        std::fstream file(misaligned, std::ios::in | std::ios::out | std::ios::binary);
        std::string head(4096, '\0');
        file.read(&head[0], std::streamsize(head.size()));
        const size_t fmt = head.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        file.clear();
        file.seekp(std::streamoff(fmt + 8 + 12));
        file.write("\x05\x00", 2);
    }
    const struct {
        std::string path;
        std::string reason;
    } refusals[] = {
        {folder + "missing.wav", ": no such file"},
        {folder + "notes.txt", ": no plug-in takes it"},
        {folder + "good.wav", " on its own: it is the companion audio of " + folder + "good.gxf, read with that file"},
        {folder + "fifo.wav", ": it is not a regular file"},
        {folder + "folder.wav", ": it is a folder"},
        {"/dev/zero", ": it is not a regular file"},
        {misaligned, ": its fmt chunk names frames of 5 bytes for 2 channels of 24 bits"},
    };
    for (const auto &refused : refusals) {
        const ToolRun run = mfdump("info '" + refused.path + "'");
        EXPECT_EQ(run.exitCode, 1) << refused.path;
        EXPECT_NE(run.out.find("mfdump: cannot open " + refused.path + refused.reason), std::string::npos) << run.out;
    }
}

// Formats no plug-in reads are named in the refusal, as ffmpeg wrote them.
TEST(MfDump, RefusalsNameTheFormatFound)
{
    const std::string folder = tempPath("");
    const std::string source = folder + "tone.wav";
    ASSERT_EQ(commandStatus("sox -n -r 48000 -c 2 -b 16 '" + source + "' synth 0.1 sine 300 2>&1"), 0);
    struct Case {
        const char *name;
        const char *options;
        const char *named;
    };
    const Case cases[] = {
        {"x.w64", "-f w64", "Wave64"},
        {"alaw.wav", "-c:a pcm_alaw", "A-law"},
        {"mulaw.wav", "-c:a pcm_mulaw", "mu-law"},
        {"adpcm.wav", "-c:a adpcm_ms", "ADPCM"},
        {"renamed.wav", "-f aiff", "AIFF"},
    };
    for (const Case &c : cases) {
        const std::string path = folder + c.name;
        ASSERT_EQ(commandStatus("ffmpeg -v error -y -i '" + source + "' " + c.options + " '" + path + "' 2>&1"), 0)
            << c.name;
        const ToolRun run = mfdump("info '" + path + "'");
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_NE(run.out.find("no plug-in takes it (it holds "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.named), std::string::npos) << run.out;
    }
}

TEST(MfDump, ListsThePlugins)
{
    const ToolRun run = mfdump("plugins");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    for (const char *expected : {"kvx_webp.so\", \"fileType\": 235", "kvx_gxf.so\", \"fileType\": 72",
                                 "kvx_AdvAudio.so\", \"fileType\": 23"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
}

// The configured plug-in folder reaches the tool; the test plug-in's clip
// then reads through the library like any media file.
TEST(MfDump, ReadsThroughAConfiguredPluginFolder)
{
    zivTestReset();
    char folder[] = KVX_TEST_PLUGIN_DIR;
    ASSERT_EQ(kvCFGValueString(KVCFG_SHARED, "Orvanta\\Advanced", "PluginPath", folder, nullptr, 1), 0);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    const std::string clip = tempPath("dump.vtst");
    std::ofstream(clip) << "VTST";

    ToolRun run = mfdump("info " + clip);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("\"fileType\": 9001"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"audioMask\": 3"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"channels\": 2, \"sampleRate\": 48000"), std::string::npos) << run.out;

    const std::string raw = tempPath("dump.raw");
    run = mfdump("audio " + clip + " " + raw);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("channels 2 rate 48000"), std::string::npos);
    std::ifstream file(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_EQ(bytes.size(), 10000u * 2 * 4);
    // 16-bit sample s comes out as s << 16: sample 2 i + c of the pattern.
    for (size_t i : {size_t(0), size_t(1), size_t(4801), size_t(19999)}) {
        int32_t value;
        std::memcpy(&value, bytes.data() + 4 * i, 4);
        EXPECT_EQ(value, static_cast<int32_t>(static_cast<int16_t>(i)) * 65536) << i;
    }
}
