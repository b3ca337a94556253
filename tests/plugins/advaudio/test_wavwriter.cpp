// Files built with the WAV writer must read back in ffprobe, sox and
// Python's wave module with what we wrote, and in our own reader.

#include "byteio.h"
#include "kvxsource.h"
#include "outsidetools.h"
#include "pcmconvert.h"
#include "wavreader.h"
#include "wavwriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace advaudio;
using namespace advaudio_test;

namespace {

// One stored layout to write. The samples are generated from channels and bits, so an entry needs
// no data of its own.
struct WrittenFile
{
    const char *name;
    uint16_t channels;
    uint16_t bits;
    bool bext;
};

// Each layout appears with and without bext. The first two entries must stay 16-bit stereo, since
// the Python test picks them by index.
const WrittenFile kWrittenFiles[] = {
    {"s16_2ch", 2, 16, false}, {"s16_2ch_bext", 2, 16, true}, {"s24_6ch", 6, 24, false},
    {"s24_6ch_bext", 6, 24, true}, {"s24_8ch", 8, 24, false},  {"s24_8ch_bext", 8, 24, true},
};

constexpr size_t kFrames = 4801; // odd, so no size is accidentally round

// The bext fields are filled in for every file, and writeBwf alone decides whether a chunk is
// written.
WavWriteParams paramsFor(const WrittenFile &w)
{
    WavWriteParams p;
    p.format.channels = w.channels;
    p.format.sampleRate = 48000;
    p.format.bitsPerSample = w.bits;
    p.format.validBits = w.bits;
    p.writeBwf = w.bext;
    p.bext.hasStartTimecode = true;
    p.bext.startTimecode = 90000 + 12; // 01:00:00:12 at 25 frames per second
    p.bext.timecodeType = 8;
    p.bext.userBits = 0x12345678;
    p.lengthSamples = kFrames;
    return p;
}

// Writes a header for the samples that follow it, as a flush does.
std::string writeWav(const WrittenFile &w, const std::vector<uint8_t> &samples)
{
    WavWriteParams p = paramsFor(w);
    std::vector<uint8_t> header;
    uint64_t dataOffset = 0;
    // The first call is made only to learn dataOffset, because the file size depends on it and the
    // header depends on the file size.
    EXPECT_TRUE(buildWavHeader(p, header, dataOffset).ok());
    p.fileSize = dataOffset + samples.size();
    // With the size known the header is built again, now with its final RIFF and data sizes. For
    // 16-bit stereo the samples are 4801 * 4 = 19204 bytes, so behind a 512-byte header the file
    // size is 19716. The offset must not change between the two calls.
    EXPECT_TRUE(buildWavHeader(p, header, dataOffset).ok());
    std::vector<uint8_t> file = header;
    file.insert(file.end(), samples.begin(), samples.end());
    const std::string path = freshPath(std::string(w.name) + ".wav");
    writeFileBytes(path, file);
    return path;
}

std::string soxInfo(const std::string &path, const char *option)
{
    std::string s = run("sox --i " + std::string(option) + " '" + path + "'");
    // sox ends its answer with a newline, which would spoil the comparison with a plain number.
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

} // namespace

TEST(WavWriter, OutsideToolsReadWhatWeWrite)
{
    for (const WrittenFile &w : kWrittenFiles) {
        SCOPED_TRACE(w.name);
        const uint32_t bytes = w.bits / 8;
        // These are the bytes as they stand in the file, so 24-bit samples take 3 bytes each.
        const std::vector<uint8_t> stored = testSignal(kFrames, w.channels, bytes, w.channels);
        const std::string path = writeWav(w, stored);

        auto probed = ffprobeEntries(path, {{"channels", "sample_rate", "codec_name", "duration_ts"}, {"time_reference"}});
        EXPECT_EQ(probed["channels"], std::to_string(w.channels));
        EXPECT_EQ(probed["sample_rate"], "48000");
        EXPECT_EQ(probed["codec_name"], w.bits == 16 ? "pcm_s16le" : "pcm_s24le");
        // For PCM in WAV the time base is one sample, so this is the number of sample frames,
        // without any rounding to seconds.
        EXPECT_EQ(probed["duration_ts"], std::to_string(kFrames));
        EXPECT_EQ(soxInfo(path, "-c"), std::to_string(w.channels));
        EXPECT_EQ(soxInfo(path, "-b"), std::to_string(w.bits));
        EXPECT_EQ(soxInfo(path, "-s"), std::to_string(kFrames));

        // ffmpeg decodes our samples unchanged (24-bit as words).
        SampleLayout layout{w.channels, bytes, false};
        // 24-bit samples grow from 3 to 4 bytes here, so this buffer is larger than stored.
        std::vector<uint8_t> delivered(kFrames * w.channels * layout.deliveredBytes());
        deliverAllChannels(stored.data(), delivered.data(), kFrames, layout);
        EXPECT_TRUE(ffmpegDecode(path, bytes == 2 ? "s16le" : "s32le") == delivered);

        // sox copies the same samples.
        const std::string copy = path + ".raw";
        run("sox '" + path + "' -t raw '" + copy + "'");
        // Raw output from sox keeps the 3-byte samples of a 24-bit file, so it is compared with
        // stored and not with delivered.
        EXPECT_TRUE(readFileBytes(copy) == stored);

        if (w.bext) {
            // One frame at 25 per second lasts 48000 / 25 = 1920 samples. Twelve frames after one
            // o'clock this makes 172800000 + 23040 = 172823040.
            EXPECT_EQ(probed["time_reference"], std::to_string(172800000 + 12 * 1920));
        }

        // And our own reader finds it all again.
        kvx::FileSource source(path.c_str());
        WavHeader h;
        ASSERT_TRUE(readWavHeader(source, 0, h).ok());
        EXPECT_EQ(h.format.channels, w.channels);
        EXPECT_EQ(h.dataSize, stored.size());
        // The samples start on a sector boundary with and without the bext chunk.
        EXPECT_EQ(h.dataOffset % 512, 0u);
        EXPECT_EQ(h.bext.present, w.bext);
        if (w.bext) {
            EXPECT_EQ(h.startTimecode, 90000u + 12);
            EXPECT_EQ(h.timecodeType, 8u);
        }
    }
}

TEST(WavWriter, PythonWaveReadsPlainPcm)
{
    // Python 3.11's wave module reads format 1 only, so the stereo files.
    for (const WrittenFile &w : {kWrittenFiles[0], kWrittenFiles[1]}) {
        SCOPED_TRACE(w.name);
        // Two channels of 2 bytes are fixed here and have to agree with the entries chosen above.
        const std::vector<uint8_t> stored = testSignal(kFrames, 2, 2, 7);
        const std::string path = writeWav(w, stored);
        const std::string script = "import wave,sys\n"
                                   "w=wave.open(sys.argv[1])\n"
                                   "d=w.readframes(w.getnframes())\n"
                                   "open(sys.argv[2],'wb').write(d)\n"
                                   "print(w.getnchannels(),w.getsampwidth(),w.getframerate(),w.getnframes())\n";
        const std::string scriptPath = freshPath("wave.py");
        writeFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
        const std::string raw = path + ".py.raw";
        // The script prints channels, bytes per sample, rate and frames in one line. run keeps the
        // newline, so the expected text has one too.
        EXPECT_EQ(run("python3 '" + scriptPath + "' '" + path + "' '" + raw + "'"),
                  "2 2 48000 " + std::to_string(kFrames) + "\n");
        EXPECT_TRUE(readFileBytes(raw) == stored);
    }
}

// With a file size of 0 the header describes itself alone: 512 - 8 = 504 and no data. The bext
// chunk does not fit in the first 512 bytes with the rest, so the samples move to 1024, while a
// 4096-byte sector has room for it.
TEST(WavWriter, HeaderSizesFollowTheSectorAndTheFileSize)
{
    const struct
    {
        const char *name;
        uint16_t channels;
        bool bext;
        uint32_t sector;
        uint64_t fileSize;
        uint64_t dataOffset;
        uint32_t riffSize;
        // File size less data offset, as in 560 - 512 = 48. In the 4 GiB case the real sizes no
        // longer fit in 32 bits, so both fields are expected at their fixed upper values instead
        // of wrapping to small ones.
        uint32_t dataSize;
    } cases[] = {
        {"empty stereo", 2, false, 512, 0, 512, 504, 0},
        {"empty stereo bext", 2, true, 512, 0, 1024, 1016, 0},
        {"bext 4096 sectors", 2, true, 4096, 0, 4096, 4088, 0},
        {"10 MB", 2, false, 512, 10485760, 512, 10485752, 10485760 - 512},
        {"8 channels", 8, false, 512, 512 + 48, 512, 552, 48},
        {"4 GiB", 2, false, 512, 0x100000200ull, 512, 0xFFFFFFF7u, 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WavWriteParams p;
        p.format.channels = c.channels;
        p.format.sampleRate = 48000;
        p.format.bitsPerSample = 16;
        p.writeBwf = c.bext;
        p.sectorSize = c.sector;
        p.fileSize = c.fileSize;
        std::vector<uint8_t> block;
        uint64_t dataOffset = 0;
        ASSERT_TRUE(buildWavHeader(p, block, dataOffset).ok());
        EXPECT_EQ(dataOffset, c.dataOffset);
        ASSERT_EQ(block.size(), c.dataOffset);
        EXPECT_EQ(loadLe32(&block[4]), c.riffSize);
        // The data chunk header must be the last 8 bytes of the block, so that the samples begin
        // right at dataOffset.
        EXPECT_EQ(std::memcmp(&block[block.size() - 8], "data", 4), 0);
        EXPECT_EQ(loadLe32(&block[block.size() - 4]), c.dataSize);
    }
}

TEST(WavWriter, BextDescriptionAndTimeReference)
{
    WavWriteParams p;
    p.format.channels = 2;
    p.format.sampleRate = 48000;
    p.format.bitsPerSample = 16;
    p.writeBwf = true;
    p.bext.hasStartTimecode = true;
    p.bext.startTimecode = 90000;
    p.bext.timecodeType = 8;
    p.bext.userBits = 0x12345678;
    std::vector<uint8_t> block;
    uint64_t dataOffset = 0;
    ASSERT_TRUE(buildWavHeader(p, block, dataOffset).ok());
    const uint8_t *bext = nullptr;
    // The step adds no pad byte, so the walk relies on even chunk sizes. The data header ends
    // exactly at the end of the block, where i + 8 equals the size, and the loop stops there
    // without reading it.
    for (size_t i = 12; i + 8 < block.size(); i += 8 + loadLe32(&block[i + 4]))
        if (std::memcmp(&block[i], "bext", 4) == 0)
            bext = &block[i + 8];
    ASSERT_NE(bext, nullptr);
    const std::string description(reinterpret_cast<const char *>(bext));
    // rfind with position 0 only tests the beginning, so whatever follows sNOTE= is left open.
    EXPECT_EQ(description.rfind("sUBITS=12345678\r\nsSPEED=025.000-ND\r\nsNOTE=", 0), 0u) << description;
    EXPECT_EQ(loadLe64(bext + kBextTimeReferenceOffset), 172800000u);

    // One frame past midnight at 23.976: the double factor is truncated.
    EXPECT_EQ(bextTimeReference(1, 132), 2001u);

    // A 300-character project text stops the description at 255 characters.
    const std::string project(300, 'p');
    p.bext.project = project.c_str();
    ASSERT_TRUE(buildWavHeader(p, block, dataOffset).ok());
    // The block was built again, so the chunk is searched anew instead of using the earlier
    // pointer into the old contents.
    for (size_t i = 12; i + 8 < block.size(); i += 8 + loadLe32(&block[i + 4]))
        if (std::memcmp(&block[i], "bext", 4) == 0) {
            // The description field has 256 bytes, which leaves 255 characters and a closing zero.
            // strlen would run into the next field if that zero were missing.
            EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(&block[i + 8])), 255u);
        }
}
