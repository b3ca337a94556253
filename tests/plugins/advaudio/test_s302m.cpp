// SMPTE 302M frames: ffmpeg's encoder output decodes to its input, and the
// frames we pack decode to what we packed.

#include "byteio.h"
#include "outsidetools.h"
#include "s302m.h"

#include <gtest/gtest.h>

using namespace advaudio;
using namespace advaudio_test;

namespace {

// A distinct tone per channel, so a channel swap shows.
std::string tones(uint32_t channels)
{
    std::string expr;
    // The bar separates aevalsrc's channel expressions, so two channels give
    // 0.8*sin(311*2*PI*t)|0.8*sin(622*2*PI*t). The caller puts the string in double quotes, which
    // keeps the bar from the shell.
    for (uint32_t c = 0; c < channels; ++c)
        expr += (c ? "|" : "") + std::string("0.8*sin(") + std::to_string(311 * (c + 1)) + "*2*PI*t)";
    return "aevalsrc='" + expr + "':s=48000:d=0.1";
}

// Decodes every frame of a .302 file.
std::vector<uint8_t> decodeFile(const std::vector<uint8_t> &file, S302MParams &first, size_t &frames)
{
    std::vector<uint8_t> out;
    frames = 0;
    size_t pos = 0;
    S302MParams p;
    // A header that does not parse ends the loop with pos short of the file size, and the check
    // after the loop reports it. The parser is told the bytes left from pos, not the size of the
    // whole file.
    while (pos < file.size() && ParseS302MHeader(&file[pos], file.size() - pos, p)) {
        if (pos == 0)
            first = p;
        std::vector<uint8_t> chunk(size_t(p.samplesPerChannel) * p.channels * p.deliveredBytes());
        // Each frame is unpacked by its own header rather than by the first one, because the last
        // frame may hold fewer samples.
        const size_t got = unpackS302MFrame(&file[pos], file.size() - pos, p, 0, p.samplesPerChannel, chunk.data());
        EXPECT_EQ(got, p.samplesPerChannel);
        out.insert(out.end(), chunk.begin(), chunk.end());
        frames += got;
        // frameBytes counts the 4 header bytes as well, so the step lands on the next header: a
        // payload of 576 bytes moves pos by 580.
        pos += p.frameBytes;
    }
    EXPECT_EQ(pos, file.size());
    return out;
}

// Keeps the top bits of each 32-bit word, as the frame's depth does.
void keepTopBits(std::vector<uint8_t> &words, uint32_t bits)
{
    // 24 bits give the mask 0xFFFFFF00 and 20 bits give 0xFFFFF000. bits has to lie between 1 and
    // 32, as shifting a 32-bit value by 32 is undefined.
    const uint32_t mask = ~0u << (32 - bits);
    for (size_t i = 0; i + 4 <= words.size(); i += 4)
        storeLe32(&words[i], loadLe32(&words[i]) & mask);
}

} // namespace

TEST(S302M, ParsesTheHeader)
{
    // The first two bytes are the payload size, high byte first: 0x0240 is 576. A 24-bit pair
    // takes 2 * (24 + 4) = 56 bits, or 7 bytes, so 576 / 7 gives 82 whole sample frames with 2
    // bytes left over. The frame is 576 + 4 = 580 bytes long.
    const uint8_t header[] = {0x02, 0x40, 0x00, 0x20};
    S302MParams p;
    ASSERT_TRUE(ParseS302MHeader(header, sizeof header, p));
    EXPECT_EQ(p.channels, 2u);
    EXPECT_EQ(p.bits, 24u);
    EXPECT_EQ(p.pairBytes, 7u);
    EXPECT_EQ(p.samplesPerChannel, 82u);
    EXPECT_EQ(p.frameBytes, 580u);

    const uint8_t empty[] = {0x00, 0x00, 0x00, 0x20};
    const uint8_t tooSmall[] = {0x00, 0x06, 0xC0, 0x20}; // 6 bytes hold no sample frame of 8 channels
    EXPECT_FALSE(ParseS302MHeader(empty, sizeof empty, p));
    EXPECT_FALSE(ParseS302MHeader(tooSmall, sizeof tooSmall, p));
    // Even a valid header is refused when fewer than its 4 bytes are there.
    EXPECT_FALSE(ParseS302MHeader(header, 3, p));
}

TEST(S302M, DecodesWhatFfmpegEncodes)
{
    const struct
    {
        uint32_t channels;
        const char *sampleFormat;
        const char *extra;
        uint32_t bits;
    } cases[] = {
        {2, "s16", "", 16},
        {6, "s32", "", 24},
        {8, "s32", "-bits_per_raw_sample 20", 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
        const std::string path = freshPath("ffmpeg.302");
        const std::string raw = freshPath("source.raw");
        const std::string source = "ffmpeg -v error -y -f lavfi -i \"" + tones(c.channels) + "\" -sample_fmt " +
                                   c.sampleFormat + " ";
        int status = 0;
        // The data muxer writes the packets bare, with no container around them, so the file is
        // frames from its first byte on.
        run(source + c.extra + " -c:a s302m -strict -2 -map 0:a -f data '" + path + "'", &status);
        ASSERT_EQ(status, 0);
        // The same expression and sample format without the encoder give the encoder's input,
        // which is what the decoded frames are compared with.
        run(source + "-f " + c.sampleFormat + "le '" + raw + "'", &status);
        ASSERT_EQ(status, 0);

        std::vector<uint8_t> expected = readFileBytes(raw);
        // The 20 and 24-bit cases start from full 32-bit words, of which a frame carries only the
        // top bits. 16-bit samples are carried whole and compare as they are.
        if (c.bits != 16)
            keepTopBits(expected, c.bits);
        const std::vector<uint8_t> file = readFileBytes(path);
        S302MParams first;
        size_t frames = 0;
        const std::vector<uint8_t> decoded = decodeFile(file, first, frames);
        EXPECT_EQ(first.channels, c.channels);
        EXPECT_EQ(first.bits, c.bits);
        // 0.1 seconds at 48000 samples per second, counted per channel.
        EXPECT_EQ(frames, 4800u);
        EXPECT_TRUE(decoded == expected);

        // The short last frame counts with its own size.
        kvx::MemorySource src(file.data(), file.size());
        EXPECT_EQ(s302mFileSamples(src, first), 4800u);
        S302MParams detected;
        EXPECT_TRUE(isS302MFile(src, detected));
        EXPECT_EQ(detected.frameBytes, first.frameBytes);
    }
}

TEST(S302M, PackedFramesDecodeToTheSamePartwayThrough)
{
    for (uint32_t bits : {16u, 20u, 24u}) {
        SCOPED_TRACE(bits);
        const uint32_t channels = 4;
        const uint32_t bytes = bits == 16 ? 2 : 4;
        std::vector<uint8_t> samples = testSignal(100, channels, bytes, bits);
        if (bits != 16)
            keepTopBits(samples, bits);
        // Room for the largest case: 100 sample frames of two 24-bit pairs take 100 * 2 * 7 = 1400
        // bytes, plus 4 for the header.
        std::vector<uint8_t> frame(4096);
        const size_t n = packS302MFrame(samples.data(), 100, channels, bits, frame.data(), frame.size(), 0);
        ASSERT_GT(n, 0u);
        S302MParams p;
        ASSERT_TRUE(ParseS302MHeader(frame.data(), n, p));
        EXPECT_EQ(p.samplesPerChannel, 100u);
        EXPECT_EQ(p.frameBytes, n);

        // From the middle of the frame: skip 30, take 50.
        std::vector<uint8_t> out(50 * channels * bytes);
        EXPECT_EQ(unpackS302MFrame(frame.data(), n, p, 30, 50, out.data()), 50u);
        // Bytes in one sample frame of the unpacked samples, not of the packed frame. At 16 bits
        // this is 8, so the expected part starts at byte 240; at 20 and 24 bits it is 16, and the
        // part starts at 480.
        const size_t frameBytes = channels * bytes;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), samples.begin() + long(30 * frameBytes)));
    }
    std::vector<uint8_t> frame(16);
    const std::vector<uint8_t> samples(64);
    EXPECT_EQ(packS302MFrame(samples.data(), 2, 3, 16, frame.data(), frame.size(), 0), 0u); // odd channels
    // Four stereo sample frames at 16 bits need 4 + 4 * 5 = 24 bytes and the buffer has 16. The
    // packer must answer 0 rather than write a part of the frame.
    EXPECT_EQ(packS302MFrame(samples.data(), 4, 2, 16, frame.data(), frame.size(), 0), 0u); // no room
}

TEST(S302M, PlainPcmWrittenAsDot302IsNotTakenForFrames)
{
    const std::string raw = freshPath("plain.302");
    int status = 0;
    run("sox -n -r 48000 -c 2 -b 16 -e signed -t raw '" + raw + "' synth 0.5 sine 440", &status);
    ASSERT_EQ(status, 0);
    const struct
    {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"sine", readFileBytes(raw)},
        {"noise", testSignal(48000, 2, 2, 3)},
        {"silence", std::vector<uint8_t>(192000, 0)},
        {"one frame's header, then noise", [] {
             // The header is a valid one and announces 580 bytes, but noise stands at byte 580
             // where the next header should be. One good header must not be enough for detection.
             std::vector<uint8_t> b = testSignal(48000, 2, 2, 4);
             const uint8_t header[] = {0x02, 0x40, 0x00, 0x20};
             std::copy(header, header + 4, b.begin());
             return b;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        kvx::MemorySource src(c.bytes.data(), c.bytes.size());
        S302MParams p;
        EXPECT_FALSE(isS302MFile(src, p));
    }
}
