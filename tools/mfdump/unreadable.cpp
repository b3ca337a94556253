#include "unreadable.h"

#include <wavfmt.h>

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

// The body of a wave file's "fmt " chunk within the first bytes, or nullptr.
const uint8_t *fmtBody(const uint8_t *b, size_t length, uint32_t &size)
{
    for (size_t at = 12; at + 8 <= length;) {
        size = le32(b + at + 4);
        if (std::memcmp(b + at, "fmt ", 4) == 0)
            return at + 8 + 16 <= length && size >= 16 ? b + at + 8 : nullptr;
        at += 8 + size + (size & 1);
    }
    return nullptr;
}

// The coding tag of a fmt body; an extensible format names its coding in
// the sub-format's first word.
uint16_t codingTag(const uint8_t *fmt, uint32_t size, size_t room)
{
    const uint16_t tag = le16(fmt);
    if (tag == kExtensible && size >= kExtensibleBytes && room >= kExtensibleBytes)
        return le16(fmt + kSubFormatAt);
    return tag;
}

// The sample coding of a wave file's "fmt " chunk, where it is one no
// plug-in reads.
std::string waveCoding(const uint8_t *b, size_t length)
{
    uint32_t size = 0;
    const uint8_t *fmt = fmtBody(b, length, size);
    if (!fmt)
        return "";
    switch (codingTag(fmt, size, size_t(b + length - fmt))) {
    case 2:
    case 0x11: return "wave with ADPCM samples";
    case 6: return "wave with A-law samples";
    case 7: return "wave with mu-law samples";
    default: return "";
    }
}

// The first bytes of a file; fewer when it is shorter.
std::vector<uint8_t> head(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> b(kLookBytes);
    file.read(reinterpret_cast<char *>(b.data()), std::streamsize(b.size()));
    b.resize(size_t(file.gcount()));
    return b;
}

bool isWave(const std::vector<uint8_t> &b)
{
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

} // namespace

std::string unreadableFormat(const std::string &path)
{
    const std::vector<uint8_t> b = head(path);
    const size_t length = b.size();
    if (length < 12)
        return "";
    if (length >= 16 && std::memcmp(b.data(), kWave64Guid, sizeof kWave64Guid) == 0)
        return "Wave64";
    if (std::memcmp(b.data(), "FORM", 4) == 0 &&
        (std::memcmp(b.data() + 8, "AIFF", 4) == 0 || std::memcmp(b.data() + 8, "AIFC", 4) == 0))
        return "AIFF";
    if (isWave(b))
        return waveCoding(b.data(), length);
    return "";
}

std::string waveHeaderFault(const std::string &path)
{
    const wavfmt::WavLayout layout = wavfmt::readLayoutOfFile(path);
    return layout.result == wavfmt::Layout::Refused ? layout.reason : std::string();
}
