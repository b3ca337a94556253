/*
 * Decodes ADTS frame headers and ID3 tags out of raw AAC data. read_aac_frame_header takes one
 * header apart, findAdtsFrame scans a buffer for the next one, and aacFrameAverage chains such
 * searches to estimate the spacing of frames. extendAdtsIndex walks a whole source with the same
 * header parser, stepping over tags by the size that parseId3Header gives. No state is shared
 * between calls except the AdtsIndex the caller passes back in, whose end says where the next walk
 * begins.
 */
#include "adts.h"

#include "byteio.h"
#include "kvxsource.h"

#include <kv_audio_headers.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace advaudio {

namespace {

// Owner identifiers of the PRIV frames we read, compared with their NUL.
constexpr char kTransportTimestampOwner[] = "com.apple.streaming.transportStreamTimestamp";
constexpr char kUtcTimestampOwner[] = "org.korvane.encoder.utcSegmentTimestamp";
static_assert(sizeof kTransportTimestampOwner == 45, "owner compared over 45 bytes");
static_assert(sizeof kUtcTimestampOwner == 40, "owner compared over 40 bytes");

constexpr size_t kPrivOwnerOffset = 10; // behind the PRIV frame header
constexpr size_t kTransportTimestampOffset = kPrivOwnerOffset + sizeof kTransportTimestampOwner;
constexpr size_t kUtcTextOffset = kPrivOwnerOffset + sizeof kUtcTimestampOwner;
// Two more than the 40-byte owner, so the text taken from a frame ends two bytes before the size
// alone would allow.
constexpr uint32_t kUtcFrameOverhead = 42;
constexpr size_t kMinAverageScan = 11;
constexpr size_t kSearchEndMargin = 10;
constexpr size_t kIndexBlockBytes = 65536;

// Reads two bytes, so the caller must have both; the second test asks for the upper four bits of
// p[1] to be ones.
inline bool isSync(const uint8_t *p) { return p[0] == 0xFF && p[1] >= 0xF0; }

// The frame length of the header at p with `available` bytes behind it; 0
// when the header (7 bytes, 9 with its CRC) is not whole.
inline uint32_t frameLengthAt(const uint8_t *p, size_t available)
{
    // The length is clamped, not just cast: a plain cast would turn exactly 4 GiB of available
    // bytes into 0.
    return kvaudio::adtsFrameLength(p, uint32_t(std::min<size_t>(available, UINT32_MAX)));
}

} // namespace

bool read_aac_frame_header(const uint8_t *bytes, size_t length, AACFrameHeader &h)
{
    if (length < kAdtsHeaderBytes || !isSync(bytes))
        return false;
    h.syncWord = 0xFFF;
    // With bytes[1] = 0xF1 the version is 0, the layer 0 and protectionAbsent 1.
    h.mpegVersion = bytes[1] >> 3 & 1;
    h.layer = bytes[1] >> 1 & 3;
    h.protectionAbsent = bytes[1] & 1;
    h.profile = bytes[2] >> 6;
    h.samplingFrequencyIndex = bytes[2] >> 2 & 0xF;
    // The channel field straddles two bytes: its top bit is the lowest of bytes[2], the other two
    // lead bytes[3]. For 0x50 0x80 that gives 0 << 2 | 2 = 2.
    h.channelConfiguration = uint8_t((bytes[2] & 1) << 2 | bytes[3] >> 6);
    // This may be 0 although the function returns true, when a header with a CRC is cut short, so
    // callers test the length as well.
    h.frameLength = frameLengthAt(bytes, length);
    return true;
}

bool findAdtsFrame(const uint8_t *buf, size_t length, size_t *position, uint32_t *frameLength)
{
    // Stopping one byte early keeps the second byte that isSync reads inside the buffer, and a
    // length of 0 never enters the loop.
    for (size_t p = 0; p + 1 < length; ++p) {
        if (!isSync(buf + p))
            continue;
        // Any later sync would have even fewer bytes behind it, so the search ends here.
        if (p + kAdtsHeaderBytes > length)
            return false;
        const uint32_t n = frameLengthAt(buf + p, length - p);
        if (n <= kAdtsHeaderBytes - 1)
            return false;
        *position = p;
        *frameLength = n;
        return true;
    }
    return false;
}

uint32_t aacFrameAverage(const uint8_t *buf, size_t length)
{
    if (length < kMinAverageScan)
        return kAacDefaultFrameAverage;
    size_t start = 0;
    bool havePrevious = false;
    size_t previous = 0;
    uint64_t distance = 0;
    uint32_t counted = 0;
    // Spacing is measured from sync to sync, so stray bytes between frames count too. Syncs at 0,
    // 200 and 410 give (200 + 210) / 2 = 205.
    while (start + kSearchEndMargin < length) {
        size_t at = 0;
        uint32_t n = 0;
        if (!findAdtsFrame(buf + start, length - start, &at, &n))
            break;
        const size_t sync = start + at;
        if (havePrevious) {
            distance += sync - previous;
            ++counted;
        }
        havePrevious = true;
        previous = sync;
        // An accepted length is at least 7, so each round moves forward; a frame running past the
        // buffer ends the loop at its condition.
        start = sync + n;
    }
    return counted ? uint32_t(distance / counted) : kAacDefaultFrameAverage;
}

bool parseId3Header(const uint8_t *bytes, size_t length, Id3Header &h)
{
    if (length < kId3HeaderBytes || std::memcmp(bytes, "ID3", 3) != 0)
        return false;
    std::memcpy(h.bytes, bytes, kId3HeaderBytes);
    // Each size byte carries seven bits: 00 00 02 01 means 2 << 7 | 1 = 257.
    h.size = uint32_t(bytes[6] & 0x7F) << 21 | uint32_t(bytes[7] & 0x7F) << 14 | uint32_t(bytes[8] & 0x7F) << 7 |
             (bytes[9] & 0x7F);
    // From here h.bytes holds the size as little-endian (257 becomes 01 01 00 00), so it must not
    // be parsed as a tag header again.
    storeLe32(h.bytes + 6, h.size);
    return true;
}

void parseId3Body(const uint8_t *body, size_t length, Id3Timestamps &out)
{
    if (length < kPrivOwnerOffset || strncasecmp(reinterpret_cast<const char *>(body), "PRIV", 4) != 0)
        return;
    // The comparison includes the owner's NUL, so a longer owner that merely starts with this text
    // does not match.
    if (length >= kTransportTimestampOffset &&
        std::memcmp(body + kPrivOwnerOffset, kTransportTimestampOwner, sizeof kTransportTimestampOwner) == 0) {
        if (length >= kTransportTimestampOffset + 8) {
            out.hasTransportTimestamp = true;
            out.transportTimestamp = loadBe64(body + kTransportTimestampOffset);
        }
        return;
    }
    if (length >= kUtcTextOffset &&
        std::memcmp(body + kPrivOwnerOffset, kUtcTimestampOwner, sizeof kUtcTimestampOwner) == 0) {
        const uint32_t frameSize = loadBe32(body + 4);
        size_t take = frameSize > kUtcFrameOverhead ? frameSize - kUtcFrameOverhead : 0;
        // Three limits apply: the size the frame claims, the room in utc less its closing NUL, and
        // the bytes really present. A claimed size of 62 yields at most 20 characters.
        take = std::min({take, size_t(kUtcTimestampBytes - 1), length - kUtcTextOffset});
        std::memcpy(out.utc, body + kUtcTextOffset, take);
        out.utc[take] = 0;
        out.hasUtc = true;
    }
}

void extendAdtsIndex(kvx::ByteSource &source, AdtsIndex &index)
{
    const int64_t size = source.size();
    if (size <= 0)
        return;
    // Headers are read out of blocks of the file, never the whole file.
    std::vector<uint8_t> block(kIndexBlockBytes);
    uint64_t blockStart = 0;
    size_t blockFill = 0;
    // Returns a pointer into the one block, refilling it from `at` when the range is not covered,
    // and null when fewer than n bytes can be read. A refill overwrites what earlier pointers
    // refer to.
    auto peek = [&](uint64_t at, size_t n) -> const uint8_t * {
        if (at >= blockStart && at + n <= blockStart + blockFill)
            return block.data() + (at - blockStart);
        const int64_t got = source.readAt(at, block.data(), block.size());
        blockStart = at;
        blockFill = got > 0 ? size_t(got) : 0;
        return n <= blockFill ? block.data() : nullptr;
    };
    uint64_t at = index.end;
    while (at + kAdtsHeaderBytes <= uint64_t(size) && index.offsets.size() < kAdtsIndexMaxFrames) {
        // A header is 7 bytes, 9 with its CRC.
        const size_t look = size_t(std::min<uint64_t>(kvaudio::kAdtsHeaderWithCrcBytes, uint64_t(size) - at));
        const uint8_t *h = peek(at, look);
        if (!h)
            break;
        if (std::memcmp(h, "ID3", 3) == 0) {
            Id3Header tag;
            const uint8_t *t = peek(at, kId3HeaderBytes);
            if (t && parseId3Header(t, kId3HeaderBytes, tag)) {
                // This may land beyond the present size; the loop then ends and index.end keeps
                // the place, so a later call resumes behind the tag.
                at += kId3HeaderBytes + uint64_t(tag.size);
                continue;
            }
        }
        AACFrameHeader header;
        if (!read_aac_frame_header(h, look, header) || header.frameLength <= kAdtsHeaderBytes) {
            ++at;
            continue;
        }
        // The unfinished frame is not recorded and `at` stays on its header, so the next call
        // looks at it again.
        if (at + header.frameLength > uint64_t(size))
            break;
        index.offsets.push_back(at);
        at += header.frameLength;
    }
    index.end = at;
}

} // namespace advaudio
