#include "unreadable.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kLookBytes = 4096;
constexpr uint16_t kExtensible = 0xFFFE;
constexpr uint32_t kExtensibleBytes = 40;
constexpr uint32_t kSubFormatAt = 24;
constexpr uint8_t kWave64Guid[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                     0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The sample coding of a wave file's "fmt " chunk, where it is one no
// plug-in reads.
std::string waveCoding(const uint8_t *b, size_t length)
{
    for (size_t at = 12; at + 8 <= length;) {
        const uint32_t size = le32(b + at + 4);
        if (std::memcmp(b + at, "fmt ", 4) == 0) {
            if (at + 8 + 16 > length || size < 16)
                return "";
            uint16_t tag = le16(b + at + 8);
            const uint16_t bits = le16(b + at + 8 + 14);
            // An extensible format names its coding in the sub-format's first word.
            if (tag == kExtensible && size >= kExtensibleBytes && at + 8 + kExtensibleBytes <= length)
                tag = le16(b + at + 8 + kSubFormatAt);
            switch (tag) {
            case 2:
            case 0x11: return "wave with ADPCM samples";
            case 3: return bits == 64 ? "wave with 64-bit float samples" : "";
            case 6: return "wave with A-law samples";
            case 7: return "wave with mu-law samples";
            default: return "";
            }
        }
        at += 8 + size + (size & 1);
    }
    return "";
}

} // namespace

std::string unreadableFormat(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> b(kLookBytes);
    file.read(reinterpret_cast<char *>(b.data()), std::streamsize(b.size()));
    const size_t length = size_t(file.gcount());
    if (length < 12)
        return "";
    if (std::memcmp(b.data(), "RF64", 4) == 0 || std::memcmp(b.data(), "BW64", 4) == 0)
        return "RF64 wave";
    if (length >= 16 && std::memcmp(b.data(), kWave64Guid, sizeof kWave64Guid) == 0)
        return "Wave64";
    if (std::memcmp(b.data(), "FORM", 4) == 0 &&
        (std::memcmp(b.data() + 8, "AIFF", 4) == 0 || std::memcmp(b.data() + 8, "AIFC", 4) == 0))
        return "AIFF";
    if (std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0)
        return waveCoding(b.data(), length);
    return "";
}
