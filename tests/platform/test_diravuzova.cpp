// The JPEG encoder, read back by outside decoders: the picture's size, the
// asked quality and a clean decode; and the refusals.
#include <diravuzova.h>

#include "testfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A BGRX picture with a gradient and a bar, so that quality shows.
std::vector<uint32_t> picture(int width, int height)
{
    std::vector<uint32_t> px(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t r = uint32_t(x * 255 / width), g = uint32_t(y * 255 / height);
            const uint32_t b = (x / 16) % 2 ? 200 : 20;
            px[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    return px;
}

std::string encodeToFile(int width, int height, int quality, const std::string &name)
{
    const std::vector<uint32_t> px = picture(width, height);
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
    const uint32_t length = kvscale_jpeg(px.data(), out.data(), width, height, KVSCALE_BGRX32, quality);
    EXPECT_GT(length, 0u);
    out.resize(length);
    const std::string path = tempPath(name);
    EXPECT_TRUE(writeFileBytes(path, out));
    return path;
}

TEST(Diravuzova, OutsideDecodersReadSizeAndQuality)
{
    const struct {
        int width, height, quality;
    } cases[] = {{320, 180, 50}, {1280, 720, 100}, {49, 27, 1}, {64, 64, 80}};
    for (const auto &c : cases) {
        const std::string path = encodeToFile(c.width, c.height, c.quality, "q.jpg");
        std::string out;
        ASSERT_TRUE(runCommand("ffprobe -v error -select_streams v:0 -show_entries "
                               "stream=width,height -of csv=p=0 '" + path + "'", &out));
        EXPECT_EQ(out, std::to_string(c.width) + "," + std::to_string(c.height) + "\n");
        ASSERT_TRUE(runCommand("identify -format %Q '" + path + "'", &out));
        EXPECT_EQ(out, std::to_string(c.quality));
        // djpeg writes warnings for a damaged stream to stderr: none allowed.
        ASSERT_TRUE(runCommand("djpeg -outfile /dev/null '" + path + "' 2>&1", &out));
        EXPECT_EQ(out, "");
    }
}

TEST(Diravuzova, ColoursSurviveTheRoundTrip)
{
    const std::string path = encodeToFile(64, 32, 100, "c.jpg");
    std::string out;
    // Pixel (40, 16): red 40*255/64 = 159, green 16*255/32 = 127, blue 20.
    ASSERT_TRUE(runCommand("convert '" + path + "' -format '%[fx:int(255*p{40,16}.r)],"
                           "%[fx:int(255*p{40,16}.g)],%[fx:int(255*p{40,16}.b)]' info:", &out));
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(sscanf(out.c_str(), "%d,%d,%d", &r, &g, &b), 3) << out;
    EXPECT_NEAR(r, 159, 6);
    EXPECT_NEAR(g, 127, 6);
    EXPECT_NEAR(b, 20, 12);
}

TEST(Diravuzova, RefusesBadArgumentsAndAShortBuffer)
{
    std::vector<uint32_t> px = picture(16, 16);
    std::vector<uint8_t> out(16 * 16 * 3);
    EXPECT_EQ(kvscale_jpeg(nullptr, out.data(), 16, 16, 1, 50), 0u);
    EXPECT_EQ(kvscale_jpeg(px.data(), nullptr, 16, 16, 1, 50), 0u);
    EXPECT_EQ(kvscale_jpeg(px.data(), out.data(), 0, 16, 1, 50), 0u);
    EXPECT_EQ(kvscale_jpeg(px.data(), out.data(), 16, -1, 1, 50), 0u);
    EXPECT_EQ(kvscale_jpeg(px.data(), out.data(), 16, 16, 2, 50), 0u);
    // A 1x1 picture's JPEG (headers and tables) is far more than 3 bytes.
    uint8_t tiny[3] = {};
    EXPECT_EQ(kvscale_jpeg(px.data(), tiny, 1, 1, 1, 100), 0u);
    // Quality outside 1..100 is clamped, not refused.
    EXPECT_GT(kvscale_jpeg(px.data(), out.data(), 16, 16, 1, 1000), 0u);
}

} // namespace
