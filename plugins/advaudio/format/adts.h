/*
 * Raw AAC input: ADTS frame headers and the ID3v2 tags that segmenters put
 * in front of a stream.
 *
 * An ADTS frame begins with the 12-bit sync word 0xFFF; its 13-bit length
 * (bytes 3 to 5) counts the 7-byte header. A frame search looks at most at
 * the bytes it is given and accepts a frame only when its whole header lies
 * inside them and its length exceeds the header.
 *
 * An ID3v2 tag is a 10-byte header ("ID3", version, flags, a 28-bit
 * synchsafe size) and a body. Of the body only a leading PRIV frame is
 * looked at: the 90 kHz transport-stream timestamp that HLS segmenters
 * write, or an encoder's UTC time text.
 */
#ifndef ADVAUDIO_ADTS_H
#define ADVAUDIO_ADTS_H

#include <cstddef>
#include <cstdint>

#include <kv_audio_headers.h>

#include "kvxsource.h"
#include <vector>

namespace advaudio {

using kvaudio::kAdtsHeaderBytes;
constexpr uint32_t kId3HeaderBytes = 10;
constexpr uint32_t kId3MaxBodyRead = 1048576; // larger tags are skipped unread
constexpr uint32_t kAacSamplesPerFrame = 1024;
constexpr uint32_t kAacDefaultFrameAverage = 200;
constexpr uint32_t kAacAverageScanBytes = 15360;
constexpr uint32_t kUtcTimestampBytes = 32;

struct AACFrameHeader
{
    uint16_t syncWord = 0;
    uint8_t mpegVersion = 0;
    uint8_t layer = 0;
    uint8_t protectionAbsent = 0;
    uint8_t profile = 0;
    uint8_t samplingFrequencyIndex = 0;
    uint8_t channelConfiguration = 0;
    uint32_t frameLength = 0;
};

// Parses 7 header bytes; false without the sync word.
bool read_aac_frame_header(const uint8_t *bytes, size_t length, AACFrameHeader &header);

// Sample rate of a sampling-frequency index; 0 for the indexes 13-15.
using kvaudio::adtsSampleRate;

// Finds the first frame start in buf[0, length): sync at *position, its
// length in *frameLength. False when no sync has a whole header behind it
// in the buffer, or the first such frame's length is 6 or less.
bool findAdtsFrame(const uint8_t *buf, size_t length, size_t *position, uint32_t *frameLength);

// Mean distance between consecutive frame starts in buf, walking frame by
// frame; kAacDefaultFrameAverage when fewer than 11 bytes or no distance.
uint32_t aacFrameAverage(const uint8_t *buf, size_t length);

struct Id3Header
{
    uint8_t bytes[kId3HeaderBytes] = {};
    uint32_t size = 0; // body bytes
};

// Checks "ID3" and decodes the synchsafe size (also written back into
// bytes 6 to 9 as a plain number, as the tag is kept).
bool parseId3Header(const uint8_t *bytes, size_t length, Id3Header &header);

struct Id3Timestamps
{
    bool hasTransportTimestamp = false;
    uint64_t transportTimestamp = 0; // 90 kHz
    bool hasUtc = false;
    char utc[kUtcTimestampBytes] = {};
};

// Looks at a tag body (the bytes read of it) for a leading PRIV frame.
void parseId3Body(const uint8_t *body, size_t length, Id3Timestamps &out);


// Where each whole ADTS frame of a stream starts. The walk passes over ID3
// tags and resynchronises over bytes that are no frame; `end` is where it
// stopped (a frame not yet whole, or the end of the input), so a stream
// that grows is indexed further from there.
struct AdtsIndex
{
    std::vector<uint64_t> offsets;
    uint64_t end = 0;
};

// The most frames an index holds: as many as a 32-bit sample count covers.
constexpr size_t kAdtsIndexMaxFrames = size_t(1) << 22;

// Extends the index from index.end to the end of the source.
void extendAdtsIndex(kvx::ByteSource &source, AdtsIndex &index);

} // namespace advaudio

#endif
