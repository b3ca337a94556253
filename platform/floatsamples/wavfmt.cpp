#include "wavfmt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace wavfmt {
namespace {

constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kRiffHeaderSize = 12;
constexpr int kMaxChunks = 19;
constexpr uint32_t kMaxFmtBody = 1044;

uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool matchesSubFormatTail(const uint8_t *guid)
{
    return std::memcmp(guid + 2, kSubFormatGuid + 2, sizeof kSubFormatGuid - 2) == 0 && guid[1] == 0;
}

} // namespace

FmtResult parseFmt(const uint8_t *body, uint32_t size, WavFormat &format)
{
    if (size < kPcmFmtSize)
        return FmtResult::Short;
    format.formatTag = le16(body);
    format.channels = le16(body + 2);
    format.sampleRate = le32(body + 4);
    format.bytesPerSecond = le32(body + 8);
    format.blockAlign = le16(body + 12);
    format.bitsPerSample = le16(body + 14);
    format.validBits = format.bitsPerSample;
    format.channelMask = 0;

    switch (format.formatTag) {
    case kWaveFormatPcm:
        format.isFloat = false;
        return FmtResult::Ok;
    case kWaveFormatFloat:
        format.isFloat = true;
        return FmtResult::Ok;
    case kWaveFormatExtensible:
        break;
    default:
        return FmtResult::NotPcm;
    }

    if (size >= kExtensibleFmtSize && matchesSubFormatTail(body + 24)) {
        format.validBits = le16(body + 18);
        format.channelMask = le32(body + 20);
        format.isFloat = body[24] == kWaveFormatFloat;
        if (body[24] == kWaveFormatPcm || format.isFloat)
            return FmtResult::Ok;
    } else if (size >= kOldExtensibleFmtSize && matchesSubFormatTail(body + 28) && body[28] == kWaveFormatPcm) {
        format.validBits = le16(body + 20);
        format.channelMask = le32(body + 24);
        format.isFloat = false;
        return FmtResult::Ok;
    }
    return FmtResult::NotPcmExtensible;
}

bool readFmtChunk(const std::string &path, std::vector<uint8_t> *body)
{
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long end = std::ftell(file.get());
    if (end < 0)
        return false;
    const uint64_t size = uint64_t(end);
    uint8_t riff[kRiffHeaderSize];
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 || std::fread(riff, 1, sizeof riff, file.get()) != sizeof riff ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    uint64_t offset = kRiffHeaderSize;
    for (int i = 0; i < kMaxChunks && offset + kChunkHeaderSize <= size; ++i) {
        uint8_t chunk[kChunkHeaderSize];
        if (std::fseek(file.get(), long(offset), SEEK_SET) != 0 ||
            std::fread(chunk, 1, sizeof chunk, file.get()) != sizeof chunk)
            return false;
        const uint32_t chunkSize = le32(chunk + 4);
        const uint64_t at = offset + kChunkHeaderSize;
        if (std::memcmp(chunk, "data", 4) == 0 || at + chunkSize > size)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            body->resize(std::min(chunkSize, kMaxFmtBody));
            return std::fread(body->data(), 1, body->size(), file.get()) == body->size();
        }
        offset = at + chunkSize + (chunkSize & 1);
    }
    return false;
}

} // namespace wavfmt
