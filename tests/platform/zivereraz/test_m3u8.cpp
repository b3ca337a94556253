// Segment lists read as one stream, and the simulated cold storage.

#include "zivereraz.h"
#include "zivereraz_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// Both SegmentList tests and the ColdStorage test build their files in this one folder under HOME,
// which must be set. On a second call mkdir fails because the folder exists and the result is
// ignored, so files from an earlier test stay; each test writes the files it reads again.
std::string folder()
{
    const std::string dir = std::string(std::getenv("HOME")) + "/m3u8/";
    mkdir(dir.c_str(), 0700);
    return dir;
}

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// library reads them. An existing file is replaced, not appended to.
void write(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(SegmentList, ReadsSegmentsAsOneStreamAndStaysInItsFolder)
{
    const std::string dir = folder();
    mkdir((dir + "sub").c_str(), 0700);
    write(dir + "a.aac", "AAAAA");
    write(dir + "sub/b.aac", "BBB");
    write(dir + "c.aac", "CCCCCCC");
    // This file really exists, one level above the list's folder, so its absence from the stream
    // shows a refusal and not a failed open.
    write(dir + "../secret.aac", "SECRET");
    // Six entries, three kept: the relative and the absolute path through ".." and the http
    // address are passed over, and the carriage return after sub/b.aac is not part of the name.
    write(dir + "tams.m3u8", "#EXTM3U\n#EXTINF:10.0,\na.aac\n#EXTINF:10.0,\n../secret.aac\n"
                             "#EXTINF:10.0,\n" + dir + "../secret.aac\n#EXTINF:10.0,\nsub/b.aac\r\n"
                             "#EXTINF:10.0,\nhttp://host/x.aac\n#EXTINF:10.0,\nc.aac\n");

    const KVHANDLE list = kvOSOpenM3U8((dir + "tams.m3u8").c_str());
    ASSERT_NE(list, KVOS_INVALID_HANDLE);
    // a.aac 5 + sub/b.aac 3 + c.aac 7 bytes.
    EXPECT_EQ(kvOSFileSizeM3U8(list), 15);

    char buffer[32] = {};
    uint32_t got = 0;
    ASSERT_TRUE(kvOSReadM3U8(list, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "AAAAABBBCCCCCCC");
    // At the end a read still succeeds and reports 0 bytes.
    ASSERT_TRUE(kvOSReadM3U8(list, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);

    EXPECT_EQ(kvOSSeekM3U8(list, 4, KVOS_FILE_BEGIN), 4);
    // Bytes 4 to 6 cross from a.aac into sub/b.aac.
    ASSERT_TRUE(kvOSReadM3U8(list, buffer, 3, &got));
    EXPECT_EQ(std::string(buffer, got), "ABB");
    EXPECT_EQ(kvOSSeekM3U8(list, -2, KVOS_FILE_END), 13);
    // From 13 this would land at -7, before the start.
    EXPECT_EQ(kvOSSeekM3U8(list, -20, KVOS_FILE_CURRENT), -1);

    // Only the three kept entries count, 10 s each; all six would give 1500.
    EXPECT_EQ(kvOSLengthM3U8(list, 25, 1, 200, 194), 750u); // 30 s at 25 frames per second
    double start = -1;
    // 10 s is where sub/b.aac begins, at byte 5 after a.aac. A time past the end gives the last
    // segment's start, 5 + 3 = 8, and a negative time gives -1.
    EXPECT_EQ(kvOSFindNearestM3U8(list, &start, 0, 480000.0 / 48000, 0, 48000), 5);
    EXPECT_EQ(start, 10.0);
    EXPECT_EQ(kvOSFindNearestM3U8(list, &start, 0, 99.0, 0, 48000), 8);
    EXPECT_EQ(kvOSFindNearestM3U8(list, &start, 0, -1.0, 0, 48000), -1);

    write(dir + "c.aac", "CCCCCCCCCC"); // a live segment grows
    // 5 + 3 + 10, seen through the open handle without opening the list again.
    EXPECT_EQ(kvOSFileSizeM3U8(list), 18);
    EXPECT_TRUE(kvOSCloseM3U8(list));
    EXPECT_EQ(kvOSFileSizeM3U8(list), -1);
}

TEST(SegmentList, RefusesMissingAndEmptyLists)
{
    const std::string dir = folder();
    write(dir + "empty.m3u8", "#EXTM3U\n#EXT-X-ENDLIST\n");
    EXPECT_EQ(kvOSOpenM3U8((dir + "empty.m3u8").c_str()), KVOS_INVALID_HANDLE);
    EXPECT_EQ(kvOSOpenM3U8((dir + "missing.m3u8").c_str()), KVOS_INVALID_HANDLE);
    EXPECT_EQ(kvOSOpenM3U8(""), KVOS_INVALID_HANDLE);
    EXPECT_FALSE(kvOSReadM3U8(12345, nullptr, 0, nullptr));
}

TEST(ColdStorage, SimulatedArchiveRestoresRangesInsideTheFile)
{
    zivTestReset();
    const std::string path = folder() + "archived.gxf";
    write(path, std::string(1000, 'x'));
    EXPECT_FALSE(kvOSPfrFakeArchive());
    EXPECT_FALSE(kvOSIsGlacierFile(path.c_str(), 1));

    uint32_t on = 1;
    ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "PfrFakeArchive", &on, KVCFG_WRITE), 0);
    EXPECT_TRUE(kvOSPfrFakeArchive());
    EXPECT_TRUE(kvOSIsGlacierFile(path.c_str(), 1));
    EXPECT_FALSE(kvOSIsGlacierFile((path + ".missing").c_str(), 1));

    const KVHANDLE file = kvOSCreateFile(path.c_str(), KVOS_GENERIC_READ, 3, nullptr, KVOS_OPEN_EXISTING, 0x80, nullptr);
    ASSERT_NE(file, KVOS_INVALID_HANDLE);
    // Both ends are inclusive: 999 is the last byte of the 1000, 1000 is one past it, and a last
    // byte before the first is refused.
    EXPECT_TRUE(kvOSColdCacheRange(file, 0, 999));
    EXPECT_FALSE(kvOSColdCacheRange(file, 0, 1000));
    EXPECT_FALSE(kvOSColdCacheRange(file, 10, 9));
    EXPECT_FALSE(kvOSColdCacheRange(KVOS_INVALID_HANDLE, 0, 0));
    kvOSCloseFile(file);
    zivTestReset();
}
