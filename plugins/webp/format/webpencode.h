// Pictures handed to the writer uncompressed become WebP files through
// libwebp; a frame handed over as a whole WebP file is recognised as one.
#ifndef WEBPENCODE_H
#define WEBPENCODE_H

#include <cstdint>
#include <vector>

// True when the bytes are exactly one WebP file: "RIFF", its size, "WEBP",
// and nothing behind the size it names.
bool webpIsWholeFile(const uint8_t *bytes, uint32_t size);

// libwebp's trade between speed and size: 0 fastest, 6 smallest.
constexpr int kWebPMethodFast = 0;
constexpr int kWebPMethodDefault = 4;

// A lossy WebP file of a 32-bit B, G, R, A picture whose rows lie stride
// bytes apart (negative: bottom row first in memory). kWebPOk, or
// kWebPBadArgument / kWebPWriteFailed.
uint32_t webpEncodeBgra(const uint8_t *pixels, uint32_t width, uint32_t height, int64_t stride, float quality,
                        int method, std::vector<uint8_t> &out);

#endif
