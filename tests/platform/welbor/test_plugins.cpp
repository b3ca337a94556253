// The three plug-ins as the library sees them: versions, records, probes.
#include "pluginfixture.h"
#include "testfiles.h"

#include <welbor_test.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>

namespace {

// Checks three plug-ins against fixed expectations, both through the library's enumeration, opens
// and journal and by calling each plug-in's check entry directly. With a null path, check answers
// queries about version and records; with a path it probes the file, and its second argument
// changes from a query number to flags. Record is one expected row, holding the plug-in's bare
// name, which pluginPath turns into a path.
struct Record {
    const char *plugin;
    uint32_t fileType;
    const char *filter, *shortName, *longName;
    uint32_t flags, flags2;
};

// The order is that of the enumeration, since row i is compared with index i. A plug-in that gains
// a record needs a row at the right place here and a higher number in kRecordCounts, where 4 + 1 +
// 1 matches these six rows.
const Record kRecords[] = {
    {"kvx_AdvAudio", 107, "*.wav", "wav - Windows Wave Multi Channel",
     "wav - Windows Wave extensible multi channel WM9 4/5/6/7.1 Compatible", 0x10000043, 0xC8000000},
    {"kvx_AdvAudio", 117, "*.bwf", "bwf - Broadcast Wave Format",
     "bwf - Broadcast wave format which includes extended time code and other meta data",
     0x10000043, 0xC8000000},
    {"kvx_AdvAudio", 171, "*.pcm;*.302", "pcm/302 - Raw AES-3 PCM audio",
     "pcm/302 - Raw AES-3 PCM and SMPTE 302M audio", 0x10000043, 0xC8000000},
    {"kvx_AdvAudio", 23, "*.aac", "aac - Raw AAC audio", "aac - Raw AAC audio", 0x10000043, 0xC8000000},
    {"kvx_gxf", 72, "*.gxf", "gxf - SMPTE 360 Interchange Format",
     "gxf - SMPTE 360 Interchange Format (Grass Valley) ISO/IEC 13818-2 (MPEG-2)", 0x10500061,
     0xD2000000},
    {"kvx_webp", 235, "*.webp;*.sbpxv2;*.dat", "WebP - Google WebP animation",
     "WebP - Google WebP animation, still stream and Sablewing proxy", 0x10501063, 0xC8000000},
};

const std::map<std::string, int> kRecordCounts = {{"kvx_webp", 1}, {"kvx_gxf", 1}, {"kvx_AdvAudio", 4}};

class PluginsTest : public ::testing::Test
{
protected:
    // The plug-ins are built beside the shipped library, where it finds
    // them; this test's copy of the library lies in a folder of its own.
    void SetUp() override { welborTestSetPluginFolders(VIREMO_BINARY_DIR "/lib"); }

    // Overwrites a file left by an earlier run. The stream is a temporary, so the contents are
    // written and closed before the path is returned.
    static std::string tempFile(const char *name, const std::string &bytes)
    {
        const std::string path = std::string(::testing::TempDir()) + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

} // namespace

TEST_F(PluginsTest, LibraryLoadsTheThreePluginsWithTheirRecords)
{
    MFFORMATINFO record;
    char plugin[MF_MAX_PATH];
    size_t i = 0;
    for (; mfEnumFileTypes(static_cast<uint32_t>(i), &record, plugin, sizeof plugin) == 0; ++i) {
        // Has to stop the test: with six rows, a seventh record would read past the table. Too few
        // records show in the count check after the loop.
        ASSERT_LT(i, std::size(kRecords));
        const Record &want = kRecords[i];
        EXPECT_EQ(pluginPath(want.plugin), plugin);
        EXPECT_EQ(record.fileType, want.fileType);
        EXPECT_EQ(record.zero, 0u);
        EXPECT_STREQ(record.filter, want.filter);
        EXPECT_STREQ(record.shortName, want.shortName);
        EXPECT_STREQ(record.longName, want.longName);
        EXPECT_EQ(record.typeFlags, want.flags);
        EXPECT_EQ(record.typeFlags2, want.flags2);
        for (uint8_t b : record.reserved)
            EXPECT_EQ(b, 0);
    }
    EXPECT_EQ(i, std::size(kRecords));

    // Starts with a different filter so that the change to "*.aac" is visible. The unknown type
    // 4242 must then leave that text alone.
    char text[MF_TYPE_TEXT_BYTES] = "*.wav";
    EXPECT_EQ(mfGetFileTypeInfo(23, text, nullptr, nullptr, nullptr, nullptr), 0u);
    EXPECT_STREQ(text, "*.aac");
    EXPECT_EQ(mfGetFileTypeInfo(4242, text, nullptr, nullptr, nullptr, nullptr), 0xFFFFFFFFu);
    EXPECT_STREQ(text, "*.aac");
}

TEST_F(PluginsTest, VersionAndRecordQueries)
{
    for (const auto &[name, count] : kRecordCounts) {
        PluginFile plugin(pluginPath(name.c_str()));
        ASSERT_TRUE(plugin.ok()) << name;
        int out = -1;
        // The return value is the version and the output is the number of records; the output may
        // be null.
        EXPECT_EQ(plugin.check(nullptr, MF_QUERY_VERSION, &out), 23) << name;
        EXPECT_EQ(out, count) << name;
        EXPECT_EQ(plugin.check(nullptr, MF_QUERY_VERSION, nullptr), 23) << name;
        EXPECT_EQ(plugin.validate(), 0);

        unsigned char buffer[sizeof(MFFORMATINFO)];
        // The fill pattern shows whether the refused query below wrote anything.
        std::memset(buffer, 0xAB, sizeof buffer);
        // Valid indexes run from 0 to count - 1: for kvx_AdvAudio, index 4 is refused and index 3
        // is answered with 0.
        EXPECT_EQ(static_cast<uint32_t>(plugin.check(nullptr, count, reinterpret_cast<int *>(buffer))),
                  MF_E_NO_RECORD);
        for (unsigned char b : buffer)
            ASSERT_EQ(b, 0xAB) << name << ": output touched";
        EXPECT_EQ(plugin.check(nullptr, count - 1, reinterpret_cast<int *>(buffer)), 0);
    }
}

TEST_F(PluginsTest, ProbeResultsFollowPathAndFlagRules)
{
    // A PNG signature, plain text, and zeros under a .gxf name: with flags 0 the three give the
    // same answers, so neither name nor contents decides there.
    const std::string png = tempFile("probe.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2048, '\0'));
    const std::string text = tempFile("probe.txt", std::string(2048, 'x'));
    const std::string gxf = tempFile("probe.gxf", std::string(2048, '\0'));
    struct Case {
        const char *path;
        uint32_t flags;
        int webp, gxf, advAudio;
    };
    // A null path with 0 is the query for record 0, here without output. For nonempty paths the
    // bit 0x40000000 makes the difference: without it each plug-in gives -1, with it webp and
    // advAudio give 0 and gxf stays at -1. The file need not exist for that, as the last row
    // shows.
    const Case cases[] = {
        {nullptr, 0, 0, 0, 0},
        {"", 0x40000000, 0, 0, 0},
        {png.c_str(), 0, -1, -1, -1},
        {text.c_str(), 0, -1, -1, -1},
        {gxf.c_str(), 0, -1, -1, -1},
        {png.c_str(), 0x40000000, 0, -1, 0},
        {png.c_str(), 0xC0000000, 0, -1, 0},
        {png.c_str(), 0xFFFFFFFF, 0, -1, 0},
        {"/no/such/file.wav", 0x40000000, 0, -1, 0},
    };
    PluginFile webp(pluginPath("kvx_webp")), gxfPlugin(pluginPath("kvx_gxf")),
        advAudio(pluginPath("kvx_AdvAudio"));
    for (const Case &c : cases) {
        // A std::string must not be built from a null pointer, hence the substitute text.
        const std::string what = std::string(c.path ? c.path : "(null)") + " " + std::to_string(c.flags);
        EXPECT_EQ(webp.check(c.path, c.flags, nullptr), c.webp) << what;
        EXPECT_EQ(gxfPlugin.check(c.path, c.flags, nullptr), c.gxf) << what;
        EXPECT_EQ(advAudio.check(c.path, c.flags, nullptr), c.advAudio) << what;
    }
}

TEST_F(PluginsTest, ForeignFilesAreRefusedByTheLibrary)
{
    const std::string png = tempFile("foreign.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0'));
    // Emptied first so that the lines found below come from these two opens.
    welborTestClearJournal();
    EXPECT_EQ(mfOpen(png.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0), nullptr);
    // Type 72 picks the gxf plug-in without probing, and the journal line is expected to name it
    // after NULL.
    EXPECT_EQ(mfOpen("/no/such/clip.gxf", MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 72), nullptr);
    char journal[4096];
    welborTestJournal(journal, sizeof journal);
    EXPECT_NE(std::strstr(journal, "foreign.png access=0x80000000 share=1 disposition=3 attributes=0x80 type=0 -> NULL"),
              nullptr) << journal;
    EXPECT_NE(std::strstr(journal, "clip.gxf access=0x80000000 share=1 disposition=3 attributes=0x80 type=72 -> NULL kvx_gxf.so"),
              nullptr) << journal;
    EXPECT_EQ(welborTestRegisteredCount(), 0u);
}

// What is no regular file is refused before a plug-in opens it: a FIFO
// would block that open until a writer came. Read or create, chosen by
// probing or by type.
TEST_F(PluginsTest, WhatIsNoRegularFileIsRefusedBeforeAnyPluginOpensIt)
{
    const std::string fifo = tempPath("waiting.wav");
    const std::string folder = tempPath("folder.wav");
    // mkfifo and mkdir fail if the name already exists, so both paths must be unused.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const struct {
        std::string path;
        uint32_t access, disposition, fileType;
    } opens[] = {
        {fifo, MF_ACCESS_READ, MF_OPEN_EXISTING, 0},   {fifo, MF_ACCESS_READ, MF_OPEN_EXISTING, 107},
        {fifo, MF_ACCESS_WRITE, MF_CREATE_ALWAYS, 0},  {folder, MF_ACCESS_READ, MF_OPEN_EXISTING, 0},
        {"/dev/zero", MF_ACCESS_READ, MF_OPEN_EXISTING, 107},
    };
    for (const auto &o : opens) {
        welborTestClearJournal();
        // Runs on its own thread so that a blocked open can be noticed. launch::async is required:
        // a deferred call would not start before get, and wait_for would never report ready. The
        // captured references stay valid because each pass waits for the result.
        auto opened = std::async(std::launch::async, [&] {
            return mfOpen(o.path.c_str(), o.access, 1, nullptr, o.disposition, 0x80, o.fileType);
        });
        if (opened.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
            // A writer lets the blocked open go on, so that the test ends.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            opened.wait();
            close(writer);
            ADD_FAILURE() << o.path << " blocked the open";
        }
        HMFFILE file = opened.get();
        EXPECT_EQ(file, nullptr) << o.path;
        mfClose(file);
        char journal[4096];
        welborTestJournal(journal, sizeof journal);
        // A null handle could also come from a plug-in that refused the file; the journal's reason
        // shows that the library stopped it earlier.
        EXPECT_NE(std::strstr(journal, "-> NULL (not a regular file)"), nullptr) << journal;
    }
    EXPECT_EQ(welborTestRegisteredCount(), 0u);
}
