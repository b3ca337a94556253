/*
 * Recognises complete WebP files by their RIFF size and encodes raw BGRA pictures into new ones
 * with libwebp. The encoder checks its input, brings the rows into top-down order, lets libwebp
 * write to a memory writer and copies the result into the caller's vector.
 */
#include "webpencode.h"

#include "webperrors.h"
#include "webpheaders.h"

#include <webp/encode.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {
constexpr uint32_t kRiffPreamble = 8; // "RIFF" and the size
} // namespace

bool webpIsWholeFile(const uint8_t *bytes, uint32_t size)
{
    uint32_t riffSize = 0;
    // Added in 64 bits so that a huge size cannot wrap into a match. A file of 1000 bytes must
    // name 992.
    return bytes && webpParseRiffHeader(bytes, size, &riffSize) && uint64_t(riffSize) + kRiffPreamble == size;
}

uint32_t webpEncodeBgra(const uint8_t *pixels, uint32_t width, uint32_t height, int64_t stride, float quality,
                        int method, std::vector<uint8_t> &out)
{
    const uint64_t rowBytes = uint64_t(width) * 4;
    const uint64_t step = uint64_t(std::llabs(stride));
    // libwebp takes the stride as an int, hence the upper limit.
    if (!pixels || width == 0 || height == 0 || width > kWebPMaxSide || height > kWebPMaxSide || step < rowBytes ||
        step > 0x7FFFFFFF)
        return kWebPBadArgument;
    // libwebp reads rows top to bottom at a positive stride: a bottom-up
    // picture is turned over first.
    std::vector<uint8_t> turned;
    const uint8_t *top = pixels;
    int topStride = int(step);
    if (stride < 0) {
        try {
            turned.resize(rowBytes * height);
        } catch (const std::bad_alloc &) {
            return kWebPNoMemory;
        }
        // Here pixels points at the bottom row: of three rows, picture row 0 comes from memory row
        // 2.
        for (uint32_t row = 0; row < height; ++row)
            std::copy_n(pixels + uint64_t(height - 1 - row) * step, rowBytes, turned.begin() + long(row * rowBytes));
        top = turned.data();
        topStride = int(rowBytes);
    }
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, quality) || !WebPPictureInit(&picture))
        return kWebPWriteFailed;
    config.method = std::clamp(method, 0, 6);
    picture.width = int(width);
    picture.height = int(height);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPPictureImportBGRA(&picture, top, topStride) && WebPEncode(&config, &picture);
    // Freed whether or not encoding worked. The encoded bytes belong to the writer, which is
    // cleared only after they are copied.
    WebPPictureFree(&picture);
    uint32_t result = encoded && writer.size > 0 ? kWebPOk : kWebPWriteFailed;
    if (result == kWebPOk) {
        try {
            out.assign(writer.mem, writer.mem + writer.size);
        } catch (const std::bad_alloc &) {
            result = kWebPNoMemory;
        }
    }
    WebPMemoryWriterClear(&writer);
    return result;
}
