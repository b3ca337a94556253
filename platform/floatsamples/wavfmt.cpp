/*
 * Finds the format and the place of the samples in a RIFF, RF64 or BW64 WAVE file without reading
 * the samples. readLayout walks the chunks through the caller's read function, copies the fmt
 * body, notes where the data lies and passes chunks it does not use to the visitor. After the walk
 * the fmt body is parsed and checked, and the data size is fitted to the file and to whole frames.
 * A failure comes back as a result code and a reason in the layout.
 */
#include "wavfmt.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace wavfmt {
namespace {

constexpr uint32_t kChunkHeaderSize = 8;
constexpr uint32_t kRiffHeaderSize = 12;

uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The GUID begins with the format code, low byte first. The high byte must be 0 and the rest must
// match, so the caller only has to test the first byte.
bool matchesSubFormatTail(const uint8_t *guid)
{
    return std::memcmp(guid + 2, kSubFormatGuid + 2, sizeof kSubFormatGuid - 2) == 0 && guid[1] == 0;
}

} // namespace

// The body must hold size bytes. Fields are filled before the tag is judged, so the format counts
// only when Ok is returned.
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

    // The usual extensible body has valid bits, channel mask and GUID at 18, 20 and 24; the older
    // one has them at 20, 24 and 28 and is accepted for PCM only.
    if (size >= kExtensibleFmtSize && matchesSubFormatTail(body + 24)) {
        // Zero valid bits stand for the full sample width.
        format.validBits = le16(body + 18) ? le16(body + 18) : format.bitsPerSample;
        format.channelMask = le32(body + 20);
        format.isFloat = body[24] == kWaveFormatFloat;
        if (body[24] == kWaveFormatPcm || format.isFloat)
            return FmtResult::Ok;
    } else if (size >= kOldExtensibleFmtSize && matchesSubFormatTail(body + 28) && body[28] == kWaveFormatPcm) {
        format.validBits = le16(body + 20) ? le16(body + 20) : format.bitsPerSample;
        format.channelMask = le32(body + 24);
        format.isFloat = false;
        return FmtResult::Ok;
    }
    return FmtResult::NotPcmExtensible;
}

namespace {

std::string fmtNames(const std::string &what)
{
    return "its fmt chunk names " + what;
}

// Why the samples of a PCM or float format cannot be read; empty when they can.
std::string refusal(const WavFormat &f)
{
    const std::string channels = std::to_string(f.channels), bits = std::to_string(f.bitsPerSample);
    if (f.channels == 0 || f.channels > kMaxChannels)
        return fmtNames(channels + " channels; 1 to " + std::to_string(kMaxChannels) + " are read");
    if (f.sampleRate == 0 || f.sampleRate > kMaxSampleRate)
        return fmtNames("a sample rate of " + std::to_string(f.sampleRate) + " Hz; 1 to " +
                        std::to_string(kMaxSampleRate) + " are read");
    if (f.isFloat && f.bitsPerSample != 32 && f.bitsPerSample != 64)
        return fmtNames(bits + "-bit float samples; 32 and 64 bits are read");
    if (!f.isFloat && (f.bitsPerSample == 0 || f.bitsPerSample > 32))
        return fmtNames(bits + "-bit samples; 1 to 32 bits are read");
    // Integer samples may use fewer bits than they occupy, such as 20 in 24; float samples must
    // use them all.
    if (f.validBits > f.bitsPerSample || (f.isFloat && f.validBits != f.bitsPerSample))
        return fmtNames(std::to_string(f.validBits) + " valid bits in " + bits + "-bit samples");
    // readLayout relies on this frame size when it trims the data to whole frames.
    if (f.blockAlign != f.channels * f.containerBytes())
        return fmtNames("frames of " + std::to_string(f.blockAlign) + " bytes for " + channels + " channels of " +
                        bits + " bits");
    return {};
}

// Takes the layout by value and returns it, so whatever was found before the refusal stays in it.
WavLayout refuse(WavLayout layout, Layout result, std::string reason)
{
    layout.result = result;
    layout.reason = std::move(reason);
    return layout;
}

uint64_t le64(const uint8_t *p)
{
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}

constexpr uint32_t kDs64DataSizeOffset = 8;
constexpr uint32_t kDs64Size = 24;
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFFu;
constexpr uint64_t kUnfinishedDataSize = 0xFFFFFFF8u;

} // namespace

// read returns the number of bytes it got, and anything but the full count is a failure. visit may
// be empty; it sees only chunks met before the walk ends, not those behind both fmt and data.
WavLayout readLayout(uint64_t fileSize, const ReadAt &read, const ChunkVisitor &visit)
{
    WavLayout layout;
    uint8_t riff[kRiffHeaderSize];
    if (fileSize < kRiffHeaderSize || read(0, riff, kRiffHeaderSize) != kRiffHeaderSize ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return refuse(layout, Layout::NotWave, "it is no RIFF WAVE file");
    const bool rf64 = std::memcmp(riff, "RF64", 4) == 0 || std::memcmp(riff, "BW64", 4) == 0;
    if (!rf64 && std::memcmp(riff, "RIFF", 4) != 0)
        return refuse(layout, Layout::NotWave, "it is no RIFF WAVE file");

    bool haveFmt = false, haveData = false;
    uint64_t ds64DataSize = 0;
    uint64_t offset = kRiffHeaderSize;
    // An empty chunk still moves the offset on by its 8-byte header, and kMaxChunks bounds the
    // walk through a file of tiny chunks.
    for (int i = 0; i < kMaxChunks && offset + kChunkHeaderSize <= fileSize && !(haveFmt && haveData); ++i) {
        uint8_t chunk[kChunkHeaderSize];
        if (read(offset, chunk, kChunkHeaderSize) != kChunkHeaderSize)
            break;
        const uint32_t size = le32(chunk + 4);
        const uint64_t body = offset + kChunkHeaderSize;
        if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            haveData = true;
            layout.dataOffset = body;
            // In RF64 a size of all ones points to ds64, which must come before the data. Without
            // it the size is 0, and the samples are taken to reach the end of the file.
            layout.dataSize = rf64 && size == kSizeInDs64 ? ds64DataSize : size;
            // The loop condition keeps body within fileSize, so the subtraction cannot wrap.
            if (layout.dataSize == 0 || layout.dataSize > fileSize - body)
                break; // a recording never closed or cut short: its samples reach the end
            // Chunks start at even offsets and the pad byte is not part of the size: 5 bytes of
            // data move the offset on by 6.
            offset = body + layout.dataSize + (layout.dataSize & 1);
            continue;
        }
        if (body + size > fileSize)
            break; // a chunk past the end of the file: nothing behind it can be trusted
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFmt) {
            if (size < kPcmFmtSize)
                return refuse(layout, Layout::Refused,
                              "its fmt chunk holds " + std::to_string(size) + " bytes, too few to name the sample size");
            // Only the first kMaxFmtBody bytes are kept, so a huge size in the header cannot
            // demand a huge buffer.
            layout.fmtBody.resize(std::min(size, kMaxFmtBody));
            if (read(body, layout.fmtBody.data(), uint32_t(layout.fmtBody.size())) != int64_t(layout.fmtBody.size()))
                return refuse(layout, Layout::Refused, "its fmt chunk cannot be read");
            haveFmt = true;
        } else if (rf64 && std::memcmp(chunk, "ds64", 4) == 0 && size >= kDs64Size) {
            uint8_t ds64[kDs64Size];
            if (read(body, ds64, kDs64Size) == kDs64Size)
                ds64DataSize = le64(ds64 + kDs64DataSizeOffset);
        } else if (visit) {
            const char tag[5] = {char(chunk[0]), char(chunk[1]), char(chunk[2]), char(chunk[3]), 0};
            visit(tag, body, size);
        }
        offset = body + size + (size & 1);
    }

    if (!haveData)
        return refuse(layout, Layout::NoData, "it holds no data chunk");
    if (!haveFmt)
        return refuse(layout, Layout::Refused, "it holds no fmt chunk");
    WavFormat &f = layout.format;
    switch (parseFmt(layout.fmtBody.data(), uint32_t(layout.fmtBody.size()), f)) {
    case FmtResult::Ok:
        break;
    case FmtResult::Short: // not reached: the walk refuses a short body
    case FmtResult::NotPcm:
    case FmtResult::NotPcmExtensible:
        return refuse(layout, Layout::NotPcm, "its samples are neither PCM nor float");
    }
    if (std::string why = refusal(f); !why.empty())
        return refuse(layout, Layout::Refused, why);

    const uint64_t available = layout.dataOffset <= fileSize ? fileSize - layout.dataOffset : 0;
    // The walk leaves an empty or oversized length as it found it; here it becomes what the file
    // really holds. Plain RIFF lengths from 0xFFFFFFF8 up count as never filled in.
    if (layout.dataSize == 0 || layout.dataSize > available || (!rf64 && layout.dataSize >= kUnfinishedDataSize))
        layout.dataSize = available;
    // Drops a frame cut off at the end: 1003 bytes with 4-byte frames become 1000.
    layout.dataSize -= layout.dataSize % f.blockAlign;
    return layout;
}

WavLayout readLayoutOfFile(const std::string &path)
{
    // The pointer closes the file on every return and does not call fclose when the open failed.
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    struct stat st {};
    if (!file || ::fstat(fileno(file.get()), &st) != 0 || st.st_size < 0) {
        WavLayout layout;
        return refuse(layout, Layout::NotWave, "it cannot be read");
    }
    return readLayout(uint64_t(st.st_size), [&](uint64_t offset, void *buffer, uint32_t size) -> int64_t {
        // off_t is signed, so a larger offset could turn negative. A short fread returns fewer
        // bytes than asked, which readLayout takes as a failure.
        if (offset > uint64_t(INT64_MAX) || ::fseeko(file.get(), off_t(offset), SEEK_SET) != 0)
            return -1;
        return int64_t(std::fread(buffer, 1, size, file.get()));
    });
}

} // namespace wavfmt
