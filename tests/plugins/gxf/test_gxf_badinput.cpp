// Damaged and hostile input: every length and count is checked.
#include "gxfaudio.h"
#include "gxfcraft.h"
#include "gxfpacket.h"
#include "gxfreader.h"
#include "kvxlog.h"
#include "kvxsource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The hook in SetUp is a lambda without captures, since it has to convert to a plain function
// pointer, so it can reach this global but not the fixture's members.
std::vector<std::string> g_messages;

class GxfBadInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        // push_back builds a std::string from the text, so a message stays readable after the
        // logger's own buffer is gone.
        kvxSetLogHook([](KvxLevel, const char *text) { g_messages.push_back(text); });
    }
    // Without this the hook would stay installed after the test and go on adding messages to the
    // global list.
    void TearDown() override { kvxSetLogHook(nullptr); }

    // Matches any part of a message, so a test may name only the words that matter and ignore what
    // the logger puts around them.
    bool logged(const std::string &text) const
    {
        for (const std::string &m : g_messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }
};

int openBytes(CGxfReader &reader, kvx::MemorySource &source)
{
    return reader.open(source, "memory.gxf");
}

TEST_F(GxfBadInput, ProbeWantsAWholeKilobyteAndZeroReservedBytes)
{
    // 1008 bytes of payload and the 16-byte header make exactly 1024, the least the probe accepts;
    // offering it 1023 of the same bytes fails.
    std::vector<uint8_t> bytes = packet(GXF_PKT_MAP, std::vector<uint8_t>(1008));
    EXPECT_TRUE(gxfProbeBytes(bytes.data(), 1024));
    EXPECT_FALSE(gxfProbeBytes(bytes.data(), 1023));
    // Byte 10 is one of the header's reserved bytes. The probe and the search need it to be zero,
    // so that chance matches in essence are rejected, while the walk, which already expects a
    // header at this place, accepts it.
    bytes[10] = 1;
    EXPECT_FALSE(gxfProbeBytes(bytes.data(), 1024));
    EXPECT_FALSE(gxfIsSearchHeader(bytes.data(), 16));
    GxfPacketHeader header;
    EXPECT_TRUE(gxfReadWalkHeader(bytes.data(), 16, header)); // the walk does not mind
}

TEST_F(GxfBadInput, SearchFindsAHeaderAcrossTwoWindows)
{
    std::vector<uint8_t> bytes(100000, 0xAA);
    // The header starts five bytes before the first window ends: 5 of its 16 bytes lie in one
    // window and 11 in the next. A search that didn't carry the tail of a window over would miss
    // it.
    size_t at = kGxfSearchWindow - 5;
    std::vector<uint8_t> header = packet(GXF_PKT_EOS, {});
    std::copy(header.begin(), header.end(), bytes.begin() + ptrdiff_t(at));
    kvx::MemorySource source(bytes.data(), bytes.size());
    EXPECT_EQ(gxfFindNextPacketHeader(source, 0), int64_t(at));
    EXPECT_EQ(gxfFindNextPacketHeader(source, int64_t(at) + 1), -1);
}

TEST_F(GxfBadInput, SearchGivesUpBeyondItsReach)
{
    // The only header is in the last 16 bytes of 65 MiB. From offset 0 it is almost 65 MiB away
    // and not found; from 2 MiB it is almost 63 MiB away and found, so the search's limit lies
    // between the two.
    std::vector<uint8_t> bytes(65u << 20, 0);
    std::vector<uint8_t> header = packet(GXF_PKT_EOS, {});
    std::copy(header.begin(), header.end(), bytes.end() - 16);
    kvx::MemorySource source(bytes.data(), bytes.size());
    EXPECT_EQ(gxfFindNextPacketHeader(source, 0), -1);
    EXPECT_EQ(gxfFindNextPacketHeader(source, 2 << 20), int64_t(bytes.size() - 16));
}

TEST_F(GxfBadInput, PacketLengthBelowSixteenEndsTheWalk)
{
    // A length of 0 would leave the walk at the same packet forever, and 1 or 15 would put the
    // next step inside this packet's own header.
    for (uint32_t length : {0u, 1u, 15u}) {
        std::vector<uint8_t> bytes = join({mapPacket({0x52, 4, 0, 0, 0, 1}), packet(GXF_PKT_MEDIA, {}, length),
                                           std::vector<uint8_t>(2000)});
        kvx::MemorySource source(bytes.data(), bytes.size());
        CGxfReader reader;
        openBytes(reader, source); // returns at all: the walk did not loop
        EXPECT_TRUE(logged("unable to process invalid GXF packet...")) << length;
    }
}

TEST_F(GxfBadInput, MapLengthsAreCheckedAgainstThePacket)
{
    // Each case breaks another length: the map's inner length beyond its packet, a tag that claims
    // 200 bytes when two follow, three bytes without a track tag, and a payload too short for the
    // map's own header.
    struct Case {
        std::vector<uint8_t> bytes;
        const char *message;
    } cases[] = {
        {mapPacket({0x52, 4, 0, 0, 0, 1}, 0xFFF0), "Unable to read mdValue for mapPacket, no room left"},
        {mapPacket({0x52, 200, 0, 0}), "corrupted map packet..."},
        {mapPacket({0x01, 0x02, 0x03}), "corrupted map packet..."},
        {packet(GXF_PKT_MAP, {0xE0}), "readPacket size < 4, cannot read header"},
    };
    for (const Case &c : cases) {
        // SetUp runs once for the whole test, and two cases expect the same message, so one left
        // from an earlier case would satisfy the check of a later one.
        g_messages.clear();
        std::vector<uint8_t> bytes = join({c.bytes, packet(GXF_PKT_EOS, {}), std::vector<uint8_t>(1024)});
        kvx::MemorySource source(bytes.data(), bytes.size());
        CGxfReader reader;
        EXPECT_EQ(openBytes(reader, source), -1);
        EXPECT_TRUE(logged(c.message)) << c.message;
    }
}

TEST_F(GxfBadInput, StrayBytesBeforeATrackTagAreSkipped)
{
    // The bytes 1 and 2 are passed over until the tag 0x50, whose four-byte value 6 gives the rate
    // 25. Only the map's result matters here, so the answer of open is not checked.
    std::vector<uint8_t> bytes = join({mapPacket({0x01, 0x02, 0x50, 4, 0, 0, 0, 6}), packet(GXF_PKT_EOS, {})});
    kvx::MemorySource source(bytes.data(), bytes.size());
    CGxfReader reader;
    openBytes(reader, source);
    EXPECT_EQ(reader.video().rate, 25u);
    EXPECT_FALSE(logged("corrupted map packet..."));
}

TEST_F(GxfBadInput, FltCountIsTriedByteSwappedAndBounded)
{
    // The second word is 1000 stored big-endian. Read little-endian it is 0xE8030000, far more
    // entries than the packet holds; swapped it is 1000, which the entries written below match.
    std::vector<uint8_t> swapped = {0, 0, 0, 2, 0, 0, 0x03, 0xE8};
    for (uint32_t i = 0; i < 1000; ++i)
        put32be(swapped, i * 3);
    std::vector<uint8_t> huge;
    put32le(huge, 1);
    // Neither byte order helps here: the count is 5,000,000 as stored and over a billion when
    // swapped, and no entries follow it.
    put32le(huge, 5000000);
    for (const auto &payload : {swapped, huge}) {
        std::vector<uint8_t> bytes = join({mapPacket({0x52, 4, 0, 0, 0, 1}), packet(GXF_PKT_FLT, payload),
                                           packet(GXF_PKT_EOS, {})});
        kvx::MemorySource source(bytes.data(), bytes.size());
        CGxfReader reader;
        openBytes(reader, source);
        EXPECT_EQ(reader.hasFlt(), payload == swapped);
    }
    EXPECT_TRUE(logged("FLT packet error..."));
}

TEST_F(GxfBadInput, UmfCountsAreCheckedAgainstWhatRemains)
{
    // The payload is 5 + 48 + 56 = 109 bytes, so a count of 65535 has to be refused before it is
    // used to step through descriptions.
    std::vector<uint8_t> umf = {3, 0, 0, 0, 0};
    std::vector<uint8_t> description(48, 0);
    description[8] = 0xFF; // 65535 track descriptions in a packet of 109 bytes
    description[9] = 0xFF;
    umf.insert(umf.end(), description.begin(), description.end());
    umf.insert(umf.end(), 56, 0);
    std::vector<uint8_t> bytes = join({packet(GXF_PKT_UMF, umf), std::vector<uint8_t>(1024)});
    kvx::MemorySource source(bytes.data(), bytes.size());
    CGxfReader reader;
    EXPECT_EQ(openBytes(reader, source), -1);
    EXPECT_TRUE(logged("error reading GXF movie file..."));
}

TEST_F(GxfBadInput, EssenceLargerThanTheBufferIsRefused)
{
    std::vector<uint8_t> essence(5000, 0x5A);
    std::vector<uint8_t> bytes = join({mapPacket({0x52, 4, 0, 0, 0, 1, 0x51, 4, 0, 0, 0, 2}), umfPacket(),
                                       mediaPacket(12, 0, essence), mediaPacket(12, 1, essence),
                                       packet(GXF_PKT_EOS, {}), std::vector<uint8_t>(1024)});
    kvx::MemorySource source(bytes.data(), bytes.size());
    CGxfReader reader;
    ASSERT_EQ(openBytes(reader, source), 0);
    ASSERT_GE(reader.frameCount(), 1u);
    // The vector is larger than any size offered to the reader, so a byte written too far shows up
    // as a changed 0xEE instead of damaging memory.
    std::vector<uint8_t> buffer(6000, 0xEE);
    GxfVideoFrame info;
    EXPECT_EQ(reader.readVideoFrame(0, buffer.data(), 4999, info), -1);
    // An untouched first byte shows that the size is compared before anything is copied: a refused
    // read leaves the buffer as it was.
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(reader.readVideoFrame(0, buffer.data(), 5000, info), 0);
    EXPECT_EQ(info.essenceSize, 5000u);
    EXPECT_EQ(buffer[4999], 0x5A);
    EXPECT_EQ(buffer[5000], 0xEE);
}

TEST_F(GxfBadInput, EssenceSizeNeverPassesThePacket)
{
    std::vector<uint8_t> essence(100, 1);
    std::vector<uint8_t> media = mediaPacket(12, 0, essence);
    // The 16 skips the packet header; byte 7 after it is the high byte of the essence size. The
    // packet still carries 100 bytes, and the reader must cut the claim down to those.
    media[16 + 7] = 0xFF; // claims 16 MB of essence
    std::vector<uint8_t> bytes = join({mapPacket({0x52, 4, 0, 0, 0, 1}), umfPacket(), media, mediaPacket(12, 1, essence),
                                       packet(GXF_PKT_EOS, {}), std::vector<uint8_t>(1024)});
    kvx::MemorySource source(bytes.data(), bytes.size());
    CGxfReader reader;
    ASSERT_EQ(openBytes(reader, source), 0);
    GxfVideoFrame info;
    ASSERT_EQ(reader.locateVideoFrame(0, info), 0);
    EXPECT_EQ(info.essenceSize, 100u);
}

TEST_F(GxfBadInput, AC3FrameLengthFromTheSyncInfo)
{
    // Byte 4 holds fscod in its top two bits and frmsizecod in the other six. 0x14 is code 20 at
    // 48 kHz: 384 words, so 768 bytes. E-AC-3 stores words minus one: (383 + 1) * 2 = 768. An
    // expected 0 means no usable frame.
    struct Case {
        std::vector<uint8_t> head;
        size_t available;
        size_t expected;
    } cases[] = {
        {{0x0B, 0x77, 0, 0, 0x14, 0x40, 0}, 4096, 768},            // 48 kHz, 192 kbit/s
        {{0x0B, 0x77, 0, 0, 0x40 | 0x15, 0x40, 0}, 4096, 2 * 418}, // 44.1 kHz odd code
        {{0x0B, 0x77, 0x01, 0x7F, 0x1C, 16 << 3, 0}, 4096, 768},   // E-AC-3 frmsiz 383
        {{0x0B, 0x77, 0, 0, 0xC0, 0x40, 0}, 4096, 0},              // fscod 3
        {{0x0B, 0x77, 0, 0, 38, 0x40, 0}, 4096, 0},                // frmsizecod 38
        {{0x0B, 0x77, 0, 0, 0x14, 0x40, 0}, 700, 0},               // frame passes the bytes
        {{0x0B, 0x78, 0, 0, 0x14, 0x40, 0}, 4096, 0},              // no sync word
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes(c.available, 0);
        std::copy(c.head.begin(), c.head.end(), bytes.begin());
        EXPECT_EQ(gxfAC3FrameBytes(bytes.data(), bytes.size()), c.expected);
    }
}

} // namespace
