// The base class: slot order, open state, holders, audio layouts, cache.
#include <camediafile.h>
#include <ccachebuffer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Itanium C++ ABI: a pointer to a virtual member function holds 1 + the byte
// offset of its slot in the virtual table.
template <typename F>
size_t slotOf(F member)
{
    struct Representation {
        uintptr_t ptr;
        ptrdiff_t adjust;
    } r;
    static_assert(sizeof member == sizeof r, "Itanium member-function pointer");
    // The language has no cast from a member pointer to an integer, so its bytes are copied. With
    // 8-byte pointers slot 3 is stored as 25, and (25 - 1) / 8 gives 3 again.
    std::memcpy(&r, &member, sizeof r);
    EXPECT_EQ(r.ptr & 1u, 1u) << "not a virtual function";
    return (r.ptr - 1) / sizeof(void *);
}

using GetOverlapped1 = int (CAMediaFile::*)(_OVERLAPPED *, uint32_t *, int);
using GetOverlapped2 = int (CAMediaFile::*)(int64_t, _OVERLAPPED *, uint32_t *, int);

// The frame only points into the buffer, so the buffer must outlive it and must not be resized
// while the frame is in use. bufferSize is the room available, dataSize the part that holds
// samples.
std::unique_ptr<DFRAME> audioFrame(std::vector<uint8_t> &buffer, uint32_t dataSize)
{
    auto frame = std::make_unique<DFRAME>();
    std::memset(frame.get(), 0, sizeof(DFRAME));
    frame->size = DFRAME_BYTES;
    frame->buffer = buffer.data();
    frame->bufferSize = static_cast<uint32_t>(buffer.size());
    frame->dataSize = dataSize;
    return frame;
}

class Audio : public CAMediaFile
{
public:
    Audio(uint16_t channels, uint16_t bits, uint16_t blockAlign) : CAMediaFile(107)
    {
        m_aud.channels = channels;
        m_aud.bitsPerSample = bits;
        m_aud.blockAlign = blockAlign;
        m_aud.samplesPerSec = 48000;
        // Comes after the fields are filled in, because it works from them.
        m_recalcAudio();
    }
    // Delivers 16-bit stereo samples 1, -2, 3, -4, ...
    uint32_t Read(uint32_t, uint32_t count, uint32_t, uint32_t, DFRAME *frame, _OVERLAPPED *) override
    {
        // Without a frame the call is a size query: 4 bytes for each stereo pair of 16-bit
        // samples.
        if (!frame)
            return count * 4;
        auto *s = reinterpret_cast<int16_t *>(frame->buffer);
        // Even positions are the left channel and positive, odd ones the right and negative, so
        // swapped channels or a lost sign show in the values.
        for (uint32_t i = 0; i < count * 2; ++i)
            s[i] = static_cast<int16_t>((i % 2 ? -1 : 1) * int(i + 1));
        frame->dataSize = count * 4;
        return 0;
    }
    const HKXAUDIO &audio() const { return m_aud; }
    const HKXVIDEO &video() const { return m_vid; }
};

} // namespace

TEST(CAMediaFileSlots, OperationsSitInTheInterfaceSlots)
{
    // Code that calls through the table relies on these numbers: a virtual function added or moved
    // in the middle shifts the slots after it. The casts pick one of the two GetOverlappedResult
    // overloads, which have separate slots.
    const std::vector<std::pair<size_t, size_t>> slots = {
        {slotOf(&CAMediaFile::Open), 2},          {slotOf(&CAMediaFile::Close), 3},
        {slotOf(&CAMediaFile::Channels), 4},      {slotOf(&CAMediaFile::InfChan), 7},
        {slotOf(&CAMediaFile::GetFileInfo), 8},   {slotOf(&CAMediaFile::SetSysInfo), 11},
        {slotOf(&CAMediaFile::SetMode), 12},      {slotOf(&CAMediaFile::SetActive), 14},
        {slotOf(&CAMediaFile::WriteUnc), 15},     {slotOf(&CAMediaFile::Read), 18},
        {slotOf(static_cast<GetOverlapped1>(&CAMediaFile::GetOverlappedResult)), 19},
        {slotOf(static_cast<GetOverlapped2>(&CAMediaFile::GetOverlappedResult)), 20},
        {slotOf(&CAMediaFile::FindKeyFrame), 24}, {slotOf(&CAMediaFile::OpenCopyFileInfo), 25},
        {slotOf(&CAMediaFile::Delete), 30},       {slotOf(&CAMediaFile::GetCodecs), 31},
        {slotOf(&CAMediaFile::SetAudioItem), 38}, {slotOf(&CAMediaFile::MFXCmd), 42},
        {slotOf(&CAMediaFile::GetPreferredAudType), 43},
        {slotOf(&CAMediaFile::SepAudOpen), 44},   {slotOf(&CAMediaFile::SepAudDelete), 63},
        {slotOf(&CAMediaFile::ccOpenFile), 64},   {slotOf(&CAMediaFile::ccPluginCanWriteCC), 69},
        {slotOf(&CAMediaFile::tcOpenFile), 70},   {slotOf(&CAMediaFile::tcWriteFile), 74},
        {slotOf(&CAMediaFile::m_GetFileType), 75}, {slotOf(&CAMediaFile::m_getFileType), 80},
        {slotOf(&CAMediaFile::m_GetHandle), 81},  {slotOf(&CAMediaFile::__Dump), 84},
    };
    for (const auto &[actual, expected] : slots)
        EXPECT_EQ(actual, expected);
}

TEST(CAMediaFileSlots, TableHoldsTheOverridesAtTheirSlots)
{
    // Reading the table itself: a subclass's Close sits in slot 3.
    struct Closing : CAMediaFile {
        Closing() : CAMediaFile(1) {}
        uint32_t Close() override { return 77; }
    } object;
    using CloseFn = uint32_t (*)(CAMediaFile *);
    // The first word of the object is the pointer to its virtual table. The cast to the base comes
    // first so that the address is that of the CAMediaFile part.
    void **table = *reinterpret_cast<void ***>(static_cast<CAMediaFile *>(&object));
    // A member function called through a plain pointer takes the object as its first argument.
    EXPECT_EQ(reinterpret_cast<CloseFn>(table[3])(&object), 77u);
}

TEST(CAMediaFileOpen, CreateFollowsAccessAndDisposition)
{
    struct Case {
        uint32_t access, disposition;
        bool create;
    };
    // Creating needs both write access and a creating disposition. The last row has the
    // disposition without the access and must stay false.
    const Case cases[] = {{MF_ACCESS_WRITE, MF_CREATE_ALWAYS, true},
                          {MF_ACCESS_WRITE, MF_CREATE_NEW, true},
                          {MF_ACCESS_READ | MF_ACCESS_WRITE, MF_CREATE_ALWAYS, true},
                          {MF_ACCESS_WRITE, MF_OPEN_EXISTING, false},
                          {MF_ACCESS_READ, MF_OPEN_EXISTING, false},
                          {MF_ACCESS_READ, MF_CREATE_ALWAYS, false}};
    for (const Case &c : cases) {
        CAMediaFile file(1);
        file.m_setOpen("/x.wav", c.access, 1, nullptr, c.disposition, 0x80, 0);
        EXPECT_EQ(file.m_fCreateFile(), c.create) << c.access << " " << c.disposition;
    }
}

TEST(CAMediaFileOpen, RecordsTheNameAndCutsOneTooLong)
{
    CAMediaFile file(1);
    file.m_setOpen("/clips/a.gxf", MF_ACCESS_READ, 1, nullptr, 3, 0x80, 0x20000);
    EXPECT_STREQ(file.m_getFileName(), "/clips/a.gxf");
    EXPECT_EQ(file.m_GetOpenFlags(), 0x20000u);
    // A name longer than the buffer is cut to MF_MAX_PATH - 1 characters, which leaves room for
    // the terminator.
    const std::string longName(MF_MAX_PATH + 10, 'n');
    file.m_setOpen(longName.c_str(), MF_ACCESS_READ, 1, nullptr, 3, 0x80, 0);
    EXPECT_EQ(std::strlen(file.m_getFileName()), size_t(MF_MAX_PATH - 1));
}

TEST(CAMediaFileOpen, MFXCmdOpensThroughOpenAndRefusesWithoutName)
{
    CAMediaFile file(1);
    MFXCmdV1 request{1, MF_ACCESS_READ, 1, MF_OPEN_EXISTING, 0x80, 0, nullptr, "/nothing.bin"};
    EXPECT_EQ(file.MFXCmd(CAMediaFile::MFX_OPEN, &request), MF_E_BAD_FORMAT); // the base knows no format
    // The name is recorded even though the open failed, which shows that the command went through
    // the normal open path.
    EXPECT_STREQ(file.m_getFileName(), "/nothing.bin");
    // Reusing the request with only the name removed makes the missing name the sole cause of the
    // different error.
    request.fileName = nullptr;
    EXPECT_EQ(file.MFXCmd(CAMediaFile::MFX_OPEN, &request), MF_E_BAD_ARGUMENT);
    EXPECT_EQ(file.MFXCmd(CAMediaFile::MFX_CLOSE, nullptr), 0u);
}

TEST(CAMediaFileServices, HoldersStartUnsetAndSecondaryFilesKeepOrder)
{
    CAMediaFile file(1);
    MFSTREAMHOLDER *holder = file.m_AllocAStream();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->next, MF_NO_POSITION);
    EXPECT_EQ(holder->position, MF_NO_POSITION);
    // A holder goes back through the file object that handed it out.
    file.m_FreeAStream(holder);

    EXPECT_EQ(file.m_addSecondaryFile("/a/clip.dat"), 0u);
    EXPECT_EQ(file.m_addSecondaryFile("/a/audio-1.aac"), 0u);
    // The refused empty name must not take a place: the total below stays 2, and index 2, one past
    // the last, gives null.
    EXPECT_EQ(file.m_addSecondaryFile(""), MF_E_BAD_ARGUMENT);
    EXPECT_EQ(file.m_totalSecondaryFiles(), 2u);
    EXPECT_STREQ(file.m_getSecondaryFile(1), "/a/audio-1.aac");
    EXPECT_EQ(file.m_getSecondaryFile(2), nullptr);
}

TEST(CAMediaFileServices, SysInfoTakesOnlyTheTimingOfAVideoRecord)
{
    Audio file(2, 16, 4);
    // The width is set as bait: only rate, scale and length may reach the file, so its own width
    // has to remain 0.
    HKXVIDEO video{};
    video.width = 1920;
    video.rate = 30000;
    video.scale = 1001;
    video.length = 250;
    EXPECT_EQ(file.SetSysInfo(1, nullptr, &video, nullptr, nullptr), 0u);
    EXPECT_EQ(file.video().width, 0);
    EXPECT_EQ(file.video().rate, 30000u);
    EXPECT_EQ(file.Length(), 250u);
}

TEST(CAMediaFileAudio, ConvertsStoredSamplesToLeftAligned32Bit)
{
    struct Case {
        uint16_t bits, blockAlign;
        std::vector<uint8_t> stored;
        std::vector<int32_t> expected;
    };
    // Each case is one left and one right sample, little-endian. Three-byte 01 02 03 is 0x030201,
    // shifted up 8 bits to 0x03020100. With a block of 8 bytes, 24-bit samples sit in four-byte
    // containers, already left-aligned. 8-bit samples are unsigned around 0x80, so 0x80 becomes 0
    // and 0x00 the lowest value.
    const Case cases[] = {
        {16, 4, {0x01, 0x00, 0xFF, 0xFF}, {0x00010000, -0x10000}},
        {24, 6, {0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF}, {0x03020100, -0x100}},
        {24, 8, {0x00, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x80}, {0x03020100, INT32_MIN}},
        {8, 2, {0x80, 0x00}, {0, INT32_MIN}},
    };
    for (const Case &c : cases) {
        Audio file(2, c.bits, c.blockAlign);
        std::vector<uint8_t> buffer(c.stored);
        // The conversion widens in place, so the buffer needs more room than the stored bytes;
        // dataSize keeps the padding from being taken for samples.
        buffer.resize(64);
        auto frame = audioFrame(buffer, static_cast<uint32_t>(c.stored.size()));
        ASSERT_EQ(file.m_audioConvert(frame.get(), MF_AUDIO_S32), 0u) << c.bits;
        ASSERT_EQ(frame->dataSize, 8u);
        int32_t out[2];
        std::memcpy(out, buffer.data(), sizeof out);
        EXPECT_EQ(out[0], c.expected[0]) << c.bits;
        EXPECT_EQ(out[1], c.expected[1]) << c.bits;
    }
}

TEST(CAMediaFileAudio, RefusesABufferTooSmallForTheWiderSamples)
{
    Audio file(2, 16, 4);
    // 8 bytes hold two stereo pairs of 16 bits, which need 16 bytes at 32 bits. The call must
    // refuse and leave dataSize as it was, so the caller still has a valid frame.
    std::vector<uint8_t> buffer(8);
    auto frame = audioFrame(buffer, 8);
    EXPECT_EQ(file.m_audioConvert(frame.get(), MF_AUDIO_S32), MF_E_FRAME_SIZE);
    EXPECT_EQ(frame->dataSize, 8u);
    // 100 pairs * 2 channels * 4 bytes is 800. The next call would overflow 32 bits and gives the
    // largest value instead of a small wrapped one.
    EXPECT_EQ(file.m_audioGetSize(100, MF_AUDIO_S32), 800u);
    EXPECT_EQ(file.m_audioGetSize(0xFFFFFFFFu, MF_AUDIO_S32), 0xFFFFFFFFu);
}

TEST(CAMediaFileAudio, ReadUncDeliversTheLibraryLayout)
{
    Audio file(2, 16, 4);
    // The size query answers in the delivered layout, 3 * 2 * 4 = 24 bytes, not in the 12 bytes
    // that Read reports for its own.
    EXPECT_EQ(file.ReadUnc(0, 3, 3, MF_KIND_AUDIO, nullptr, nullptr, 0xFFFFFFFFu), 24u);
    std::vector<uint8_t> buffer(24);
    auto frame = audioFrame(buffer, 0);
    // Read first puts 12 bytes of 16-bit samples in the buffer, and they are then widened in place
    // to fill exactly 24.
    ASSERT_EQ(file.ReadUnc(0, 3, 3, MF_KIND_AUDIO, frame.get(), nullptr, 0xFFFFFFFFu), 0u);
    int32_t out[6];
    std::memcpy(out, buffer.data(), sizeof out);
    EXPECT_EQ(out[0], 1 << 16);
    EXPECT_EQ(out[1], -2 * 65536);
    EXPECT_EQ(out[5], -6 * 65536);
    // The native format (0xFFFFFFFE) is delivered as read.
    frame = audioFrame(buffer, 0);
    ASSERT_EQ(file.ReadUnc(0, 3, 3, MF_KIND_AUDIO, frame.get(), nullptr, 0xFFFFFFFEu), 0u);
    // Three pairs of 4 bytes: nothing was widened.
    EXPECT_EQ(frame->dataSize, 12u);
}

namespace {

// A disk in memory behind the cache; counts the disk transfers.
class MemoryDisk : public CCacheBuffer
{
public:
    std::vector<uint8_t> disk;
    int reads = 0, writes = 0;
    uint32_t cbufReadDisk(uint64_t offset, void *buffer, uint32_t bytes) override
    {
        ++reads;
        // A read from the end or beyond gives 0 bytes. This check also keeps the subtraction below
        // from wrapping.
        if (offset >= disk.size())
            return 0;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes, disk.size() - offset));
        std::memcpy(buffer, disk.data() + offset, n);
        return n;
    }
    uint32_t cbufWriteDisk(uint64_t offset, const void *buffer, uint32_t bytes) override
    {
        ++writes;
        // A write past the end grows the disk first, and resize fills any gap with zeros.
        if (disk.size() < offset + bytes)
            disk.resize(offset + bytes);
        std::memcpy(disk.data() + offset, buffer, bytes);
        return bytes;
    }
};

} // namespace

TEST(CCacheBufferTest, ReadsAcrossBlocksAndStopsAtTheEnd)
{
    MemoryDisk cache;
    for (int i = 0; i < 100; ++i)
        cache.disk.push_back(static_cast<uint8_t>(i));
    cache.cbufSetBlockSize(16);
    uint8_t out[40];
    // Bytes 10 to 49 touch four blocks of 16, with a partial one at either end, so the pieces must
    // be joined without a gap.
    EXPECT_EQ(cache.cbufRead(10, out, 40), 40u);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[39], 49);
    // Only bytes 90 to 99 exist; the count returned tells the caller how much of the buffer is
    // valid.
    EXPECT_EQ(cache.cbufRead(90, out, 40), 10u);
}

TEST(CCacheBufferTest, WritesStayInTheBlockUntilFlushed)
{
    MemoryDisk cache;
    cache.disk.assign(32, 0xEE);
    cache.cbufSetBlockSize(16);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(cache.cbufWrite(4, data, 4), 4u);
    // The write is so far only in memory: no disk transfer has run and the old byte is still
    // there.
    EXPECT_EQ(cache.writes, 0);
    EXPECT_EQ(cache.disk[4], 0xEE);
    EXPECT_TRUE(cache.cbufFlush());
    EXPECT_EQ(cache.disk[4], 1);
    EXPECT_EQ(cache.disk[8], 0xEE); // the rest of the block went back unchanged
    // Writing past the end of the file extends it.
    EXPECT_EQ(cache.cbufWrite(40, data, 4), 4u);
    EXPECT_TRUE(cache.cbufFlush());
    // Offset 40 falls in the block from 32 to 47, beyond the old end. The flush must stop after
    // the last byte written, at 44, and not pad the file to 48.
    EXPECT_EQ(cache.disk.size(), 44u);
    EXPECT_EQ(cache.disk[43], 4);
}
