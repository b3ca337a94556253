/*
 * Checks the helper functions around the video library: signal format names and rasters, folder
 * creation, record copying, aspect ratios, raw memory and the millisecond clock. The tests call
 * the functions directly and compare results with fixed tables or with the file system. Two of
 * them touch state outside themselves: the folder test writes below HOME, which must be set, and
 * the clock test replaces the time source and has to restore it at its end.
 */
#include <pontel_sim.h>
#include <zedarezadu_sim.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

bool isFolder(const std::string &path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(SignalFormat, NamesEveryCodeInTwentyCharacters)
{
    const struct {
        uint32_t code;
        const char *name;
    } table[] = {
        {0x2380B23B, "1080p 59.94"},
        {0x1380B21D, "1080i 59.94"},
        {0x1380B219, "1080i 50"},
        {0x2210903C, "720p 60"},
        {0x1120421D, "NTSC 59.94"},
        {0x11A04219, "PAL 50"},
        {0x2650B617, "8K UHD 4320p 23.98"},
        {0x2380B2FF, "Format 2380B2FF"},
        {0xFFFFFFFF, "Format FFFFFFFF"},
    };
    for (const auto &row : table) {
        char text[32];
        // The filled buffer holds no zero byte, so a name matches only if the call writes its own
        // terminator.
        std::memset(text, 'x', sizeof text);
        EXPECT_STREQ(vidSignalFormatToStr20(uint32_t(row.code), text), row.name);
        EXPECT_LE(std::strlen(text), size_t(VID_SIGNAL_FORMAT_TEXT_CHARS));
    }
}

TEST(SignalFormat, RasterOfKnownFormats)
{
    VIDSIGNALRASTER r{};
    ASSERT_EQ(vidSignalFormatRaster(0x1380B21D, &r), 0);
    EXPECT_EQ(r.width, 1920u);
    // 30000/1001 is about 29.97 frames a second; the 59.94 in this format's name counts fields,
    // two to an interlaced frame.
    EXPECT_EQ(r.rate, 30000u);
    EXPECT_EQ(r.scale, 1001u);
    EXPECT_TRUE(r.interlaced);
    EXPECT_EQ(r.tcType, 4u);
    EXPECT_EQ(vidSignalFormatRaster(0x12345678, &r), -1);
}

TEST(MakeDirStructure, CreatesTheFoldersOfAFilePath)
{
    const std::string root = std::string(std::getenv("HOME")) + "/mkdirs";
    // What follows the last slash is taken as a file name and not created; a path ending in a
    // slash is created whole. The doubled slash counts as one.
    EXPECT_EQ(MakeDirStructure((root + "/a//b/grab.jpg").c_str()), 0);
    EXPECT_TRUE(isFolder(root + "/a/b"));
    EXPECT_FALSE(isFolder(root + "/a/b/grab.jpg")) << "the file name is no folder";
    EXPECT_EQ(MakeDirStructure((root + "/a/b/").c_str()), 0) << "existing folders are fine";
    EXPECT_EQ(MakeDirStructure((root + "/c/d/").c_str()), 0);
    EXPECT_TRUE(isFolder(root + "/c/d"));

    // A plain file stands where a folder is needed, so the path below it cannot be made. The root
    // folder already exists from the calls above, which lets the file be created.
    std::ofstream(root + "/file") << "x";
    EXPECT_EQ(MakeDirStructure((root + "/file/sub/x.jpg").c_str()), -1);
    EXPECT_EQ(MakeDirStructure(""), -1);
    EXPECT_EQ(MakeDirStructure(nullptr), -1);
    // A bare file name has no folder part, so there is nothing to create and the call succeeds,
    // unlike an empty path.
    EXPECT_EQ(MakeDirStructure("bare.jpg"), 0);
}

TEST(HkxInfoSet, CopiesTheRecordAndItsTexts)
{
    HKXINFO source{};
    source.tcType = 4;
    source.aspectRatio = 0x100009;
    source.descriptionText = static_cast<char *>(KVAlloc(6));
    std::strcpy(source.descriptionText, "clip1");
    HKXINFO destination{};
    destination.versionText = static_cast<char *>(KVAlloc(4)); // released by the set

    ASSERT_EQ(hkxInfoSet(&destination, &source), 0);
    EXPECT_EQ(destination.tcType, 4u);
    EXPECT_EQ(destination.aspectRatio, 0x100009u);
    EXPECT_EQ(destination.versionText, nullptr);
    ASSERT_NE(destination.descriptionText, nullptr);
    // The copy must own its text: both records are freed separately below, and a shared pointer
    // would be freed twice.
    EXPECT_NE(destination.descriptionText, source.descriptionText);
    EXPECT_STREQ(destination.descriptionText, "clip1");
    // Copying a record onto itself must not release its text first, since that text is also the
    // source and is freed further down.
    EXPECT_EQ(hkxInfoSet(&destination, &destination), 0);
    EXPECT_EQ(hkxInfoSet(nullptr, &source), -1);

    KVFree(source.descriptionText);
    KVFree(destination.descriptionText);
}

TEST(VidGetAspectRatio, ReducesTheRaster)
{
    // The ratio is packed as width part << 16 | height part: 1920x1080 divided by 120 gives 16:9.
    // The two 720-wide rasters give 4:3 although their numbers reduce to 40:27 and 5:4. A negative
    // height counts by its size, and a zero width gives 0.
    const struct {
        int32_t width, height;
        uint32_t ratio;
    } table[] = {
        {1920, 1080, 16u << 16 | 9}, {1280, 720, 16u << 16 | 9}, {720, 486, 4u << 16 | 3},
        {720, 576, 4u << 16 | 3},    {2048, -1080, 256u << 16 | 135}, {0, 1080, 0},
    };
    for (const auto &row : table) {
        HKXVIDEO video{};
        video.width = row.width;
        video.height = row.height;
        EXPECT_EQ(vidGetAspectRatio(&video), row.ratio) << row.width << "x" << row.height;
    }
    EXPECT_EQ(vidGetAspectRatio(nullptr), 0u);
}

TEST(MemoryHelpers, CopyZeroAndFill)
{
    unsigned char *block = static_cast<unsigned char *>(KVAlloc(8));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[7], 0) << "KVAlloc gives zeroed memory";
    SetMemoryFast(block, 8, 0x5A);
    EXPECT_EQ(block[7], 0x5A);
    const unsigned char source[4] = {1, 2, 3, 4};
    CopyMemoryFast(block + 2, source, sizeof source);
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(block[5], 4);
    // The block now reads 5A 5A 1 2 3 4 5A 5A. Zeroing four bytes must stop before index 4, where
    // the copied 3 stays.
    ZeroMemoryFast(block, 4);
    EXPECT_EQ(block[3], 0);
    EXPECT_EQ(block[4], 3);
    KVFree(block);
    EXPECT_EQ(KVAlloc(0), nullptr);
}

TEST(Pontel, SetClockWrapsAt32Bits)
{
    // However long the machine stalls between the two reads, the second is
    // never earlier than the first.
    const uint32_t a = vsyncGetCurMs();
    // Read as signed, a step back of 1 ms shows as -1; unsigned it would be 0xFFFFFFFF and pass.
    EXPECT_GE(int32_t(vsyncGetCurMs() - a), 0) << "monotonic, never backwards";
    pontelSimSetTime(0xFFFFFFF0u);
    EXPECT_EQ(vsyncGetCurMs(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, yet the unsigned difference is still 0x20, so elapsed times
    // survive the wrap.
    pontelSimAdvance(0x20);
    EXPECT_EQ(vsyncGetCurMs(), 0x10u);
    EXPECT_EQ(vsyncGetCurMs() - 0xFFFFFFF0u, 0x20u);
    // The set time would otherwise stay in force for tests that run later in the same process.
    pontelSimUseSystemClock();
}

} // namespace
