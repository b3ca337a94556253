// The rules every WebP part applies to container bytes: RIFF and bitstream
// headers, the headers put in front of a stored frame, frame-rate derivation
// from frame durations, per-frame durations and the file probe.
#ifndef WEBPHEADERS_H
#define WEBPHEADERS_H

#include <cstdint>

// Largest canvas side a VP8X header, the compositor and the writer accept.
constexpr uint32_t kWebPMaxSide = 0x3FFF;
// The plug-in's frame rate when none can be derived: 29.97 (scale, rate).
constexpr uint32_t kWebPDefaultScale = 1001;
constexpr uint32_t kWebPDefaultRate = 30000;
// The largest header webpBuildStillHeader writes without XMP.
constexpr uint32_t kWebPExtendedHeaderBytes = 30;
// The header webpBuildSimpleStillHeader writes.
constexpr uint32_t kWebPSimpleHeaderBytes = 20;

bool webpParseRiffHeader(const uint8_t *bytes, uint32_t length, uint32_t *riffSize);
bool webpParseVP8Header(const uint8_t *payload, uint32_t length, uint32_t *width,
                        uint32_t *height, bool *keyFrame);
bool webpParseVP8LHeader(const uint8_t *payload, uint32_t length, uint32_t *width,
                         uint32_t *height, bool *alpha);

uint32_t webpStillHeaderSize(bool extended, uint32_t xmpLength);
uint32_t webpBuildSimpleStillHeader(uint8_t *buffer, uint32_t payloadSize);
uint32_t webpBuildStillHeader(uint8_t *buffer, uint32_t bufferSize, uint32_t width,
                              uint32_t height, bool alpha, const uint8_t *xmp,
                              uint32_t xmpLength, uint32_t chunkBytes, uint32_t *headerLength);

uint32_t webpDeriveFrameRate(uint32_t frameCount, uint64_t totalMilliseconds, uint32_t *scale,
                             uint32_t *rate);
uint32_t webpFrameDurationMs(uint32_t frameIndex, uint32_t scale, uint32_t rate);

// 0 when the plug-in takes the file, -1 when it does not.
int32_t mfPlugInCheckFile(const char *path, uint32_t flags);

#endif
