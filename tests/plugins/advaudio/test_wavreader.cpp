// The WAV reader against files that sox and ffmpeg write, and against
// damaged headers.

#include "byteio.h"
#include "kvxsource.h"
#include "outsidetools.h"
#include "pcmconvert.h"
#include "wavreader.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace advaudio;
using namespace advaudio_test;

namespace {

// Reads the header and every sample of a file as the plug-in delivers them.
Status readAll(const std::string &path, WavHeader &header, std::vector<uint8_t> &delivered)
{
    // The header is parsed first because it gives the offset, size and layout for the rest. If it
    // is refused, delivered is left as the caller passed it.
    kvx::FileSource source(path.c_str());
    const Status s = readWavHeader(source, 0, header);
    if (!s.ok())
        return s;
    std::vector<uint8_t> stored(header.dataSize);
    EXPECT_EQ(source.readAt(header.dataOffset, stored.data(), stored.size()), int64_t(stored.size()));
    // Integer division, so an incomplete sample frame at the end of the data is not delivered.
    const size_t frames = header.dataSize / header.fileFrameSize;
    SampleLayout layout{header.format.channels, header.format.containerBytes(), header.format.isFloat};
    // The delivered size is computed apart from the stored size because the two differ for 3-byte
    // samples: 6 channels of 24 bits take 18 bytes per frame in the file and 24 when delivered.
    delivered.resize(frames * header.deliveredFrameSize);
    deliverAllChannels(stored.data(), delivered.data(), frames, layout);
    return s;
}

std::string deliveredFormat(const WavHeader &h)
{
    // 8-bit samples are compared as unsigned bytes, so they are settled before the width is looked
    // at.
    if (h.format.bitsPerSample == 8)
        return "u8";
    // The width comes from what is delivered, not from the file: 24-bit stereo has a delivered
    // frame of 8 bytes, 8 / 2 = 4, hence s32le. Float files end up there too, as they are
    // delivered as integer words.
    return h.deliveredFrameSize / h.format.channels == 2 ? "s16le" : "s32le";
}

struct MadeFile
{
    const char *name;
    // Used as a printf format with one string argument, so a command needs exactly one %s and any
    // other percent sign must be doubled.
    const char *command; // %s is the output path
    uint32_t channels;
    uint32_t bits;
    bool isFloat;
};

// Each file is made by an outside writer; the samples must equal what
// ffmpeg decodes from the same file.
const MadeFile kMadeFiles[] = {
    {"sox_s16_2ch", "sox -n -r 48000 -c 2 -b 16 -e signed %s synth 0.2 whitenoise", 2, 16, false},
    {"sox_s24_6ch", "sox -n -r 48000 -c 6 -b 24 -e signed %s synth 0.2 whitenoise", 6, 24, false},
    {"sox_s32_1ch", "sox -n -r 44100 -c 1 -b 32 -e signed %s synth 0.2 whitenoise", 1, 32, false},
    {"sox_u8_1ch", "sox -n -r 8000 -c 1 -b 8 -e unsigned %s synth 0.2 whitenoise", 1, 8, false},
    {"sox_f32_2ch", "sox -n -r 48000 -c 2 -b 32 -e floating-point %s synth 0.2 sine 440 gain 6", 2, 32, true},
    {"sox_f32_8ch", "sox -n -r 48000 -c 8 -b 32 -e floating-point %s synth 0.2 whitenoise", 8, 32, true},
    {"ffmpeg_s16_16ch", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.2:r=48000 -ac 16 -c:a pcm_s16le %s", 16, 16, false},
    {"ffmpeg_s24_8ch", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.2:r=48000 -ac 8 -c:a pcm_s24le %s", 8, 24, false},
    {"ffmpeg_s32_3ch", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.2:r=96000 -ac 3 -c:a pcm_s32le %s", 3, 32, false},
    {"ffmpeg_f32_2ch", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.2:r=48000:a=1 -ac 2 -c:a pcm_f32le %s", 2, 32, true},
    {"ffmpeg_u8_2ch", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.2:r=22050 -ac 2 -c:a pcm_u8 %s", 2, 8, false},
    {"ffmpeg_info", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.2:r=48000 -ac 2 -c:a pcm_s16le "
                    "-metadata title=odd -metadata artist=abcde %s", 2, 16, false},
    {"ffmpeg_bext", "ffmpeg -v error -f lavfi -i anoisesrc=d=0.2:r=48000 -ac 2 -c:a pcm_s24le -write_bext 1 "
                    "-metadata time_reference=172800000 -metadata description=sSPEED=025.000 %s", 2, 24, false},
};

std::string makeFile(const MadeFile &m)
{
    // The name becomes the file name, so names in the table should stay distinct and fit for a
    // path.
    const std::string path = freshPath(std::string(m.name) + ".wav");
    char command[512];
    // The path is put in single quotes so that the shell takes it as one word. The finished
    // command has to fit in 511 characters, since snprintf cuts off what is longer.
    std::snprintf(command, sizeof command, m.command, ("'" + path + "'").c_str());
    int status = 0;
    run(command, &status);
    EXPECT_EQ(status, 0) << command;
    return path;
}

// Inserts a chunk in front of the data chunk and fixes the RIFF size.
void insertChunkBeforeData(std::vector<uint8_t> &file, const char *tag, uint32_t size, bool pad)
{
    // The first chunk starts after the 12 bytes of RIFF, size and WAVE. Each step skips 8 header
    // bytes, the body and a pad byte if the size is odd: a 16-byte fmt body leads from 12 to 36.
    // The file must hold a data chunk, as the insertion goes where the search stops.
    size_t at = 12;
    while (at + 8 <= file.size() && std::memcmp(&file[at], "data", 4) != 0)
        at += 8 + loadLe32(&file[at + 4]) + (loadLe32(&file[at + 4]) & 1);
    // The pad byte is part of the vector but not of the size stored below. Size 5 with padding
    // makes 8 + 5 + 1 = 14 bytes, while the header says 5.
    std::vector<uint8_t> chunk(8 + size + (pad ? size & 1 : 0), 0x5A);
    std::memcpy(chunk.data(), tag, 4);
    storeLe32(chunk.data() + 4, size);
    file.insert(file.begin() + long(at), chunk.begin(), chunk.end());
    // The RIFF size leaves out its own tag and size field, hence the 8.
    storeLe32(&file[4], uint32_t(file.size() - 8));
}

} // namespace

TEST(WavReader, ReadsWhatOutsideWritersMakeAsFfmpegDecodesIt)
{
    std::vector<std::vector<uint8_t>> ours;
    std::vector<Decoding> files;
    for (const MadeFile &m : kMadeFiles) {
        SCOPED_TRACE(m.name);
        const std::string path = makeFile(m);
        WavHeader h;
        // An entry is added for each file before reading, so ours, files and kMadeFiles share
        // their indexes in the comparison below.
        ours.emplace_back();
        ASSERT_TRUE(readAll(path, h, ours.back()).ok());
        EXPECT_EQ(h.format.channels, m.channels);
        EXPECT_EQ(h.format.bitsPerSample, m.bits);
        EXPECT_EQ(h.floatBits, m.isFloat ? 32u : 0u);
        files.push_back({path, deliveredFormat(h)});
    }
    // All files go to ffmpeg together after the reading loop, each with the sample format that
    // matches what the reader delivered for it.
    const std::vector<std::vector<uint8_t>> decoded = ffmpegDecodeEach(files);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(kMadeFiles[i].name);
        const std::vector<uint8_t> &theirs = decoded[i];
        // Without this, a failed decoding could pass as equal to an empty result of our own.
        ASSERT_FALSE(theirs.empty());
        EXPECT_TRUE(ours[i] == theirs) << "samples differ from ffmpeg's, " << ours[i].size() << " vs " << theirs.size();
    }
}

TEST(WavReader, BextTimeReferenceGivesStartTimecode)
{
    // Takes the last entry of the table, which has to remain the one written with a bext chunk.
    // Add new files above it.
    const std::string path = makeFile(kMadeFiles[std::size(kMadeFiles) - 1]);
    WavHeader h;
    std::vector<uint8_t> ours;
    ASSERT_TRUE(readAll(path, h, ours).ok());
    ASSERT_TRUE(h.bext.present);
    // A time reference counts samples since midnight: 172800000 / 48000 = 3600 seconds, which is
    // 01:00:00:00. It names no frame rate; the rate stands in the description text, as
    // sSPEED=025.000.
    EXPECT_EQ(h.bext.timeReference, 172800000u);
    EXPECT_STREQ(h.timecodeDigits, "01000000");
    EXPECT_TRUE(h.hasTimecode);
    EXPECT_EQ(h.timecodeType, 8u);
    EXPECT_EQ(h.startTimecode, 90000u); // one hour at 25 frames per second
}

TEST(WavReader, FollowsPadBytesOfOddChunksBeforeData)
{
    const std::string path = makeFile(kMadeFiles[0]);
    std::vector<uint8_t> file = readFileBytes(path);
    insertChunkBeforeData(file, "odd1", 5, true);
    // This chunk lands between odd1 and the data, so the reader must step over two pad bytes in a
    // row. Missing either one would put it a byte off at the next chunk header.
    insertChunkBeforeData(file, "odd2", 30001, true);
    const std::string oddPath = freshPath("odd.wav");
    writeFileBytes(oddPath, file);

    WavHeader h;
    std::vector<uint8_t> ours;
    ASSERT_TRUE(readAll(oddPath, h, ours).ok());
    EXPECT_TRUE(ours == ffmpegDecode(oddPath, "s16le"));
    // The extra chunks must not change the samples, so the untouched file has to decode to the
    // same bytes.
    EXPECT_TRUE(ours == ffmpegDecode(path, "s16le"));
}

namespace {

// A minimal PCM header: fmt chunk then a data chunk of dataBytes.
std::vector<uint8_t> pcmHeader(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataSize,
                               size_t dataBytes)
{
    // dataSize is only what the header claims, while dataBytes is how many zero bytes really
    // follow. Keeping them apart lets a test build unfinished or cut-off files.
    std::vector<uint8_t> f(44 + dataBytes, 0);
    // Bits are rounded up to whole bytes: 24-bit stereo gives 2 * 3 = 6, and 4 bits count as one
    // byte.
    const uint16_t align = uint16_t(channels * ((bits + 7) / 8));
    std::memcpy(&f[0], "RIFF", 4);
    // The RIFF size follows the real length of the buffer, even when dataSize claims something
    // else.
    storeLe32(&f[4], uint32_t(f.size() - 8));
    std::memcpy(&f[8], "WAVEfmt ", 8);
    storeLe32(&f[16], 16);
    storeLe16(&f[20], tag);
    storeLe16(&f[22], channels);
    storeLe32(&f[24], rate);
    // For the absurd rate this product wraps around in 32 bits, which is defined for unsigned
    // values.
    storeLe32(&f[28], rate * align);
    storeLe16(&f[32], align);
    storeLe16(&f[34], bits);
    std::memcpy(&f[36], "data", 4);
    storeLe32(&f[40], dataSize);
    return f;
}

Status parse(const std::vector<uint8_t> &bytes, WavHeader &h)
{
    kvx::MemorySource source(bytes.data(), bytes.size());
    return readWavHeader(source, 0, h);
}

} // namespace

TEST(WavReader, RefusesBadHeadersWithTheirCodes)
{
    std::vector<uint8_t> notWave = pcmHeader(1, 2, 48000, 16, 16, 16);
    std::memcpy(&notWave[8], "AVI ", 4);
    std::vector<uint8_t> truncated = pcmHeader(1, 2, 48000, 16, 16, 16);
    // The fmt body should run from byte 20 to 36, so a cut at 30 leaves it incomplete.
    truncated.resize(30);
    std::vector<uint8_t> chunkPastEnd = pcmHeader(1, 2, 48000, 16, 16, 16);
    storeLe32(&chunkPastEnd[16], 0x7FFFFFF0);
    std::vector<uint8_t> wrongAlign = pcmHeader(1, 2, 48000, 16, 16, 16);
    // Two 16-bit channels make a frame of 4 bytes, so 3 contradicts the other fields.
    storeLe16(&wrongAlign[32], 3);
    // A data chunk of size 0 (a recording never closed) before the fmt
    // chunk: all behind it is samples, though they read as a fmt chunk.
    const std::vector<uint8_t> plain = pcmHeader(1, 2, 48000, 16, 16, 16);
    std::vector<uint8_t> unclosedDataFirst(plain.begin(), plain.begin() + 12);
    // The length 8 is needed: without it the string would end at the first zero byte and the chunk
    // would have no size field.
    for (const char c : std::string("data\0\0\0\0", 8))
        unclosedDataFirst.push_back(uint8_t(c));
    // Bytes 12 to 36 are the complete fmt chunk, 8 bytes of header and 16 of body. Since the data
    // chunk claims everything up to the end, no format is ever found, and the expected code is the
    // one for an unusable layout.
    unclosedDataFirst.insert(unclosedDataFirst.end(), plain.begin() + 12, plain.begin() + 36);

    // The codes tell how far the reader got: no RIFF/WAVE start, a chunk walk that breaks off
    // before the data, or a format it cannot deliver. ADPCM has a code of its own.
    const struct
    {
        const char *name;
        std::vector<uint8_t> bytes;
        uint32_t code;
    } cases[] = {
        {"not WAVE", notWave, kAdvBadFormat},
        {"empty", {}, kAdvBadFormat},
        {"truncated fmt", truncated, kAdvNoDataChunk},
        {"fmt past end of file", chunkPastEnd, kAdvNoDataChunk},
        {"zero channels", pcmHeader(1, 0, 48000, 16, 16, 16), kAdvUnsupportedLayout},
        {"33 channels", pcmHeader(1, 33, 48000, 16, 66, 66), kAdvUnsupportedLayout},
        {"zero rate", pcmHeader(1, 2, 0, 16, 16, 16), kAdvUnsupportedLayout},
        {"absurd rate", pcmHeader(1, 2, 0x7FFFFFFF, 16, 16, 16), kAdvUnsupportedLayout},
        {"40 bits", pcmHeader(1, 2, 48000, 40, 20, 20), kAdvUnsupportedLayout},
        {"24-bit float", pcmHeader(3, 2, 48000, 24, 12, 12), kAdvUnsupportedLayout},
        {"frame size mismatch", wrongAlign, kAdvUnsupportedLayout},
        {"samples of an unclosed data chunk before fmt", unclosedDataFirst, kAdvUnsupportedLayout},
        {"ADPCM", pcmHeader(2, 2, 48000, 4, 16, 16), kAdvDeclined},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WavHeader h;
        const Status s = parse(c.bytes, h);
        EXPECT_EQ(s.code, c.code);
        EXPECT_NE(s.text, nullptr); // every refusal has its log line
    }
}

TEST(WavReader, DataSizeOfUnfinishedFilesReachesTheEndOfTheFile)
{
    const struct
    {
        uint32_t dataSize;
        uint64_t expected;
    } cases[] = {
        {0, 4000},          // never closed
        {0xFFFFFFFF, 4000}, // still being written
        {1000000, 4000},    // cut short
        {400, 400},         // a short file that is what it says
    };
    for (const auto &c : cases) {
        WavHeader h;
        ASSERT_TRUE(parse(pcmHeader(1, 2, 48000, 16, c.dataSize, 4000), h).ok());
        EXPECT_EQ(h.dataOffset, 44u);
        // Sizes of zero or beyond the end become the 4000 bytes that are there. 400 fits in the
        // file and is kept, although more bytes follow.
        EXPECT_EQ(h.dataSize, c.expected);
    }
}

TEST(WavReader, DeliversThreeByteSamplesAsWordsAndFloatAsInteger)
{
    WavHeader h;
    ASSERT_TRUE(parse(pcmHeader(1, 2, 48000, 24, 6, 6), h).ok());
    EXPECT_EQ(h.fileFrameSize, 6u);
    // Two 3-byte samples take 6 bytes in the file, and each is delivered in a 4-byte word.
    EXPECT_EQ(h.deliveredFrameSize, 8u);

    ASSERT_TRUE(parse(pcmHeader(3, 2, 48000, 32, 8, 8), h).ok());
    // Float samples keep their 4-byte width on delivery, so the frame size does not show that they
    // were float; floatBits does.
    EXPECT_EQ(h.floatBits, 32u);
    EXPECT_EQ(h.deliveredFrameSize, 8u);
}

TEST(WavReader, ReadsTheExtensibleLayoutOfEarlierFiles)
{
    // fmt size 44: valid bits at 20, mask at 24, GUID at 28.
    std::vector<uint8_t> f = pcmHeader(0xFFFE, 8, 48000, 24, 24, 24);
    // 28 bytes behind the usual 16-byte body make the fmt size of 44. An index into ext is the
    // body offset less 16, so valid bits at 4 stand at body offset 20.
    std::vector<uint8_t> ext(28, 0);
    storeLe16(&ext[0], 22);  // body 16: extension size
    storeLe16(&ext[4], 24);  // body 20: valid bits
    storeLe32(&ext[8], 0xFF); // body 24: mask
    std::memcpy(&ext[12], kSubFormatGuid, 16);
    // Byte 36 is the end of the 16-byte fmt body (20 + 16) and the start of the data chunk header,
    // so the extension moves the data chunk back by 28 bytes.
    f.insert(f.begin() + 36, ext.begin(), ext.end());
    // Both sizes must be set after the insertion. With a fmt size of 16 the chunk walk would take
    // the extension for the next chunk.
    storeLe32(&f[16], 44);
    storeLe32(&f[4], uint32_t(f.size() - 8));

    WavHeader h;
    ASSERT_TRUE(parse(f, h).ok());
    EXPECT_EQ(h.format.channels, 8u);
    EXPECT_EQ(h.format.validBits, 24u);
    EXPECT_EQ(h.format.channelMask, 0xFFu);
    EXPECT_EQ(h.dataSize, 24u);
}
