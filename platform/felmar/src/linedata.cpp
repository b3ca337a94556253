// Line data of the current frame: the picture's 10-bit samples in the
// order Cb Y Cr Y (two 16-bit words per pixel), or its ancillary packets
// as structured records of one 8-bit value per word (or the words of a file
// the script names).
#include "engine/engine.h"
#include "events/script.h"
#include "input/ancfile.h"
#include "simstate.h"

#include <pontel.h>

#include <algorithm>
#include <cstring>

namespace felmar {
namespace {

constexpr uint32_t kWordsPerPixel = 2;
constexpr int32_t kFormatCbYCrY = 1;
constexpr int32_t kAncStructured = 0x20000;
constexpr int32_t kAncWordsAsIs = 0;
constexpr uint16_t kWrapVancFrame = 1, kCoding8Bit = 4;

uint16_t sampleAt(const Frame &f, uint32_t row, uint32_t word)
{
    const uint32_t pixel = word / kWordsPerPixel;
    if (word % kWordsPerPixel)
        return f.row(int(row))[pixel];
    return (pixel % 2 ? f.crRow(int(row)) : f.cbRow(int(row)))[pixel / 2];
}

// Header words, count words and records; false when they do not fit.
size_t ancWords(const std::vector<AncPacket> &packets, uint16_t *out, size_t room)
{
    // p[0..3] reserved, p[4..5] data length, b = p + 6: count, then records.
    constexpr size_t kBase = 6;
    size_t pos = 2; // records start after the two count words
    uint16_t count = 0;
    auto put = [&](size_t at, uint16_t v) {
        if (kBase + at < room)
            out[kBase + at] = v;
    };
    for (const AncPacket &p : packets) {
        const size_t dc = std::min<size_t>(p.userData.size(), 255);
        const size_t payload = 3 + dc + 1;
        const size_t next = pos + 14 + (payload + 3) / 4 * 4;
        if (kBase + next > room)
            break;
        put(pos, uint16_t(p.line >> 8));
        put(pos + 1, uint16_t(p.line & 0xFF));
        put(pos + 2, kWrapVancFrame);
        put(pos + 3, kCoding8Bit);
        put(pos + 4, uint16_t(payload >> 8));
        put(pos + 5, uint16_t(payload & 0xFF));
        for (size_t k = 6; k < 14; ++k)
            put(pos + k, 0);
        uint32_t sum = p.did + p.sdid + uint32_t(dc);
        put(pos + 14, p.did);
        put(pos + 15, p.sdid);
        put(pos + 16, uint16_t(dc));
        for (size_t k = 0; k < dc; ++k) {
            put(pos + 17 + k, p.userData[k]);
            sum += p.userData[k];
        }
        put(pos + 17 + dc, uint16_t(sum & 0xFF));
        for (size_t k = pos + 18 + dc; k < next; ++k)
            put(k, 0);
        pos = next;
        ++count;
    }
    if (room < kBase + 2)
        return 0;
    std::fill(out, out + 4, 0);
    out[4] = uint16_t(pos >> 8);
    out[5] = uint16_t(pos & 0xFF);
    out[6] = uint16_t(count >> 8);
    out[7] = uint16_t(count & 0xFF);
    return kBase + pos;
}

} // namespace

int64_t answerLineData(const State &s, MEDIACMD *cmd, uint32_t capacity)
{
    const InputFrame frame = engine().currentFrame();
    if (!hasSignal(s) || !frame.picture) {
        cmd->value = -1;
        return 0;
    }
    const Frame &f = *frame.picture;
    const uint32_t width = uint32_t(f.width), height = uint32_t(f.height);
    const uint32_t lineWords = width * kWordsPerPixel;
    const uint32_t room = capacity / sizeof(uint16_t);
    cmd->extra1 = int32_t(lineWords * sizeof(uint16_t));
    cmd->validMask |= MCMD_VALID_EXTRA1;

    if (cmd->validMask & MCMD_VALID_ANCDATA) {
        // The script's words in place of the built packets, as they are.
        const script::Now now = script::timeline().now(vsyncGetCurMs());
        if (now.anc) {
            const std::vector<uint16_t> words = readAncWords(now.anc->path, room);
            if (!words.empty()) // an empty vector's data() may be null
                std::memcpy(cmd->text, words.data(), words.size() * sizeof(uint16_t));
            cmd->value3 = int32_t(words.size());
            cmd->value2 = int32_t(now.anc->flags);
            cmd->extra3 = int32_t(now.anc->format);
            cmd->extra2 = 0;
            return cmd->size;
        }
        std::vector<uint16_t> words(room);
        const size_t n = ancWords(frame.anc, words.data(), room);
        std::memcpy(cmd->text, words.data(), n * sizeof(uint16_t));
        cmd->value3 = int32_t(n);
        cmd->value2 = n ? kAncStructured : 0;
        cmd->extra3 = kAncWordsAsIs;
        cmd->extra2 = 0;
        return cmd->size;
    }

    cmd->extra3 = kFormatCbYCrY;
    const uint32_t startPixel = uint32_t(std::clamp<int32_t>(cmd->value, 0, int32_t(width) - 1));
    const uint32_t firstRow = uint32_t(std::clamp<int32_t>(cmd->value2, 0, int32_t(height) - 1));
    const uint32_t endRow = uint32_t(std::clamp<int32_t>(cmd->value3, int32_t(firstRow) + 1, int32_t(height)));
    const uint32_t startWord = startPixel * kWordsPerPixel;
    const uint32_t wordsPerRow = cmd->index > 0 ? std::min(uint32_t(cmd->index), lineWords) : lineWords;

    uint32_t written = 0;
    for (uint32_t row = firstRow; row < endRow && written < room; ++row) {
        for (uint32_t k = 0; k < wordsPerRow && written < room; ++k, ++written) {
            const uint32_t word = startWord + k;
            const uint16_t sample = word < lineWords ? sampleAt(f, row, word) : 0;
            std::memcpy(cmd->text + written * sizeof sample, &sample, sizeof sample);
        }
    }
    cmd->extra2 = int32_t(startPixel);
    return cmd->size;
}

} // namespace felmar
