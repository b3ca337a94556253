// CMFGxf as the media-file library drives it: the object made by the
// plug-in's xMediaFile, its reads into DFRAMEs, location answers, values,
// items and key frames, and the plug-in's exports.
#include "gxfcraft.h"
#include "gxfformat.h"
#include "gxfmap.h"
#include "gxfpacket.h"
#include "gxftestsupport.h"

#include <camediafile.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace {

using XMediaFile = intptr_t (*)(void *, uint32_t, void *);
using IsGxfFunction = bool (*)(const char *, int64_t);
using ArchiveRestore = int (*)(const char *);

// The plug-in and the MPEG-2 clip are made once for all tests and shared through statics. Each
// test opens its own object into m_file, and TearDown deletes it even when an assertion ended the
// test early.
class GxfObject : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW makes a missing symbol fail here and not at some later call. RTLD_LOCAL keeps
        // the plug-in's symbols out of the global scope, so the tests get its exports through
        // dlsym.
        s_plugin = dlopen(VIREMO_BINARY_DIR "/lib/kvx_gxf.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_plugin, nullptr) << dlerror();
        s_clip = makeClip(kClips[0], 2); // MPEG-2, GOP 12, one PCM track
    }

    // Opens the way the library does: xMediaFile gets the MFX_OPEN command and a request, and
    // returns the object as an integer. The caller owns the object. The request only points at the
    // path's characters, so the path must live through the call.
    CAMediaFile *open(const std::string &path)
    {
        auto xMediaFile = reinterpret_cast<XMediaFile>(dlsym(s_plugin, "xMediaFile"));
        MFXCmdV1 request{};
        request.fileType = 72;
        request.access = MF_ACCESS_READ;
        request.share = 1;
        request.disposition = MF_OPEN_EXISTING;
        request.attributes = MF_ATTRIBUTE_NORMAL;
        request.fileName = path.c_str();
        return reinterpret_cast<CAMediaFile *>(xMediaFile(nullptr, CAMediaFile::MFX_OPEN, &request));
    }

    // The record only points into the vector, so the vector must outlive it and must not be
    // resized afterwards. The size field tells the plug-in how much of the record the caller has,
    // which decides what it may fill in.
    static std::unique_ptr<DFRAME> frameRecord(std::vector<uint8_t> &buffer)
    {
        auto record = std::make_unique<DFRAME>();
        std::memset(record.get(), 0, sizeof(DFRAME));
        record->size = DFRAME_BYTES;
        record->buffer = buffer.data();
        record->bufferSize = uint32_t(buffer.size());
        return record;
    }

    // A test that opens no file leaves m_file null, and deleting null does nothing.
    void TearDown() override { delete m_file; }

    static void *s_plugin;
    static std::string s_clip;
    CAMediaFile *m_file = nullptr;
};

void *GxfObject::s_plugin = nullptr;
std::string GxfObject::s_clip;

TEST_F(GxfObject, VideoReadsEndAtTheFrameCountAndRefuseSmallBuffers)
{
    m_file = open(s_clip);
    ASSERT_NE(m_file, nullptr);
    const uint32_t frames = m_file->Length();
    ASSERT_EQ(frames, 50u);
    // Without a record, Read answers how many bytes a frame needs and reads nothing, so the buffer
    // can be made from its answer.
    std::vector<uint8_t> buffer(m_file->Read(0, 1, 1, MF_KIND_VIDEO, nullptr, nullptr));
    ASSERT_GT(buffer.size(), 100000u);
    auto record = frameRecord(buffer);
    // A read exactly at the frame count succeeds with no data and the last-position mark; one
    // frame further is an error. A caller can thus tell the end of the clip from a wrong position.
    EXPECT_EQ(m_file->Read(frames, 1, 1, MF_KIND_VIDEO, record.get(), nullptr), 0u);
    EXPECT_EQ(record->position & DFRAME_POS_LAST, uint32_t(DFRAME_POS_LAST));
    EXPECT_EQ(record->dataSize, 0u);
    EXPECT_EQ(m_file->Read(frames + 1, 1, 1, MF_KIND_VIDEO, record.get(), nullptr), 0xFFFFFFFFu);

    ASSERT_EQ(m_file->Read(0, 1, 1, MF_KIND_VIDEO, record.get(), nullptr), 0u);
    const uint32_t essence = record->dataSize;
    EXPECT_EQ(record->flags & 0x12000000u, 0x12000000u); // an I picture
    std::vector<uint8_t> small(essence - 1, 0xAB);
    // The byte has to be added before the record is made: push_back may move the vector's memory,
    // and the record would then point at the old place.
    small.push_back(0xCD); // the byte after what the record offers
    auto tight = frameRecord(small);
    // frameRecord took the vector's full size, which includes the guard byte. Lowering it offers
    // one byte less than the frame needs, so the read must fail without touching the guard.
    tight->bufferSize = essence - 1;
    EXPECT_EQ(m_file->Read(0, 1, 1, MF_KIND_VIDEO, tight.get(), nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(small.back(), 0xCD);
}

TEST_F(GxfObject, LocationReadsPointAtTheBytesOfAReadAndNameTheFile)
{
    m_file = open(s_clip);
    ASSERT_NE(m_file, nullptr);
    const std::vector<uint8_t> file = readFileBytes(s_clip);
    std::vector<uint8_t> buffer(4 << 20);
    auto record = frameRecord(buffer);
    ASSERT_EQ(m_file->Read(7, 1, 1, MF_KIND_VIDEO, record.get(), nullptr), 0u);
    // A copy, because the records that follow use the same buffer.
    const std::vector<uint8_t> essence(buffer.begin(), buffer.begin() + record->dataSize);

    // The same request with the location flag answers with an offset and a length in the file, and
    // the bytes found there have to equal those the plain read delivered.
    auto where = frameRecord(buffer);
    ASSERT_EQ(m_file->Read(7, 1, 1, MF_KIND_VIDEO | MF_REQUEST_LOCATION, where.get(), nullptr), 0u);
    ASSERT_EQ(where->length, essence.size());
    ASSERT_LE(where->fileOffset + where->length, file.size());
    EXPECT_TRUE(std::equal(essence.begin(), essence.end(), file.begin() + ptrdiff_t(where->fileOffset)));
    EXPECT_STREQ(where->fileName, s_clip.c_str());
    // The frame asked for counts among those left: 43 from frame 7 of 50.
    EXPECT_EQ(where->framesLeft, 50u - 7u);

    // One channel: the samples lie as stored, 16-bit little-endian.
    auto audio = frameRecord(buffer);
    // 500 samples of one 16-bit channel are 1000 bytes.
    ASSERT_EQ(m_file->Read(1000, 500, 1, MF_KIND_AUDIO, audio.get(), nullptr), 0u);
    ASSERT_EQ(audio->dataSize, 1000u);
    const std::vector<uint8_t> samples(buffer.begin(), buffer.begin() + 1000);
    auto located = frameRecord(buffer);
    ASSERT_EQ(m_file->Read(1000, 500, 1, MF_KIND_AUDIO | MF_REQUEST_LOCATION, located.get(), nullptr), 0u);
    EXPECT_EQ(located->length, 1000u);
    EXPECT_EQ(located->flags, 0x100000u | 0x100u | 0x10000u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + ptrdiff_t(located->fileOffset)));

    // A record declared with the short size has no room for a location answer, so both the video
    // and the audio request must be refused.
    located->size = DFRAME_SHORT_BYTES;
    EXPECT_EQ(m_file->Read(7, 1, 1, MF_KIND_VIDEO | MF_REQUEST_LOCATION, located.get(), nullptr), MF_E_FRAME_SIZE);
    EXPECT_EQ(m_file->Read(0, 10, 1, MF_KIND_AUDIO | MF_REQUEST_LOCATION, located.get(), nullptr), MF_E_FRAME_SIZE);
}

TEST_F(GxfObject, FrameAudioOfManyTracksDeliversEverySample)
{
    // 1601.6 samples a frame: the frames' sample counts are odd and even.
    const Clip clip = {"mpeg2_480_four_tracks", "testsrc=size=720x480:rate=30000/1001", "-c:v mpeg2video -b:v 2M",
                       4, "00:00:00;00", 720, 480, 30000, 1001};
    const std::string path = makeClip(clip, 2);
    ASSERT_FALSE(path.empty());
    m_file = open(path);
    ASSERT_NE(m_file, nullptr);
    // The streams count from 0 as the mask's bits do: 0xC asks for tracks 2 and 3, which are
    // tracks[0] and tracks[1] here.
    const std::vector<std::vector<uint8_t>> tracks = ffmpegAudioTracks(path, {2, 3});
    std::vector<uint8_t> buffer(1 << 16);
    struct Request {
        uint32_t mask;
        int channels;
    };
    for (const Request request : {Request{0xC, 2}, Request{0x4, 1}, Request{0x8, 1}}) {
        // With mask 0x8 the only channel delivered is track 3, so it is compared with the second
        // decoded stream; both other masks begin with track 2.
        const std::vector<uint8_t> &first = tracks[request.mask == 0x8 ? 1 : 0];
        uint32_t sample = 0;
        // Written as f + 1 < Length, since Length() - 1 would wrap around for an empty clip. The
        // last frame is not compared.
        for (uint32_t f = 0; f + 1 < m_file->Length(); ++f) {
            auto record = frameRecord(buffer);
            ASSERT_EQ(m_file->ReadUnc(f, 1, request.mask, MF_KIND_AUDIO, record.get(), nullptr, 0xFFFFFFFFu), 0u);
            // Frame ends are rounded from the start of the clip, so the error doesn't add up: they
            // fall at 1602, 3203, 4805, 6406 and 8008, giving 1602, 1601, 1602, 1601 and 1602
            // samples. Any other rounding would lose or repeat a sample at some frame.
            const uint32_t end = uint32_t(1601.6 * (f + 1) + 0.5);
            // ReadUnc delivers 32-bit samples, 4 bytes for each channel, though the file stores 16
            // bits.
            ASSERT_EQ(record->dataSize, (end - sample) * 4 * request.channels) << "frame " << f;
            const int32_t *values = reinterpret_cast<const int32_t *>(buffer.data());
            for (uint32_t i = 0; sample + i < end; ++i) {
                for (int c = 0; c < request.channels; ++c) {
                    const std::vector<uint8_t> &track = c == 0 ? first : tracks[1];
                    const size_t at = 2 * size_t(sample + i);
                    ASSERT_LT(at + 1, track.size());
                    // The two stored bytes become the upper half of the 32-bit sample: 0x34, 0x12
                    // gives 0x12340000. The shift is done unsigned so that negative samples don't
                    // shift into the sign bit.
                    const int32_t stored = int32_t(uint32_t(track[at] | track[at + 1] << 8) << 16);
                    ASSERT_EQ(values[i * request.channels + c], stored) << "frame " << f << " sample " << i;
                }
            }
            sample = end;
        }
    }
}

TEST_F(GxfObject, AvcIntraFramesSizeTheRecordsAndTheirHolder)
{
    const std::string path = tempPath("gxf_avc.gxf");
    // The frame size 0x1C600 makes the clip "ai16" at 1920, and the object has to pass on this
    // result and not the 1440 that the tags alone give.
    writeFileBytes(path, avcIntraClip(0x1C600, {0x50, 4, 0, 0, 0, 6}, 0x2000200, 2));
    m_file = open(path);
    ASSERT_NE(m_file, nullptr);
    HKXVIDEO video{};
    ASSERT_EQ(m_file->GetFileInfo(0, nullptr, &video, nullptr, nullptr), 0u);
    EXPECT_EQ(video.compression, gxfFourcc("ai16"));
    EXPECT_EQ(video.handler, gxfFourcc("ai16"));
    EXPECT_EQ(video.width, 1920);
    EXPECT_EQ(video.frameRight, 1920);
    EXPECT_EQ(video.imageSize, 0x1C600u + 512);
    EXPECT_EQ(video.bufferSize, 0x1C600u + 512);
    // The size asked for without a record agrees with the sizes in the video header: the frame
    // plus 512 bytes.
    EXPECT_EQ(m_file->Read(0, 1, 1, MF_KIND_VIDEO, nullptr, nullptr), 0x1C600u + 512);
    // Exactly one frame, without the extra 512: a read needs room for the essence only, not for
    // the whole announced size.
    std::vector<uint8_t> buffer(0x1C600);
    auto record = frameRecord(buffer);
    ASSERT_EQ(m_file->Read(1, 1, 1, MF_KIND_VIDEO, record.get(), nullptr), 0u);
    EXPECT_EQ(record->dataSize, 0x1C600u);
    // The last byte belongs to the second frame, which shows that the frame arrived to its end.
    EXPECT_EQ(buffer.back(), 2);
}

TEST_F(GxfObject, CaptionsOfAFrameReadFirstReachTheFrameRecord)
{
    const std::string path = tempPath("gxf_captions.gxf");
    writeFileBytes(path, captionClip(10, 4));
    m_file = open(path);
    ASSERT_NE(m_file, nullptr);
    std::vector<uint8_t> buffer(4096);
    // Read backwards in a newly opened file, with the frame without captions in the middle: frame
    // 4 must not inherit the caption of frame 7, and frame 2 must still find its own.
    for (uint32_t f : {7u, 4u, 2u}) {
        auto record = frameRecord(buffer);
        ASSERT_EQ(m_file->Read(f, 1, 1, MF_KIND_VIDEO, record.get(), nullptr), 0u) << f;
        if (f == 4) {
            EXPECT_EQ(record->captionKind, 0u);
            continue;
        }
        const Bytes cdp = captionCdp(f);
        EXPECT_EQ(record->captionKind, 0x1000u) << f;
        EXPECT_EQ(record->captionMark, 0x80808080u) << f;
        // For a cdp of 16 bytes the count is 23, while the caption data compared below is 3 + 16 =
        // 19 bytes.
        EXPECT_EQ(record->captionCount, cdp.size() + 7) << f;
        const Bytes data(record->captionData, record->captionData + 3 + cdp.size());
        EXPECT_EQ(data, join({{0x61, 0x01, uint8_t(cdp.size())}, cdp})) << f;
    }
}

TEST_F(GxfObject, KeyFramesAreTheIPictures)
{
    m_file = open(s_clip);
    ASSERT_NE(m_file, nullptr);
    // The key packets as ffprobe sees them, in stored order.
    std::string flags;
    // One line for each packet, beginning with K for a key packet. The packets come in stored
    // order, so the line's number is the frame's number.
    ASSERT_TRUE(runCommand("ffprobe -v error -select_streams v -show_entries packet=flags -of csv=p=0 '" + s_clip + "'",
                           &flags));
    std::vector<uint32_t> keys;
    std::istringstream lines(flags);
    std::string line;
    for (uint32_t f = 0; std::getline(lines, line); ++f)
        if (!line.empty() && line[0] == 'K')
            keys.push_back(f);
    // The checks below ask three frames on either side of the second key, so there has to be a key
    // before it and one after it.
    ASSERT_GE(keys.size(), 3u);
    // With keys at 0, 12 and 24, for example, searching forward from 9 and backward from 15 both
    // give 12, and a search that starts on a key returns that key.
    const uint32_t second = keys[1];
    // (frame, request, unused, direction)
    EXPECT_EQ(m_file->FindKeyFrame(second - 3, MF_KIND_VIDEO, 0, 1), second);
    EXPECT_EQ(m_file->FindKeyFrame(second + 3, MF_KIND_VIDEO, 0, 0), second);
    EXPECT_EQ(m_file->FindKeyFrame(second, MF_KIND_VIDEO, 0, 0), second);
    // Audio has no key frames to look for, so the position comes back unchanged.
    EXPECT_EQ(m_file->FindKeyFrame(second - 3, MF_KIND_AUDIO, 0, 1), second - 3);
}

TEST_F(GxfObject, ValuesItemsAndCodecOptions)
{
    m_file = open(s_clip);
    ASSERT_NE(m_file, nullptr);
    MEDIACMD cmd{};
    cmd.command = MCMD_GET_VALUE;
    for (int32_t id : {11, 13}) {
        // The value and the mask start out wrong, so the zero and the valid bits can only come
        // from the call.
        cmd.valueId = id;
        cmd.value = -1;
        cmd.validMask = 0;
        EXPECT_EQ(m_file->SetMode(&cmd), 0u);
        EXPECT_EQ(cmd.value, 0);
        EXPECT_EQ(cmd.validMask & 0xC0u, 0xC0u);
    }
    EXPECT_EQ(m_file->GetItem(2), 576u);
    EXPECT_EQ(m_file->GetAudItem(0, 10), 48000u);
    // SetItem keeps the new value and returns it, so the order of these calls matters. A size
    // between two classes moves one class from the current one: 500 is below 576 and gives 486,
    // and the same 500 is then above 486 and gives 576.
    EXPECT_EQ(m_file->SetItem(2, 500), 486u);  // below 576: down a class
    EXPECT_EQ(m_file->SetItem(2, 500), 576u);  // above 486: up a class
    EXPECT_EQ(m_file->SetItem(3, 1000), 1280u); // above 720: up a class
    EXPECT_EQ(m_file->SetItem(3, 1000), 720u);  // below 1280: down a class
    // An item that can't be set is refused with the error value.
    EXPECT_EQ(m_file->SetItem(12, 1), 0xFFFFFFFFu);

    // Filled beforehand to show that a refused option still clears the name and the flags.
    char name[64] = "x", unit[64] = "y";
    uint32_t flags = 9, minimum = 0, maximum = 0, kind = 9;
    EXPECT_EQ(m_file->GetCodecOptions(0, 0, 12, &flags, &minimum, &maximum, name, unit, &kind), 0xFFFFFFFFu);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(m_file->GetCodecOptions(0, 0, 2, &flags, &minimum, &maximum, name, unit, &kind), 2u);
    EXPECT_STREQ(name, "Height");
    EXPECT_EQ(minimum, 486u);
    EXPECT_EQ(maximum, 1080u);
    EXPECT_EQ(flags, 32u);
    char description[128];
    EXPECT_EQ(m_file->GetCodecs(0xFFFFFFFFu, 0, name, description, &flags, &minimum), 0u);
    EXPECT_STREQ(name, "Uncompressed PCM");
    EXPECT_EQ(m_file->GetCodecs(0, 0, name, description, &flags, &minimum), 0xFFFFFFFFu);
}

TEST_F(GxfObject, ProbeWantsAWholeFirstKilobyte)
{
    auto isGxf = reinterpret_cast<IsGxfFunction>(dlsym(s_plugin, "IsGXF"));
    ASSERT_NE(isGxf, nullptr);
    const std::vector<uint8_t> head = readFileBytes(s_clip);
    // One byte short of a kilobyte and exactly a kilobyte, on either side of the probe's limit.
    for (size_t size : {size_t(1023), size_t(1024)}) {
        const std::string path = tempPath("gxf_probe.gxf");
        writeFileBytes(path, std::vector<uint8_t>(head.begin(), head.begin() + ptrdiff_t(size)));
        EXPECT_EQ(isGxf(path.c_str(), -1), size == 1024) << size;
    }
    std::vector<uint8_t> reserved(head.begin(), head.begin() + 1024);
    reserved[10] = 1;
    const std::string path = tempPath("gxf_probe.gxf");
    writeFileBytes(path, reserved);
    EXPECT_FALSE(isGxf(path.c_str(), -1));
    EXPECT_FALSE(isGxf("/no/such/file.gxf", -1));
    // With a handle: read from where it stands.
    const KVHANDLE file = kvOSCreateFile(s_clip.c_str(), KVOS_GENERIC_READ, KVOS_FILE_SHARE_READ, nullptr,
                                         KVOS_OPEN_EXISTING, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, KVOS_INVALID_HANDLE);
    EXPECT_TRUE(isGxf(nullptr, file));
    // The probe moves the caller's handle and doesn't put it back, so whoever uses the handle next
    // has to seek first.
    EXPECT_FALSE(isGxf(nullptr, file)); // the handle now stands at byte 1024
    kvOSCloseFile(file);
}

TEST_F(GxfObject, ArchiveRestoreWalksArchivedFilesOnly)
{
    auto restore = reinterpret_cast<ArchiveRestore>(dlsym(s_plugin, "gxfArchiveRestore"));
    ASSERT_NE(restore, nullptr);
    uint32_t fake = 0;
    // The setting decides whether files count as archived. At 0 the restore answers success
    // without opening the path, which is why a missing file passes here and fails once the setting
    // is 1.
    ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "PfrFakeArchive", &fake, KVCFG_WRITE), 0);
    EXPECT_EQ(restore("/no/such/file.gxf"), 0); // not archived: never opened
    EXPECT_EQ(restore(""), -1);

    fake = 1;
    ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "PfrFakeArchive", &fake, KVCFG_WRITE), 0);
    EXPECT_EQ(restore(s_clip.c_str()), 0);
    EXPECT_EQ(restore("/no/such/file.gxf"), -1);
    // Damage in the middle is crossed by the search; a file cut short ends
    // the walk at its end.
    std::vector<uint8_t> bytes = readFileBytes(s_clip);
    // Overwrites 50000 bytes in the middle, headers included, so the walk loses its place and has
    // to search for the next header. Cutting 3000 bytes off the end then removes the final packet
    // too.
    std::fill(bytes.begin() + 40000, bytes.begin() + 90000, 0x5A);
    bytes.resize(bytes.size() - 3000);
    const std::string damaged = tempPath("gxf_damaged.gxf");
    writeFileBytes(damaged, bytes);
    EXPECT_EQ(restore(damaged.c_str()), 0);
    // An empty file gives the walk no first header, which is a failure, unlike a file that ends
    // too soon.
    writeFileBytes(damaged, {});
    EXPECT_EQ(restore(damaged.c_str()), -1);
    // The setting lives in the shared configuration, so it is put back for whatever runs next.
    fake = 0;
    kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "PfrFakeArchive", &fake, KVCFG_WRITE);
}

// Both ends belong to the range: the first 32 KiB are 0 to 32767.
struct Range {
    uint64_t first, last;
    bool covers(uint64_t a, uint64_t b) const { return first <= a && b <= last; }
};

std::vector<Range> restoredRanges()
{
    // The first call only asks for the count, the second fills the arrays. One spare element keeps
    // the pointers valid when nothing was recorded.
    const int count = zivTestColdCacheRanges(nullptr, nullptr, 0);
    std::vector<uint64_t> first(size_t(count) + 1), last(size_t(count) + 1);
    zivTestColdCacheRanges(first.data(), last.data(), count);
    std::vector<Range> ranges;
    for (int i = 0; i < count; ++i)
        ranges.push_back({first[size_t(i)], last[size_t(i)]});
    return ranges;
}

TEST_F(GxfObject, ArchiveRestoreTakesHeadersAndHeaderPacketsNeverWholeFrames)
{
    // DV frames (144000 bytes) are larger than the window around the walk.
    const std::string path = makeClip(kClips[2], 1);
    ASSERT_FALSE(path.empty());
    const std::vector<uint8_t> bytes = readFileBytes(path);
    auto restore = reinterpret_cast<ArchiveRestore>(dlsym(s_plugin, "gxfArchiveRestore"));
    ASSERT_NE(restore, nullptr);
    uint32_t fake = 1;
    ASSERT_EQ(kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "PfrFakeArchive", &fake, KVCFG_WRITE), 0);

    // With -1 no request is refused; a number of 0 or more, as used further down, names the
    // request at which refusal begins.
    zivTestRecordColdCache(-1);
    ASSERT_EQ(restore(path.c_str()), 0);
    const std::vector<Range> ranges = restoredRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front().first, 0u);
    EXPECT_EQ(ranges.front().last, 32767u);
    size_t fltRange = 0, mediaPackets = 0;
    // Walks the file's packets independently of the plug-in and checks at each one what the
    // restore asked for. The walk advances by the header's length, so a header that isn't
    // recognised has to end the test.
    for (size_t p = 0; p + kGxfHeaderBytes <= bytes.size();) {
        GxfPacketHeader header;
        ASSERT_TRUE(gxfIsSearchHeader(bytes.data() + p, bytes.size() - p, &header));
        // The last byte of the packet, as ranges include their end: 16 bytes at 0 end at 15.
        const uint64_t end = p + header.length - 1;
        // Looks for a single range that holds all the bytes; two ranges that only meet in the
        // middle don't count.
        auto covering = [&](uint64_t a, uint64_t b) {
            return std::find_if(ranges.begin(), ranges.end(), [&](const Range &r) { return r.covers(a, b); });
        };
        EXPECT_NE(covering(p, p + 15), ranges.end()) << "header at " << p;
        if (header.type == GXF_PKT_MAP || header.type == GXF_PKT_FLT || header.type == GXF_PKT_UMF) {
            EXPECT_NE(covering(p, end), ranges.end()) << "packet at " << p;
        }
        // Requests are recorded in order, so this index is also the number of the request to
        // refuse when the restore is to fail at this packet.
        if (header.type == GXF_PKT_FLT)
            fltRange = size_t(covering(p, end) - ranges.begin());
        // Only media packets above 49152 bytes are tested, since a small one may fit into a window
        // whole without anything being wrong. A DV frame is well above that.
        if (header.type == GXF_PKT_MEDIA && header.length > 0xC000) {
            ++mediaPackets;
            EXPECT_EQ(covering(p, end), ranges.end()) << "media packet at " << p;
        }
        if (header.type == GXF_PKT_EOS) {
            // The walk ends with the 16 bytes of this header; nothing after it may be requested.
            EXPECT_EQ(ranges.back().first, p);
            EXPECT_EQ(ranges.back().last, p + 15);
        }
        p += header.length;
    }
    EXPECT_GE(mediaPackets, 25u); // every frame

    // Refused at the head, at a header packet and at the window around the
    // walk (which tries the search, refused too): each is a failure, with
    // what came before already restored.
    const struct {
        // Requests count from 0, and asked includes the refused ones. For {1, 3} request 0
        // succeeds, request 1 is refused, and the search makes one more, also refused.
        size_t refused, asked;
    } refusals[] = {{0, 1}, {fltRange, fltRange + 1}, {1, 3}};
    for (const auto &r : refusals) {
        zivTestRecordColdCache(int(r.refused));
        EXPECT_EQ(restore(path.c_str()), -1) << r.refused;
        EXPECT_EQ(zivTestColdCacheRanges(nullptr, nullptr, 0), int(r.asked)) << r.refused;
    }
    fake = 0;
    kvCFGValueDword(KVCFG_SHARED, "Orvanta\\Advanced", "PfrFakeArchive", &fake, KVCFG_WRITE);
    // The recording and its refusals belong to the process, so they are cleared for the tests that
    // follow.
    zivTestReset();
}

} // namespace
