/*
 * Tables kept from the header packets: the map's track descriptions and the
 * UMF packet's media descriptions. The readers themselves are members of
 * CGxfReader (gxfmap.cpp).
 */
#ifndef GXFMAP_H
#define GXFMAP_H

#include <cstdint>
#include <vector>

// Media types of map tracks and media packets.
enum GxfMediaType : uint8_t {
    GXF_MT_MJPEG_525 = 3,
    GXF_MT_MJPEG_625 = 4,
    GXF_MT_TIMECODE_525 = 7,
    GXF_MT_TIMECODE_625 = 8,
    GXF_MT_PCM24 = 9,
    GXF_MT_PCM16 = 10,
    GXF_MT_MPEG2_525 = 11,
    GXF_MT_MPEG2_625 = 12,
    GXF_MT_DV25_525 = 13,
    GXF_MT_DV25_625 = 14,
    GXF_MT_DV50_525 = 15,
    GXF_MT_DV50_625 = 16,
    GXF_MT_AC3 = 17,
    GXF_MT_COMPRESSED24 = 18,
    GXF_MT_RESERVED19 = 19,
    GXF_MT_MPEG2_HD = 20,
    GXF_MT_ANCILLARY = 21,
    GXF_MT_MPEG1_525 = 22,
    GXF_MT_MPEG1_625 = 23,
    GXF_MT_TIMECODE_HD = 24,
    GXF_MT_AVC_INTRA = 26
};

// Material tags of the map packet.
enum GxfMaterialTag : uint8_t {
    GXF_TAG_FIRST_FIELD = 0x41,
    GXF_TAG_LAST_FIELD = 0x42,
    GXF_TAG_MARK_IN = 0x43,
    GXF_TAG_MARK_OUT = 0x44,
    GXF_TAG_DESCRIPTION = 0x4B
};

// Track tags of the map packet (0x4C to 0x55 are track tags).
enum GxfTrackTag : uint8_t {
    GXF_TRACK_TAG_FIRST = 0x4C,
    GXF_TRACK_TAG_MPEG_AUX = 0x4F,
    GXF_TRACK_TAG_FRAME_RATE = 0x50,
    GXF_TRACK_TAG_LINES = 0x51,
    GXF_TRACK_TAG_FIELDS = 0x52,
    GXF_TRACK_TAG_LAST = 0x55
};

constexpr uint32_t kGxfMaxMaterialTags = 708;
constexpr uint32_t kGxfMaxTracks = 24;
constexpr uint32_t kGxfMaxTrackTags = 384;
constexpr uint32_t kGxfFltMaxEntries = 1000;
constexpr uint32_t kGxfUmfPayloadDescription = 48;
constexpr uint32_t kGxfUmfMaterialDescription = 56;
constexpr uint32_t kGxfUmfTrackDescription = 4;
constexpr uint32_t kGxfUmfMediaDescription = 160;

struct GxfMapTag {
    uint8_t tag = 0;
    std::vector<uint8_t> value;
};

struct GxfMapTrack {
    uint8_t mediaType = 0;
    uint8_t trackId = 0;
    uint16_t descriptionLength = 0;
    uint32_t tagCount = 0;
    std::vector<GxfMapTag> tags;
};

struct GxfUmfMedia {
    uint32_t length = 0;      // fields
    uint32_t trackType = 0;
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
};

#endif
