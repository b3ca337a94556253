// ADTS frame search and ID3 time stamps.

#include "adts.h"
#include "outsidetools.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace advaudio;
using namespace advaudio_test;

// Checks the frame search against a real stream: first the header at its start, then the whole
// chain of frame lengths, then the average size estimated from the file's opening bytes.
TEST(Adts, FindsFramesOfFfmpegsEncoderAndAveragesTheirSize)
{
    const std::string path = freshPath("tone.aac");
    int status = 0;
    run("ffmpeg -v error -y -f lavfi -i sine=f=440:r=48000:d=1 -ac 2 -c:a aac -b:a 128k -f adts '" + path + "'",
        &status);
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> file = readFileBytes(path);

    // Starts at a wrong value, so the 0 expected below must have been written by the search.
    size_t at = 99;
    uint32_t length = 0;
    ASSERT_TRUE(findAdtsFrame(file.data(), file.size(), &at, &length));
    EXPECT_EQ(at, 0u);
    AACFrameHeader h;
    ASSERT_TRUE(read_aac_frame_header(file.data(), file.size(), h));
    EXPECT_EQ(adtsSampleRate(h.samplingFrequencyIndex), 48000u);
    EXPECT_EQ(h.channelConfiguration, 2);
    EXPECT_EQ(h.frameLength, length);

    // Walking the frames by their lengths ends exactly at the end of the file.
    size_t pos = 0;
    size_t frames = 0;
    // Requiring at == 0 means each frame starts where the last one ended. Otherwise the search
    // could skip over stray bytes and a wrong length would go unnoticed.
    while (pos < file.size() && findAdtsFrame(&file[pos], file.size() - pos, &at, &length) && at == 0) {
        pos += length;
        ++frames;
    }
    EXPECT_EQ(pos, file.size());
    // The scan covers at most kAacAverageScanBytes while the expected value is the mean over the
    // whole file, hence the 20 percent tolerance.
    const uint32_t average = aacFrameAverage(file.data(), std::min<size_t>(file.size(), kAacAverageScanBytes));
    EXPECT_NEAR(average, double(file.size()) / frames, double(file.size()) / frames * 0.2);
}

TEST(Adts, FrameSearchStopsOnBadFramesAndGarbage)
{
    // The sync word is at offset 1, and the 13-bit length field reads 0xDF >> 5 = 6, which is less
    // than the 7-byte header itself.
    const uint8_t lengthSix[] = {0x00, 0xFF, 0xF1, 0x50, 0x80, 0x00, 0xDF, 0xFC};
    // A valid start at offset 2, but only four bytes of the header are there.
    const uint8_t headerCut[] = {0x00, 0x00, 0xFF, 0xF1, 0x50, 0x80};
    // Neither 0xFF begins a frame: the sync word needs the next byte's top four bits set, and 0x00
    // and 0xEF do not have them.
    const uint8_t garbage[] = {0x12, 0xFF, 0x00, 0xFF, 0xEF, 0x7F};
    size_t at = 0;
    uint32_t length = 0;
    EXPECT_FALSE(findAdtsFrame(lengthSix, sizeof lengthSix, &at, &length));
    EXPECT_FALSE(findAdtsFrame(headerCut, sizeof headerCut, &at, &length));
    EXPECT_FALSE(findAdtsFrame(garbage, sizeof garbage, &at, &length));
    EXPECT_EQ(aacFrameAverage(garbage, sizeof garbage), kAacDefaultFrameAverage);
}

namespace {

std::vector<uint8_t> privFrame(const std::string &owner, const std::vector<uint8_t> &data)
{
    // The length is passed explicitly because the literal holds NUL bytes: four of identifier,
    // four of size and two of flags.
    std::string frame("PRIV\0\0\0\0\0\0", 10);
    frame += owner;
    frame += '\0';
    frame.append(data.begin(), data.end());
    std::vector<uint8_t> body(frame.begin(), frame.end());
    // The size leaves out the 10-byte header. It is written as a plain big-endian number, which
    // matches the 7-bits-per-byte form as long as it is below 128; the frames here have 53 and 64.
    const uint32_t size = uint32_t(body.size() - 10);
    body[4] = uint8_t(size >> 24);
    body[5] = uint8_t(size >> 16);
    body[6] = uint8_t(size >> 8);
    body[7] = uint8_t(size);
    return body;
}

} // namespace

TEST(Id3, ReadsSizeAndPrivTimestamps)
{
    // Each size byte carries 7 bits, so the leading 0x01 stands for 1 << 21.
    const uint8_t header[] = {'I', 'D', '3', 4, 0, 0, 0x01, 0x00, 0x00, 0x00}; // 2 MiB
    Id3Header h;
    ASSERT_TRUE(parseId3Header(header, sizeof header, h));
    EXPECT_EQ(h.size, 2u * 1024 * 1024);
    // One byte short of the 10-byte header.
    EXPECT_FALSE(parseId3Header(header, 9, h));

    // 900900 ticks of 90 kHz: 300 frames of 3003.
    const std::vector<uint8_t> ts =
        privFrame("com.apple.streaming.transportStreamTimestamp", {0, 0, 0, 0, 0, 0x0D, 0xBF, 0x24});
    Id3Timestamps out;
    parseId3Body(ts.data(), ts.size(), out);
    ASSERT_TRUE(out.hasTransportTimestamp);
    EXPECT_EQ(out.transportTimestamp, 900900u);
    EXPECT_EQ(out.transportTimestamp / 3003, 300u);

    // The last byte of the 8-byte time stamp is missing, so no value may be reported.
    Id3Timestamps cut;
    parseId3Body(ts.data(), ts.size() - 1, cut);
    EXPECT_FALSE(cut.hasTransportTimestamp);

    const std::string when = "2026-12-13T18:00:00.000Z";
    const std::vector<uint8_t> utc =
        privFrame("org.korvane.encoder.utcSegmentTimestamp", std::vector<uint8_t>(when.begin(), when.end()));
    // The frame size is 39 bytes of owner, its NUL and 24 of text, 64 in all, so 64 - 42 = 22
    // characters are expected.
    Id3Timestamps text;
    parseId3Body(utc.data(), utc.size(), text);
    ASSERT_TRUE(text.hasUtc);
    EXPECT_EQ(std::string(text.utc), when.substr(0, when.size() - 2)); // frame size - 42
    // Text begins at byte 50 (10 of header, 39 of owner, 1 NUL), so 60 bytes hold ten characters.
    // The same object is filled again, so the longer text from before must not show through.
    parseId3Body(utc.data(), 60, text);
    EXPECT_EQ(std::string(text.utc), when.substr(0, 10)); // only what was read
}
