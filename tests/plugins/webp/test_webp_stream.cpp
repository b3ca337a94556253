// Still streams: what the writer writes passes the webp tools, and the reader
// finds the same frames through the index, through a segment name and by
// walking the records; damaged indexes and truncated files end cleanly.
#include "webpfixtures.h"
#include "webpreader.h"
#include "webpwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

uint32_t le32(const std::vector<uint8_t> &bytes, size_t at)
{
    // The top byte is widened to unsigned before the shift, because a value of 128 or more moved
    // up by 24 bits would not fit a signed int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

std::vector<std::vector<uint8_t>> readAllStills(CWebPReader &reader)
{
    std::vector<std::vector<uint8_t>> stills;
    // Sized from the largest record, with some room to spare, so one buffer serves each frame;
    // just the bytes reported by ReadStill are kept.
    std::vector<uint8_t> buffer(reader.largestRecordBytes() + 64);
    for (uint32_t n = 0; n < reader.frameCount(); ++n) {
        uint32_t bytes = 0;
        EXPECT_EQ(reader.ReadStill(n, buffer.data(), uint32_t(buffer.size()), &bytes), 0u);
        stills.emplace_back(buffer.begin(), buffer.begin() + bytes);
    }
    return stills;
}

class StillStream : public ::testing::Test
{
protected:
    // The five pictures are encoded once and shared. They have different seeds, so that frames
    // returned in the wrong order or twice are noticed.
    static void SetUpTestSuite()
    {
        for (int seed = 0; seed < 5; ++seed) {
            frames.push_back(lossyKeyFrame(kWidth, kHeight, seed));
            ASSERT_FALSE(frames.back().empty());
        }
    }

    // Writes the five frames, two per segment, as base + extension.
    void writeClip(const std::string &name, const char *xmp = nullptr)
    {
        folder = freshFolder("stream");
        CWebPWriter writer;
        // Two frames per segment put frames 0 and 1 in segment 0, frames 2 and 3 in segment 1 and
        // frame 4 alone in segment 2.
        ASSERT_EQ(writer.Open((folder + name).c_str(), kWidth, kHeight, 2), 0u);
        // The XMP text is set before the first frame is written, because it goes into the first
        // record of a segment. Null means no text.
        ASSERT_EQ(writer.SetTimecodeXmp(xmp), 0u);
        for (const auto &frame : frames)
            ASSERT_EQ(writer.WriteFrame(frame.data(), uint32_t(frame.size())), 0u);
        ASSERT_EQ(writer.Close(), 0u);
    }

    static std::vector<std::vector<uint8_t>> frames;
    std::string folder;
};

std::vector<std::vector<uint8_t>> StillStream::frames;

TEST_F(StillStream, EveryRecordPassesWebpinfoAndDecodesWithDwebp)
{
    for (const char *xmp : {static_cast<const char *>(nullptr), "<x:xmpmeta>01:00:00:00</x:xmpmeta>"}) {
        writeClip("clip.dat", xmp);
        const std::vector<uint8_t> index = readFileBytes(folder + "clip.dat");
        // Five record sizes and a zero after each of the three segments, 4 bytes apiece.
        ASSERT_EQ(index.size(), 8u * 4);
        const uint32_t zeros[] = {2, 5, 7}; // [a, b, 0, c, d, 0, e, 0]
        for (uint32_t at : zeros)
            EXPECT_EQ(le32(index, at * 4), 0u);

        uint32_t segment = 0;
        size_t offset = 0;
        int records = 0;
        for (size_t at = 0; at < index.size(); at += 4) {
            const uint32_t size = le32(index, at);
            // A zero ends the current segment, so the next size belongs to the following file and
            // counts from its start. Within a segment the offset is the sum of the sizes before
            // it, as the index holds no positions.
            if (size == 0) {
                ++segment;
                offset = 0;
                continue;
            }
            const std::vector<uint8_t> bytes =
                readFileBytes(folder + "clip_frames_" + std::to_string(segment) + ".sbpxV2");
            ASSERT_LE(offset + size, bytes.size());
            const std::string record = folder + "record.webp";
            // Each record is a complete WebP file, so cutting it out lets the standard tools judge
            // it alone.
            writeFileBytes(record, std::vector<uint8_t>(bytes.begin() + offset,
                                                        bytes.begin() + offset + size));
            std::string info;
            EXPECT_TRUE(runCommand("webpinfo '" + record + "'", &info)) << info;
            EXPECT_NE(info.find("No error detected"), std::string::npos) << info;
            // XMP must appear in the first record of each segment when a text was given, and
            // nowhere otherwise.
            EXPECT_EQ(info.find("XMP") != std::string::npos, xmp && offset == 0) << info;
            EXPECT_TRUE(runCommand("dwebp -quiet '" + record + "' -pam -o '" + folder + "d.pam'"));
            offset += size;
            ++records;
        }
        EXPECT_EQ(records, 5);
    }
}

TEST_F(StillStream, IndexSegmentNameAndRecordWalkGiveTheSameFrames)
{
    writeClip("clip.dat");
    CWebPReader reader;
    ASSERT_EQ(reader.Open((folder + "clip.dat").c_str()), 0u);
    // Mode 3 stands for a stream of stills in segments; a single still gives 2 and a closed reader
    // 0.
    EXPECT_EQ(reader.mode(), 3u);
    EXPECT_EQ(reader.segmentCount(), 3u);
    EXPECT_FALSE(reader.indexPath().empty());
    EXPECT_EQ(reader.canvasWidth(), kWidth);
    EXPECT_EQ(reader.canvasHeight(), kHeight);
    const auto throughIndex = readAllStills(reader);
    ASSERT_EQ(throughIndex.size(), frames.size());
    for (size_t n = 0; n < frames.size(); ++n) {
        // Without XMP the record has 20 header bytes, 12 for RIFF and 8 for the chunk, and then
        // the frame exactly as it was handed in. The record may be one byte longer because of
        // padding, hence the lower bound.
        ASSERT_GE(throughIndex[n].size(), 20 + frames[n].size());
        EXPECT_EQ(std::memcmp(throughIndex[n].data() + 20, frames[n].data(), frames[n].size()), 0);
    }

    // The writer spells ".sbpxV2" and a reader opened on a segment searches
    // with the extension lower-cased; the siblings and the index are found.
    CWebPReader bySegment;
    ASSERT_EQ(bySegment.Open((folder + "clip_frames_1.sbpxV2").c_str()), 0u);
    EXPECT_EQ(bySegment.segmentCount(), 3u);
    EXPECT_FALSE(bySegment.indexPath().empty());
    EXPECT_EQ(readAllStills(bySegment), throughIndex);

    // The reader is closed before its index is deleted, as some systems refuse to remove a file
    // that is in use.
    reader.Close();
    ASSERT_EQ(std::remove((folder + "clip.dat").c_str()), 0);
    CWebPReader walked;
    ASSERT_EQ(walked.Open((folder + "clip_frames_0.sbpxV2").c_str()), 0u);
    EXPECT_TRUE(walked.indexPath().empty());
    // With the index gone, record boundaries can come just from the RIFF sizes in the segments,
    // and the stills must still be identical byte for byte.
    EXPECT_EQ(readAllStills(walked), throughIndex);
}

TEST_F(StillStream, DamagedOrMissingPiecesFallBackWithoutLosingFrames)
{
    writeClip("clip.dat");
    const std::string index = folder + "clip.dat";
    const std::vector<uint8_t> good = readFileBytes(index);
    // The index reads [a, b, 0, c, d, 0, e, 0], so c, the first record of segment 1, is entry 3 at
    // byte 12.
    const uint32_t a = le32(good, 0), b = le32(good, 4), c = le32(good, 12);
    auto entries = [](std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> bytes;
        for (uint32_t v : values)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        return bytes;
    };
    // The frame count tells which route was taken. In the second case the entries name a and b,
    // then c, two empty segments and a record of 500 bytes in a segment 4 that does not exist, so
    // the 3 frames found are kept together with the index. In the later cases the index is dropped
    // as a whole and walking the segments brings back all 5. A size of 16 is less than the 20
    // header bytes, and b + 5000 runs past the end of segment 0.
    struct Case {
        const char *what;
        std::vector<uint8_t> index;
        uint32_t frames;
        bool indexKept;
    } cases[] = {
        {"good", good, 5, true},
        {"more segments than on disk", entries({a, b, 0, c, 0, 0, 0, 500, 0}), 3, true},
        {"entry below a record", entries({16, b, 0}), 5, false},
        {"entry past its segment", entries({a, b + 5000, 0}), 5, false},
        {"only zeros", std::vector<uint8_t>(1 << 20, 0), 5, false},
        {"not whole entries", std::vector<uint8_t>(7, 1), 5, false},
        {"absurdly large", std::vector<uint8_t>(0x4000004, 0), 5, false},
    };
    for (const Case &test : cases) {
        ASSERT_TRUE(writeFileBytes(index, test.index));
        CWebPReader reader;
        ASSERT_EQ(reader.Open(index.c_str()), 0u) << test.what;
        EXPECT_EQ(reader.frameCount(), test.frames) << test.what;
        // An empty index path is how the reader shows that it gave up the index and walked the
        // records.
        EXPECT_EQ(reader.indexPath().empty(), !test.indexKept) << test.what;
    }

    // Without segment 2 the index still gives the four frames on disk.
    writeFileBytes(index, good);
    ASSERT_EQ(std::remove((folder + "clip_frames_2.sbpxV2").c_str()), 0);
    CWebPReader reader;
    ASSERT_EQ(reader.Open(index.c_str()), 0u);
    EXPECT_EQ(reader.frameCount(), 4u);

    // A segment cut inside its second record keeps only the first by walk.
    reader.Close();
    std::remove(index.c_str());
    const std::string segment0 = folder + "clip_frames_0.sbpxV2";
    std::vector<uint8_t> bytes = readFileBytes(segment0);
    // The cut keeps record a whole and half of record b. Segment 2 is already deleted, so one
    // frame of segment 0 and two of segment 1 remain.
    bytes.resize(a + b / 2);
    writeFileBytes(segment0, bytes);
    ASSERT_EQ(reader.Open(segment0.c_str()), 0u);
    EXPECT_EQ(reader.frameCount(), 3u); // one of segment 0, two of segment 1
}

TEST_F(StillStream, WriterSplitsSegmentsAndNamesFilesAsDocumented)
{
    folder = freshFolder("names");
    CWebPWriter writer;
    EXPECT_EQ(writer.Open((folder + "wide.webp").c_str(), 16384, 10, 0), 0xE8023015u);
    // One frame per segment. The extension is given in lower case and must come back unchanged in
    // the segment names, while the index is still called clip.dat.
    ASSERT_EQ(writer.Open((folder + "clip.sbpxv2").c_str(), 16383, 10, 1), 0u);
    // The bytes are no VP8 picture, yet they are accepted: the writer wraps a payload without
    // parsing it. The odd length brings the padding into play.
    const std::vector<uint8_t> odd(1001, 0x5A);
    ASSERT_EQ(writer.WriteFrame(odd.data(), uint32_t(odd.size())), 0u);
    ASSERT_EQ(writer.WriteFrame(odd.data(), uint32_t(odd.size())), 0u);
    // A frame of zero bytes is refused and must leave no trace: the index below still has just 4
    // entries, and segment 2 has no path.
    EXPECT_EQ(writer.WriteFrame(odd.data(), 0), 0xE8025014u);
    char path[512];
    ASSERT_NE(writer.SegmentPath(1, path, sizeof path), nullptr);
    EXPECT_EQ(std::string(path), folder + "clip_frames_1.sbpxv2");
    EXPECT_EQ(writer.SegmentPath(2, path, sizeof path), nullptr);
    ASSERT_EQ(writer.Close(), 0u);
    const std::vector<uint8_t> index = readFileBytes(folder + "clip.dat");
    ASSERT_EQ(index.size(), 16u);
    // 20 header bytes + 1001 + 1 of padding = 1022, which is also the size of the segment, as it
    // holds one record.
    EXPECT_EQ(le32(index, 0), 1022u);
    EXPECT_EQ(le32(index, 4), 0u);
    const std::vector<uint8_t> record = readFileBytes(folder + "clip_frames_0.sbpxv2");
    ASSERT_EQ(record.size(), 1022u);
    // The RIFF size is 1022 - 8 = 1014 and counts the padding byte, whereas the chunk size after
    // it does not.
    EXPECT_EQ(le32(record, 4), 1014u);
    EXPECT_EQ(le32(record, 16), 1001u);
    EXPECT_EQ(record.back(), 0);

    CWebPWriter empty;
    // A folder without a file name makes the writer fall back to the name frameIndex. Closing with
    // no frames still writes an index, made of a single zero.
    ASSERT_EQ(empty.Open(folder.c_str(), 10, 10, 0), 0u);
    ASSERT_EQ(empty.Close(), 0u);
    EXPECT_EQ(readFileBytes(folder + "frameIndex.dat"), std::vector<uint8_t>(4, 0));
    EXPECT_TRUE(readFileBytes(folder + "frameIndex_frames_0.sbpxV2").empty());
}

TEST(WebPReader, OpensSingleStillsPlainAndExtended)
{
    const std::string folder = freshFolder("single");
    const std::vector<uint8_t> payload = lossyKeyFrame(40, 30, 3);
    ASSERT_FALSE(payload.empty());
    std::vector<uint8_t> still = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P',
                                  'V', 'P', '8', ' ', 0, 0, 0, 0};
    const uint32_t padded = uint32_t(payload.size() + (payload.size() & 1));
    for (int i = 0; i < 4; ++i) {
        // The true size would be the padded payload plus 12: 4 for the WEBP tag and 8 for the
        // chunk header. The extra 1000 bytes do not exist, so the record size must come from the
        // file's length.
        still[4 + i] = uint8_t((padded + 12 + 1000) >> (8 * i)); // claims more than it holds
        still[16 + i] = uint8_t(payload.size() >> (8 * i));
    }
    still.insert(still.end(), payload.begin(), payload.end());
    if (payload.size() & 1)
        still.push_back(0);
    writeFileBytes(folder + "still.webp", still);
    CWebPReader reader;
    ASSERT_EQ(reader.Open((folder + "still.webp").c_str()), 0u);
    EXPECT_EQ(reader.mode(), 2u);
    EXPECT_EQ(reader.frameCount(), 1u);
    EXPECT_EQ(reader.Frame(0)->size, still.size());
    EXPECT_EQ(reader.canvasWidth(), 40u);
    EXPECT_EQ(reader.canvasHeight(), 30u);
    EXPECT_FALSE(reader.needsCompose());

    runCommand("cwebp -quiet -alpha_q 50 -exact '" + webpFixtureDir() + "/a03.png' -o '" + folder +
               "alpha.webp'");
    // An extended still (alpha beside the picture) is one record: the file.
    ASSERT_EQ(reader.Open((folder + "alpha.webp").c_str()), 0u);
    EXPECT_EQ(reader.mode(), 2u);
    EXPECT_EQ(reader.frameCount(), 1u);
    EXPECT_EQ(reader.Frame(0)->size, readFileBytes(folder + "alpha.webp").size());
    EXPECT_TRUE(reader.Frame(0)->hasAlpha);
    EXPECT_FALSE(reader.needsCompose());

    // A file of chunks without any picture is still refused.
    const std::vector<uint8_t> empty = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X',
                                        10, 0, 0, 0, 0x10, 0, 0, 0, 39, 0, 0, 29, 0, 0};
    // The file holds a valid extended header for a 40 x 30 canvas with the alpha flag and nothing
    // after it. Open must fail and leave the reader closed, even though it was open on another
    // file before.
    writeFileBytes(folder + "nothing.webp", empty);
    EXPECT_EQ(reader.Open((folder + "nothing.webp").c_str()), 0xE8023003u);
    EXPECT_EQ(reader.mode(), 0u);
}

TEST(WebPReader, TruncatedAnimationsOpenWithTheFramesTheyHoldOrNotAtAll)
{
    const std::vector<uint8_t> whole = readFileBytes(webpFixture("gif_lossy.webp"));
    ASSERT_FALSE(whole.empty());
    const std::string path = freshFolder("truncated") + "cut.webp";
    uint32_t lastCount = 0;
    // Lengths grow by 37 bytes, so the cuts fall inside headers as well as pictures. The extra 37
    // in the condition makes the last step reach the full file: for 100 bytes the lengths would be
    // 0, 37, 74 and 100.
    for (size_t step = 0; step * 37 < whole.size() + 37; ++step) {
        const size_t length = std::min(step * 37, whole.size());
        writeFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + length));
        CWebPReader reader;
        const uint32_t result = reader.Open(path.c_str());
        if (result != 0) {
            EXPECT_EQ(reader.mode(), 0u);
            continue;
        }
        // A longer piece of the same file may not give fewer frames than a shorter one did.
        EXPECT_GE(reader.frameCount(), lastCount);
        lastCount = reader.frameCount();
        std::vector<uint8_t> buffer(reader.largestRecordBytes() + 64);
        for (uint32_t n = 0; n < reader.frameCount(); ++n) {
            uint32_t bytes = 0;
            // A frame cut in half must not be counted, so each frame the reader reports has to be
            // readable.
            EXPECT_EQ(reader.ReadStill(n, buffer.data(), uint32_t(buffer.size()), &bytes), 0u);
        }
    }
    // The last step used the complete file, which must give all 12 frames. This also catches the
    // case where no length could be opened.
    EXPECT_EQ(lastCount, 12u);
}

} // namespace
