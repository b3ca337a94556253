// The helpers the media-file plug-ins call: channel masks, compression codes
// and file names (zedarezadu), AudCombine (kvaudio), the caption check
// (kvcc) and the timecode library (grisk).
#include <grisk.h>
#include <kvaudio.h>
#include <kvcc.h>
#include <zedarezadu.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Creates or truncates the file with a single byte in it and returns its full path. The stream is
// a temporary that closes at the end of its statement, so the file is on disk before the caller
// uses the name.
std::string tempFile(const std::string &name)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << "x";
    return path;
}

} // namespace

TEST(ChannelMasks, FindChannelWalksTheMaskAndTotalCountsIt)
{
    // 0x25 sets bits 0, 2 and 5, and the top digit 8 sets bit 31, so both ends of the mask are
    // covered.
    const uint32_t mask = 0x80000025u;
    std::vector<int> found;
    // Each search starts one past the last hit. After bit 31 the start is 32, which must give -1
    // or the loop would not end.
    for (int c = findChannel(mask, 0, 0); c >= 0; c = findChannel(mask, uint32_t(c) + 1, 0))
        found.push_back(c);
    EXPECT_EQ(found, (std::vector<int>{0, 2, 5, 31}));
    EXPECT_EQ(findChannel(0, 0, 0), -1);
    EXPECT_EQ(findChannel(1, 32, 0), -1);
    EXPECT_EQ(totalChannels(mask), 4u);
    EXPECT_EQ(totalChannels(0xFFFFFFFFu), 32u);
}

TEST(FccIsMpeg, KnowsTheMpegCodesInBothXdcamOrders)
{
    struct Case {
        uint32_t fourcc;
        bool mpeg;
    } cases[] = {
        {HKX_FOURCC('M', 'M', 'E', 'S'), true}, {HKX_FOURCC('M', '7', '0', '1'), true},
        {HKX_FOURCC('m', 'p', 'g', '2'), true}, {0x78643563 /* 'xd5c' */, true},
        {HKX_FOURCC('x', 'd', '5', 'e'), true}, {HKX_FOURCC('x', 'd', 'v', '2'), true},
        {HKX_FOURCC('d', 'v', '2', '5'), false}, {HKX_FOURCC('M', 'J', 'P', 'G'), false},
        {0x61693132 /* 'ai12' */, false}, {0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fccIsMpeg(c.fourcc) != 0, c.mpeg) << std::hex << c.fourcc;
}

TEST(ChangeFileExtension, ReplacesOnlyTheFileNamesExtension)
{
    // Only a dot in the last path component counts, and not one that begins the name: "/cl.ips/a"
    // and ".hidden" gain an extension instead of losing text. An empty extension drops the dot
    // too.
    struct Case {
        const char *path, *extension, *expected;
    } cases[] = {
        {"/clips/a.gxf", "302", "/clips/a.302"},     {"/clips/a.gxf", ".302", "/clips/a.302"},
        {"/clips/a", "302", "/clips/a.302"},         {"/cl.ips/a", "302", "/cl.ips/a.302"},
        {"/clips/a.b.gxf", "wav", "/clips/a.b.wav"}, {"/clips/.hidden", "302", "/clips/.hidden.302"},
        {"a.gxf", "", "a"},
    };
    for (const Case &c : cases) {
        char out[64];
        ASSERT_EQ(ChangeFileExtension(c.path, c.extension, out, sizeof out), 0) << c.path;
        EXPECT_STREQ(out, c.expected) << c.path;
    }
    // "/clips/a.302" needs 13 bytes with its terminator, so 8 are too few.
    char small[8];
    EXPECT_EQ(ChangeFileExtension("/clips/a.gxf", "302", small, sizeof small), -1);
    EXPECT_EQ(ChangeFileExtension(nullptr, "302", small, sizeof small), -1);
}

TEST(FindAudioForVideo, FindsTheVideoFileBesideTheAudio)
{
    const std::string avi = ::testing::TempDir() + "fav_alone.avi";
    // A file left by an earlier run would make the FAV_NONE check on the lonely audio fail; the
    // video is created only for the last check.
    std::remove(avi.c_str());
    const std::string audio = tempFile("fav_clip.302");
    const std::string lonely = tempFile("fav_alone.wav");
    const std::string video = tempFile("fav_clip.GXF");
    char work[4096] = {};
    // The filter is a semicolon-separated list whose entries may have a leading asterisk or not;
    // here the second entry matches.
    EXPECT_EQ(FindAudioForVideo(audio.c_str(), ".pcm;*.302", work, sizeof work), FAV_GXF);
    EXPECT_EQ(std::string(work), video);
    // The video is still there, but .302 is not in the filter, so nothing is looked up.
    EXPECT_EQ(FindAudioForVideo(audio.c_str(), ".wav", work, sizeof work), FAV_NONE);
    EXPECT_EQ(FindAudioForVideo(lonely.c_str(), nullptr, work, sizeof work), FAV_NONE);
    tempFile("fav_alone.avi");
    EXPECT_EQ(FindAudioForVideo(lonely.c_str(), "*.wav", nullptr, 0), FAV_AVI);
}

TEST(AudCombine, InterleavesTwoMonoBuffers)
{
    const int16_t left[] = {1, -2, 3}, right[] = {100, -200, 300};
    int16_t stereo[6] = {};
    // The result is in bytes: 3 pairs of two 16-bit samples make 12.
    EXPECT_EQ(AudCombine(stereo, left, right, 3), 12u);
    EXPECT_EQ(std::vector<int16_t>(stereo, stereo + 6), (std::vector<int16_t>{1, 100, -2, -200, 3, 300}));
    EXPECT_EQ(AudCombine(stereo, left, left, 1), 4u);
    EXPECT_EQ(stereo[1], 1);
    EXPECT_EQ(AudCombine(nullptr, left, right, 3), 0u);
    // 0x40000000 pairs of 4 bytes are 2^32, which wraps to 0 in 32 bits. The count must be refused
    // before anything is written, as the buffers are tiny.
    EXPECT_EQ(AudCombine(stereo, left, right, 0x40000000u), 0u);
}

namespace {

// A caption block as a frame record carries it: mark, DID, SDID, count and
// a caption distribution packet with `count` constructs, checksum fixed.
std::vector<uint8_t> captionBlock(uint8_t constructs, bool timeCode)
{
    std::vector<uint8_t> block = {0x80, 0x80, 0x80, 0x80, 0x61, 0x01, 0};
    // The packet starts at index 7, right behind the count byte, which is filled in once the
    // length is known.
    const size_t cdp = block.size();
    auto add = [&block](std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            block.push_back(b);
    };
    add({0x96, 0x69, 0, 0x4F, uint8_t(0x43 | (timeCode ? 0x80 : 0)), 0x12, 0x34});
    if (timeCode)
        add({0x71, 0x10, 0x20, 0x30, 0x40});
    add({0x72, uint8_t(0xE0 | constructs)});
    // Even constructs get 0xFC, with the valid bit 0x04 set, and odd ones 0xFA, with it clear.
    // Both 3 and 4 constructs therefore hold 2 valid ones.
    for (uint8_t i = 0; i < constructs; ++i)
        add({uint8_t(i % 2 ? 0xFA : 0xFC), 0x80, 0x80});
    add({0x74, 0x12, 0x34, 0});
    // With 4 constructs and a time code this is 7 + 5 + 2 + 12 + 4 = 30. Both length fields must
    // be set before the sum, which covers the one inside the packet.
    const uint8_t length = uint8_t(block.size() - cdp);
    block[cdp - 1] = length;
    block[cdp + 2] = length;
    uint8_t sum = 0;
    for (size_t i = cdp; i < block.size(); ++i)
        sum = uint8_t(sum + block[i]);
    // The negated sum makes all packet bytes add up to 0 modulo 256; the placeholder was 0 and did
    // not affect the sum.
    block.back() = uint8_t(-sum);
    return block;
}

} // namespace

TEST(KvccCheck608708, CountsValidConstructsOfAWellFormedPacket)
{
    std::vector<uint8_t> block = captionBlock(4, true);
    EXPECT_EQ(kvccCheck608708(block.data(), uint32_t(block.size())), 2); // 0xFC valid, 0xFA not
    block = captionBlock(3, false);
    EXPECT_EQ(kvccCheck608708(block.data(), uint32_t(block.size())), 2);
}

TEST(KvccCheck608708, RefusesDamagedOrCutPackets)
{
    const std::vector<uint8_t> good = captionBlock(4, true);
    EXPECT_EQ(kvccCheck608708(good.data(), uint32_t(good.size()) - 1), -1); // cut
    // Index 15 is the byte after the time-code section's 0x71 at 14. No length or marker depends
    // on it, so only the checksum can reveal the change.
    for (size_t at : {size_t(0), size_t(4), size_t(7), size_t(9), size_t(15)}) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x01; // mark, DID, identifier, length, time-code byte (checksum)
        EXPECT_EQ(kvccCheck608708(bad.data(), uint32_t(bad.size())), -1) << at;
    }
    EXPECT_EQ(kvccCheck608708(nullptr, 100), -1);
}

TEST(Grisk, ExportsTheTimecodeFunctions)
{
    // RTLD_NOW makes an unresolved function fail here, not at a later call. The lookups below need
    // the plain, unmangled names.
    void *library = dlopen("libgrisk.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char *name : {"tc2Maximum", "tc2Range", "tc2String", "tc2Frame", "ub2String", "ub2Value"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
    // 01:00:00:00 at 25 frames per second from BCD bytes, and back.
    uint8_t bcd[4] = {0x01, 0x00, 0x00, 0x00};
    int32_t frame = 0;
    // The first byte is the hours: 1 x 3600 s x 25 frames = 90000.
    EXPECT_EQ(tc2Frame(bcd, 8 | 0x200, &frame), 90000);
    EXPECT_EQ(tc2Range(-1, 8), int32_t(tc2Maximum(8)));
}
