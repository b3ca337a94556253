// The object commands of xMediaFile and the common open sequence, through
// the shared contract code (real plug-ins and the test plug-in).
#include "pluginfixture.h"
#include "../loadedlibraries.h"

#include <camediafile.h>
#include <welbor_test.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using LiveObjectsFn = int (*)();

// Drives plug-ins from two sides: straight through a plug-in's mediaFile entry, and through the
// library's mfOpen and mfClose. Tests share the store, the list of registered files and the FFmpeg
// switch, so SetUp resets them and points the library at the test plug-in before each test. The
// clip it writes begins with the four bytes that the test plug-in's Open looks for.
class ContractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zivTestReset();
        welborTestForgetRegistered();
        welborTestHideFFmpeg(0);
        welborTestSetPluginFolders(KVX_TEST_PLUGIN_DIR);
        clip = std::string(::testing::TempDir()) + "contract.vtst";
        // The temporary stream is closed at the end of this statement, so the bytes are written
        // out before a test opens the clip.
        std::ofstream(clip, std::ios::binary) << "VTST and some bytes";
    }
    void TearDown() override { welborTestSetPluginFolders(nullptr); }

    static MFXCmdV1 openRequest(uint32_t type, const char *path)
    {
        return MFXCmdV1{type, MF_ACCESS_READ, 1, MF_OPEN_EXISTING, 0x80, 0, nullptr, path};
    }

    std::string clip;
};

std::string readLog()
{
    char path[KVOS_MAX_PATH];
    if (zivTestLogPath(path, sizeof path) != 0)
        return {};
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

TEST_F(ContractTest, CommandsWithoutObjectOrBuffer)
{
    PluginFile plugin(testPluginPath());
    ASSERT_TRUE(plugin.ok());
    uint32_t type = 9001;
    EXPECT_EQ(plugin.mediaFile(nullptr, 0, nullptr), 0);
    EXPECT_EQ(plugin.mediaFile(nullptr, 1, nullptr), 0);
    EXPECT_EQ(plugin.mediaFile(nullptr, 2, &type), 0);
    EXPECT_EQ(plugin.mediaFile(nullptr, 0x7FFFFFFD, &type), 0);
    EXPECT_EQ(plugin.mediaFile(nullptr, 5, &type), 0);
    // These two commands copy something out and answer 0 on success, so a missing object needs a
    // nonzero answer. The same -33 comes back below when the object exists but the buffer is null.
    EXPECT_EQ(plugin.mediaFile(nullptr, 0x7FFFFFFE, &type), -33);
    EXPECT_EQ(plugin.mediaFile(nullptr, 0x7FFFFFFF, &type), -33);

    const intptr_t object = plugin.mediaFile(nullptr, 0, &type);
    ASSERT_NE(object, 0);
    EXPECT_EQ(plugin.mediaFile(reinterpret_cast<void *>(object), 0x7FFFFFFE, nullptr), -33);
    EXPECT_EQ(plugin.mediaFile(reinterpret_cast<void *>(object), 0x7FFFFFFF, nullptr), -33);
    EXPECT_EQ(plugin.mediaFile(reinterpret_cast<void *>(object), 0x7FFFFFFD, nullptr), 0);
}

TEST_F(ContractTest, OpenCopiesNameAndFlagsAndOtherCommandsReachMFXCmd)
{
    PluginFile plugin(testPluginPath());
    // The counter goes up in CMFTest's constructor and down in its destructor, so it shows both
    // leaks and early deletes.
    auto live = reinterpret_cast<LiveObjectsFn>(dlsym(plugin.library, "kvxTestLiveObjects"));
    ASSERT_NE(live, nullptr);
    MFXCmdV1 request = openRequest(9001, clip.c_str());
    request.flags = 0x30000;
    // With no object given, command 1 both creates and opens.
    auto *object = reinterpret_cast<void *>(plugin.mediaFile(nullptr, 1, &request));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(live(), 1);

    char name[MF_MAX_PATH];
    EXPECT_EQ(plugin.mediaFile(object, 0x7FFFFFFF, name), 0);
    EXPECT_EQ(clip, name);
    uint32_t flags = 0;
    EXPECT_EQ(plugin.mediaFile(object, 0x7FFFFFFE, &flags), 0);
    EXPECT_EQ(flags, 0x30000u);
    // The base's MFXCmd refuses command 5 with 0xFFFFFFFF: zero-extended.
    EXPECT_EQ(plugin.mediaFile(object, 5, &request), intptr_t(0xFFFFFFFF));

    // Command 2 leaves the object allocated, since the next call still uses it; 0x7FFFFFFD ends
    // its life and brings the count to 0.
    EXPECT_EQ(plugin.mediaFile(object, 2, nullptr), 0);
    EXPECT_EQ(plugin.mediaFile(object, 0x7FFFFFFD, nullptr), 0);
    EXPECT_EQ(live(), 0);
}

TEST_F(ContractTest, FailedOpenLeavesNoObject)
{
    PluginFile plugin(testPluginPath());
    auto live = reinterpret_cast<LiveObjectsFn>(dlsym(plugin.library, "kvxTestLiveObjects"));
    const std::string foreign = std::string(::testing::TempDir()) + "foreign.vtst";
    // The extension fits but the leading bytes are not "VTST", so it is the plug-in's own Open
    // that returns an error.
    std::ofstream(foreign) << "not a test clip";
    MFXCmdV1 request = openRequest(9001, foreign.c_str());
    EXPECT_EQ(plugin.mediaFile(nullptr, 1, &request), 0);
    EXPECT_EQ(live(), 0);

    // Also when the caller passed an existing object.
    uint32_t type = 9001;
    auto *object = reinterpret_cast<void *>(plugin.mediaFile(nullptr, 0, &type));
    EXPECT_EQ(live(), 1);
    // A failed open consumes the object that was passed in: the count drops from 1 to 0, so the
    // pointer must not be used or released afterwards.
    EXPECT_EQ(plugin.mediaFile(object, 1, &request), 0);
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(welborTestRegisteredCount(), 0u);
}

TEST_F(ContractTest, ObjectsTakeTheirFileType)
{
    struct Case {
        const char *plugin;
        uint32_t given, kept;
    };
    // Type 5 belongs to neither webp nor gxf, and both fall back to the type of their single
    // record. The audio plug-in has several types, and one it knows, 171, is kept.
    const Case cases[] = {{"kvx_webp", 5, 235}, {"kvx_gxf", 5, 72}, {"kvx_AdvAudio", 171, 171}};
    for (const Case &c : cases) {
        PluginFile plugin(pluginPath(c.plugin));
        uint32_t type = c.given;
        auto *object = reinterpret_cast<CAMediaFile *>(plugin.mediaFile(nullptr, 0, &type));
        ASSERT_NE(object, nullptr) << c.plugin;
        EXPECT_EQ(object->m_GetFileType(), c.kept) << c.plugin;
        plugin.mediaFile(object, 0x7FFFFFFD, nullptr);
    }
}

TEST_F(ContractTest, PluginsRefuseWhatTheyCannotOpenYet)
{
    const std::string missing = std::string(::testing::TempDir()) + "missing.bin";
    const std::string present = clip;
    struct Case {
        const char *plugin;
        uint32_t type;
        // A reference, so the two strings must outlive the table.
        const std::string &path;
        uint32_t result;
    };
    // The present file is the fixture's clip, which is in none of these formats. The webp and
    // audio plug-ins tell it from a missing file by the code, for webp 0xE802300E against
    // 0xE802300C, while gxf answers 0xFFFFFFFF to both.
    const Case cases[] = {
        {"kvx_webp", 235, missing, 0xE802300C}, {"kvx_webp", 235, present, 0xE802300E},
        {"kvx_gxf", 72, missing, 0xFFFFFFFF},   {"kvx_gxf", 72, present, 0xFFFFFFFF},
        {"kvx_AdvAudio", 107, missing, 0xE802300C}, {"kvx_AdvAudio", 107, present, 0xE8023028},
    };
    for (const Case &c : cases) {
        PluginFile plugin(pluginPath(c.plugin));
        uint32_t type = c.type;
        auto *object = reinterpret_cast<CAMediaFile *>(plugin.mediaFile(nullptr, 0, &type));
        EXPECT_EQ(object->Open(c.path.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0),
                  c.result) << c.plugin << " " << c.path;
        MFXCmdV1 request = openRequest(c.type, c.path.c_str());
        // The command reduces the error to 0. No release follows, because a failed open command
        // already disposes of the object.
        EXPECT_EQ(plugin.mediaFile(object, 1, &request), 0) << c.plugin;
    }
    EXPECT_EQ(welborTestRegisteredCount(), 0u);
}

TEST_F(ContractTest, FirstSuccessfulOpenCreatesShowFilePluginAndTraces)
{
    uint32_t show = 0;
    // After the reset the value does not exist, so this read fails; the first successful open
    // creates it as 1.
    ASSERT_NE(kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "ShowFilePlugin", &show, 0), 0);
    HMFFILE file = mfOpen(clip.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(welborTestRegisteredCount(), 1u);
    EXPECT_EQ(kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "ShowFilePlugin", &show, 0), 0);
    EXPECT_EQ(show, 1u);
    EXPECT_NE(readLog().find("kvx_test(" + clip + ")"), std::string::npos);
    mfClose(file);
    EXPECT_EQ(welborTestRegisteredCount(), 0u);

    // Switched off: no trace.
    show = 0;
    kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "ShowFilePlugin", &show, 1);
    // A second name is needed because the log still holds the line for the first clip.
    const std::string other = std::string(::testing::TempDir()) + "quiet.vtst";
    std::ofstream(other) << "VTST";
    file = mfOpen(other.c_str(), MF_ACCESS_READ, 1, nullptr, MF_OPEN_EXISTING, 0x80, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(readLog().find("kvx_test(" + other + ")"), std::string::npos);
    mfClose(file);
}

TEST_F(ContractTest, LibraryClearsHaveFFmpegInAProcessWithoutIt)
{
    auto haveFFmpeg = []() {
        // The library's own copy of the plug-in: the same loaded object.
        PluginFile plugin(testPluginPath());
        return *static_cast<uint8_t *>(dlsym(plugin.library, "gfHaveFFMpeg"));
    };
    ASSERT_EQ(mfEnumFileTypes(0, nullptr, nullptr, 0), 0u); // loads the plug-ins
    EXPECT_EQ(haveFFmpeg(), 1);
    welborTestHideFFmpeg(1);
    // The switch comes first and the folders are set again, so that the next enumeration loads the
    // plug-ins under the new setting.
    welborTestSetPluginFolders(KVX_TEST_PLUGIN_DIR);
    ASSERT_EQ(mfEnumFileTypes(0, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(haveFFmpeg(), 0);
}

// FFmpeg comes with the plug-ins, not with the library: a process that
// links libwelbor and never opens a media file does not load libavcodec.
TEST_F(ContractTest, FFmpegIsLoadedWithThePluginsAndNotBefore)
{
    EXPECT_FALSE(felmartest::avcodecAtStart) << "a program that links libwelbor";
    ASSERT_EQ(mfEnumFileTypes(0, nullptr, nullptr, 0), 0u); // loads the plug-ins
    EXPECT_TRUE(felmartest::libraryLoaded("libavcodec"));
    // RTLD_DEFAULT searches only the global scope, so a library loaded with RTLD_LOCAL would pass
    // the check above and still fail here.
    EXPECT_NE(dlsym(RTLD_DEFAULT, "avcodec_send_packet"), nullptr) << "where the plug-ins look for it";
    EXPECT_NE(readLog().find("available to them"), std::string::npos) << readLog();
}

TEST_F(ContractTest, CreatedFilesGoToThePluginOfTheirExtensionOrType)
{
    const std::string out = std::string(::testing::TempDir()) + "made.vtst";
    // Creating skips the check for the leading bytes, so the name alone decides here: takesFile
    // looks for ".vtst" in it.
    HMFFILE file = mfOpen(out.c_str(), MF_ACCESS_WRITE, 0, nullptr, MF_CREATE_ALWAYS, 0x80, 0);
    ASSERT_NE(file, nullptr);
    mfClose(file);
    const std::string unknown = std::string(::testing::TempDir()) + "made.unknown";
    EXPECT_EQ(mfOpen(unknown.c_str(), MF_ACCESS_WRITE, 0, nullptr, MF_CREATE_ALWAYS, 0x80, 0), nullptr);
    const std::string named = std::string(::testing::TempDir()) + "named-otherwise.bin";
    // Type 9001 selects the plug-in directly, although its takesFile would turn down a ".bin"
    // name.
    file = mfOpen(named.c_str(), MF_ACCESS_WRITE, 0, nullptr, MF_CREATE_ALWAYS, 0x80, 9001);
    EXPECT_NE(file, nullptr);
    mfClose(file);
}
