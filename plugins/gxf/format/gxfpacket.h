/*
 * GXF packet headers. Every structure in a GXF file is a packet that starts
 * with a 16-byte header: four zero bytes, 0x01, the packet type, the packet
 * length (big-endian, header included), four reserved zero bytes and the
 * trailer 0xE1 0xE2. The header walk at open accepts a header on leader and
 * trailer alone; the probe and the packet search also want the reserved
 * bytes zero (the search also a known type and a length of at least 16).
 */
#ifndef GXFPACKET_H
#define GXFPACKET_H

#include <cstddef>
#include <cstdint>

#include "kvxsource.h"

enum GxfPacketType : uint8_t {
    GXF_PKT_MAP = 0xBC,
    GXF_PKT_MEDIA = 0xBF,
    GXF_PKT_OTHER_FA = 0xFA,
    GXF_PKT_EOS = 0xFB,
    GXF_PKT_FLT = 0xFC,
    GXF_PKT_UMF = 0xFD,
    GXF_PKT_OTHER_FE = 0xFE,
    GXF_PKT_OTHER_FF = 0xFF
};

constexpr uint32_t kGxfHeaderBytes = 16;
constexpr uint32_t kGxfPreambleBytes = 16;
constexpr uint32_t kGxfProbeBytes = 1024;
// The searches never look further than this beyond their start.
constexpr uint64_t kGxfSearchReach = 0x4000000;
constexpr size_t kGxfSearchWindow = 34768;
constexpr size_t kGxfSearchOverlap = 256;

struct GxfPacketHeader {
    uint8_t type = 0;
    uint32_t length = 0;
};

// Leader and trailer only: the header walk's test.
bool gxfReadWalkHeader(const uint8_t *bytes, size_t size, GxfPacketHeader &header);
// The strict test of the probe: leader, reserved bytes and trailer.
bool gxfIsProbeHeader(const uint8_t *bytes, size_t size);
// The packet search's test: strict, a known type, a length of at least 16.
bool gxfIsSearchHeader(const uint8_t *bytes, size_t size, GxfPacketHeader *header = nullptr);

// The probe rule on the first bytes of a file (at least 1024 of them).
bool gxfProbeBytes(const uint8_t *bytes, size_t size);

// First valid header at or after start within the search reach, or -1.
int64_t gxfFindNextPacketHeader(kvx::ByteSource &source, int64_t start);

#endif
