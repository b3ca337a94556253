/*
 * Tests raw bytes for packet headers and scans a source for the next one. The tests share one
 * leader and trailer check, add their own conditions to it, and compare the size before touching a
 * byte. The scan applies the strictest of them at every byte offset, through a window it allocates
 * itself, so nothing is kept between calls.
 */
#include "gxfpacket.h"

#include "gxfbytes.h"
#include "kvxsource.h"

#include <vector>

namespace {

bool hasLeaderAndTrailer(const uint8_t *p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0x01 && p[14] == 0xE1 && p[15] == 0xE2;
}

bool hasZeroReserved(const uint8_t *p)
{
    return p[10] == 0 && p[11] == 0 && p[12] == 0 && p[13] == 0;
}

bool isKnownType(uint8_t type)
{
    // The open-ended comparison accepts the whole range 0xFA to 0xFF.
    return type == GXF_PKT_MAP || type == GXF_PKT_MEDIA || type >= GXF_PKT_OTHER_FA;
}

} // namespace

bool gxfReadWalkHeader(const uint8_t *bytes, size_t size, GxfPacketHeader &header)
{
    if (size < kGxfHeaderBytes || !hasLeaderAndTrailer(bytes))
        return false;
    header.type = bytes[5];
    header.length = kvx::loadBe32(bytes + 6);
    return true;
}

bool gxfIsProbeHeader(const uint8_t *bytes, size_t size)
{
    return size >= kGxfHeaderBytes && hasLeaderAndTrailer(bytes) && hasZeroReserved(bytes);
}

bool gxfIsSearchHeader(const uint8_t *bytes, size_t size, GxfPacketHeader *header)
{
    if (!gxfIsProbeHeader(bytes, size) || !isKnownType(bytes[5]))
        return false;
    uint32_t length = kvx::loadBe32(bytes + 6);
    if (length < kGxfHeaderBytes)
        return false;
    if (header) {
        header->type = bytes[5];
        header->length = length;
    }
    return true;
}

bool gxfProbeBytes(const uint8_t *bytes, size_t size)
{
    return size >= kGxfProbeBytes && gxfIsProbeHeader(bytes, size);
}

int64_t gxfFindNextPacketHeader(kvx::ByteSource &source, int64_t start)
{
    if (start < 0)
        return -1;
    uint64_t limit = uint64_t(start) + kGxfSearchReach;
    int64_t fileSize = source.size();
    if (fileSize >= 0) {
        if (start >= fileSize)
            return -1;
        if (uint64_t(fileSize) < limit)
            limit = uint64_t(fileSize);
    }
    std::vector<uint8_t> window(kGxfSearchWindow);
    uint64_t at = uint64_t(start);
    while (at < limit) {
        size_t want = limit - at < kGxfSearchWindow ? size_t(limit - at) : kGxfSearchWindow;
        // A header must lie whole before the limit, so a rest of under 16 bytes ends the search.
        if (want < kGxfHeaderBytes)
            break;
        int64_t got = source.readAt(at, window.data(), want);
        if (got < int64_t(kGxfHeaderBytes))
            break;
        for (size_t f = 0; f + kGxfHeaderBytes <= size_t(got); ++f) {
            if (gxfIsSearchHeader(window.data() + f, size_t(got) - f))
                return int64_t(at + f);
        }
        // Stepping on from so short a read would leave the position where it is, or move it back.
        if (got <= int64_t(kGxfSearchOverlap))
            break;
        // Windows overlap so that a header cut by the end of one is whole in the next: a full read
        // of 34768 bytes advances 34512.
        at += uint64_t(got) - kGxfSearchOverlap;
    }
    return -1;
}
