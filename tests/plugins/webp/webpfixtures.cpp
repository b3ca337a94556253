/*
 * Finds clips prepared at build time and makes lossy key frames on demand. For a key frame, a
 * computed picture is written as PPM, encoded by the cwebp tool, read back and cut down to its
 * bare VP8 payload. An empty result means that cwebp failed or wrote another layout.
 */
#include "webpfixtures.h"

#include <cstdio>
#include <sstream>

const std::string &webpFixtureDir()
{
    static const std::string dir = WEBP_FIXTURE_DIR;
    return dir;
}

std::string webpFixture(const std::string &name)
{
    return webpFixtureDir() + "/" + name;
}

const std::vector<std::string> &webpAnimationFixtures()
{
    static const std::vector<std::string> names = {
        "lossless.webp", "lossy.webp",        "mixed_alpha.webp", "nokey.webp",
        "gif_lossless.webp", "gif_lossy.webp", "gif_mixed.webp",
    };
    return names;
}

std::string freshFolder(const std::string &name)
{
    const std::string folder = tempPath(name) + "/";
    // Files from an earlier call with the same name do not survive; lossyKeyFrame reuses one name
    // for all its calls.
    runCommand("rm -rf '" + folder + "' && mkdir -p '" + folder + "'");
    return folder;
}

std::vector<uint8_t> lossyKeyFrame(uint32_t width, uint32_t height, int seed)
{
    const std::string folder = freshFolder("keyframe");
    const std::string picture = folder + "frame.ppm";
    std::vector<uint8_t> ppm;
    const std::string head =
        "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The cast keeps the low eight bits: x = 40 with seed 1 gives 280 + 31 = 311, stored
            // as 55.
            ppm.push_back(uint8_t(x * 7 + seed * 31));
            ppm.push_back(uint8_t(y * 5 + seed * 17));
            ppm.push_back(uint8_t((x ^ y) + seed));
        }
    writeFileBytes(picture, ppm);
    if (!runCommand("cwebp -quiet -q 60 '" + picture + "' -o '" + folder + "frame.webp'"))
        return {};
    const std::vector<uint8_t> still = readFileBytes(folder + "frame.webp");
    // "RIFF" size "WEBP" "VP8 " size payload: cwebp writes a plain lossy still.
    if (still.size() < 20 || std::string(still.begin() + 12, still.begin() + 16) != "VP8 ")
        return {};
    // The size is little-endian: bytes 34 12 00 00 in hex give 0x1234. The payload starts at 20,
    // after the 12-byte RIFF header and the 8-byte chunk header.
    const uint32_t size = still[16] | still[17] << 8 | still[18] << 16 | uint32_t(still[19]) << 24;
    if (20 + size > still.size())
        return {};
    return std::vector<uint8_t>(still.begin() + 20, still.begin() + 20 + size);
}
