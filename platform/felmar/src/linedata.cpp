// Raw line samples of the simulated input: 10-bit 4:2:2 YCbCr in the order
// Cb Y Cr Y, two 16-bit words per pixel, showing 75% colour bars.
#include "simstate.h"

#include <algorithm>
#include <cstring>

namespace felmar {
namespace {

constexpr uint32_t kWordsPerPixel = 2;
constexpr int32_t kFormatYCbCr422 = 0x1000000;

struct Bar {
    uint16_t y, cb, cr;
};

// White, yellow, cyan, green, magenta, red, blue, black at 75%.
constexpr Bar kBars[] = {{721, 512, 512}, {646, 176, 567}, {525, 625, 176}, {450, 289, 231},
                         {335, 735, 793}, {260, 399, 848}, {139, 848, 457}, {64, 512, 512}};
constexpr uint32_t kBarCount = sizeof kBars / sizeof kBars[0];

uint16_t sampleAt(uint32_t word, uint32_t width)
{
    const uint32_t pixel = word / kWordsPerPixel;
    const Bar &bar = kBars[std::min(pixel * kBarCount / width, kBarCount - 1)];
    if (word % kWordsPerPixel)
        return bar.y;
    return (pixel % 2) ? bar.cr : bar.cb;
}

} // namespace

int64_t answerLineData(const State &s, MEDIACMD *cmd, uint32_t capacity)
{
    if (!hasSignal(s)) {
        cmd->value = -1;
        return 0;
    }
    const VIDSIGNALRASTER r = systemRaster(s);
    const uint32_t lineWords = r.width * kWordsPerPixel;
    cmd->extra1 = int32_t(lineWords * sizeof(uint16_t));
    cmd->extra3 = kFormatYCbCr422;
    cmd->validMask |= MCMD_VALID_EXTRA1;

    if (cmd->validMask & MCMD_VALID_ANCDATA) {
        // The simulated input carries no ancillary packets.
        cmd->value2 = 0;
        cmd->value3 = 0;
        cmd->extra2 = 0;
        return cmd->size;
    }

    const uint32_t startPixel = uint32_t(std::clamp<int32_t>(cmd->value, 0, int32_t(r.width) - 1));
    const uint32_t firstRow = uint32_t(std::clamp<int32_t>(cmd->value2, 0, int32_t(r.height) - 1));
    const uint32_t endRow = uint32_t(std::clamp<int32_t>(cmd->value3, int32_t(firstRow) + 1, int32_t(r.height)));
    const uint32_t startWord = startPixel * kWordsPerPixel;
    const uint32_t wordsPerRow = cmd->index > 0 ? std::min(uint32_t(cmd->index), lineWords) : lineWords;
    const uint32_t room = capacity / sizeof(uint16_t);

    uint32_t written = 0;
    for (uint32_t row = firstRow; row < endRow && written < room; ++row) {
        for (uint32_t k = 0; k < wordsPerRow && written < room; ++k, ++written) {
            const uint32_t word = startWord + k;
            const uint16_t sample = word < lineWords ? sampleAt(word, r.width) : 0;
            std::memcpy(cmd->text + written * sizeof sample, &sample, sizeof sample);
        }
    }
    cmd->extra2 = int32_t(startPixel);
    return cmd->size;
}

} // namespace felmar
