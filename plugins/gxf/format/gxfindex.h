/*
 * The frame index: one entry per frame with the preamble offsets of the
 * frame's video packet, of the audio packets of the audio block with the
 * entry's number, of its time-code packet, and its caption bytes. An offset
 * of 0 means "not indexed yet".
 */
#ifndef GXFINDEX_H
#define GXFINDEX_H

#include <cstdint>

constexpr uint32_t kGxfAudioBlock = 32768;
constexpr uint32_t kGxfAudioSlots = 16;
constexpr uint32_t kGxfCaptionBytes = 220;
constexpr uint32_t kGxfCaption708 = 0x1000;
constexpr uint32_t kGxfCaptionOP47 = 0x2000;
constexpr uint32_t kGxfUnset = 0xFFFFFFFF;

struct GxfFrameIndexEntry {
    uint64_t video = 0;
    uint64_t audio[kGxfAudioSlots] = {};
    uint64_t timecode = 0;
    uint8_t caption[kGxfCaptionBytes] = {};
    uint16_t captionLength = 0;
    uint32_t captionKind = 0;
};

// How far indexing from one FLT entry got.
struct GxfFltProgress {
    uint32_t video = kGxfUnset;
    uint32_t audio = kGxfUnset;
    uint32_t caption = kGxfUnset;
    uint64_t resume = ~uint64_t(0);
};

enum GxfFltKind { GXF_FLT_VIDEO, GXF_FLT_AUDIO, GXF_FLT_CAPTION };

// The indexer's counters: sequential without an FLT, last indexed with one.
struct GxfNextValues {
    uint32_t video = kGxfUnset;
    uint32_t audio = kGxfUnset;
    uint32_t caption = kGxfUnset;
};

// Indexer modes: stop on the video value, on the audio value, or as video
// but also once the pre-charge is known.
enum GxfIndexMode { GXF_INDEX_VIDEO = 0, GXF_INDEX_AUDIO = 1, GXF_INDEX_PRECHARGE = 3 };

#endif
