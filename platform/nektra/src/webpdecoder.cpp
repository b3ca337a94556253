// The decoder interface over libwebp: one WebP still into 32-bit B, G, R, A
// pixels, rows bottom-up, written straight into the caller's target buffer.
#include "nektra.h"
#include "testhooks.h"

#include <hkxrecords.h>

#include <webp/decode.h>

#include <cstdlib>
#include <new>

// Holds settings only; no picture data stays here between conversions, so one handle can decode
// any number of stills.
struct NektraCodec {
    uint32_t fileType = 0;
    uint32_t width = 0;  // expected picture size, 0 = not checked
    uint32_t height = 0;
    bool topDown = false;
};

KVCODEC kvcodecOpen(uint32_t direction, uint32_t fourcc, uint32_t, uint32_t fileType)
{
    if (direction != KVCODEC_DECODE || fourcc != KVCODEC_FOURCC_WEBP)
        return nullptr;
    auto *codec = new (std::nothrow) NektraCodec;
    if (codec)
        codec->fileType = fileType;
    return codec;
}

uint32_t kvcodecClose(KVCODEC codec)
{
    delete codec;
    return 0;
}

// A refused colour space leaves the earlier choice in place.
uint32_t codecSetColorSpace(KVCODEC codec, uint32_t colorSpace)
{
    if (!codec)
        return KVCODEC_E_ARGUMENT;
    if (colorSpace != KVCODEC_COLOR_BGRA_BOTTOM_UP && colorSpace != KVCODEC_COLOR_BGRA_TOP_DOWN)
        return KVCODEC_E_UNSUPPORTED;
    codec->topDown = colorSpace == KVCODEC_COLOR_BGRA_TOP_DOWN;
    return 0;
}

// Overwrites both expected sizes, as codecSetItem does for one, so the latest call wins. The sign
// of a height is dropped and does not choose the row order.
uint32_t codecSetPrivateData(KVCODEC codec, const void *data, const uint32_t *length)
{
    if (!codec || !data || !length)
        return KVCODEC_E_ARGUMENT;
    if (*length < HKXVIDEO_BYTES)
        return KVCODEC_E_UNSUPPORTED;
    const auto *video = static_cast<const HKXVIDEO *>(data);
    codec->width = static_cast<uint32_t>(std::abs(static_cast<long>(video->width)));
    codec->height = static_cast<uint32_t>(std::abs(static_cast<long>(video->height)));
    return 0;
}

uint32_t codecSetItem(KVCODEC codec, uint32_t item, uint32_t value)
{
    if (!codec)
        return KVCODEC_E_ARGUMENT;
    switch (item) {
    case KVCODEC_ITEM_WIDTH:
        codec->width = value;
        return 0;
    case KVCODEC_ITEM_HEIGHT:
        codec->height = value;
        return 0;
    default:
        return KVCODEC_E_UNSUPPORTED;
    }
}

uint32_t codecConvert(KVCODEC codec, DFRAME *source, DFRAME *target, uint32_t *bytes)
{
    // The outputs are cleared before the checks that can fail, so a caller does not mistake an old
    // size for a new picture.
    if (bytes)
        *bytes = 0;
    if (!codec || !source || !target || !source->buffer || !target->buffer)
        return KVCODEC_E_ARGUMENT;
    target->dataSize = 0;
    // The claimed length must lie inside the buffer, since libwebp reads that many bytes.
    if (source->dataSize > source->bufferSize)
        return KVCODEC_E_ARGUMENT;

    WebPDecoderConfig config;
    // Fails when the libwebp headers and the loaded library have incompatible ABI versions.
    if (!WebPInitDecoderConfig(&config))
        return KVCODEC_E_UNSUPPORTED;
    // Parses only the headers, so the size checks below run before any pixel is written.
    if (WebPGetFeatures(source->buffer, source->dataSize, &config.input) != VP8_STATUS_OK)
        return KVCODEC_E_BITSTREAM;
    const auto width = static_cast<uint32_t>(config.input.width);
    const auto height = static_cast<uint32_t>(config.input.height);
    if ((codec->width && width != codec->width) || (codec->height && height != codec->height))
        return KVCODEC_E_SIZE;
    // Computed in 64 bits. WebP sides end at 16383, so the largest result is 1073610756, which
    // fits the 32-bit dataSize.
    const uint64_t pictureBytes = uint64_t(width) * height * 4;
    if (pictureBytes > target->bufferSize)
        return KVCODEC_E_TARGET;

    // libwebp writes rows top-down by itself; flipping gives the bottom-up default.
    config.options.flip = !codec->topDown;
    config.output.colorspace = MODE_BGRA;
    // Makes libwebp decode straight into the target, and keeps WebPFreeDecBuffer from freeing the
    // caller's memory.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = target->buffer;
    config.output.u.RGBA.stride = static_cast<int>(width * 4);
    config.output.u.RGBA.size = static_cast<size_t>(pictureBytes);
    const VP8StatusCode status = WebPDecode(source->buffer, source->dataSize, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return KVCODEC_E_BITSTREAM;

    // Set only after a full decode; a bitstream that breaks off midway may leave pixels in the
    // buffer but a dataSize of 0.
    target->dataSize = static_cast<uint32_t>(pictureBytes);
    if (bytes)
        *bytes = target->dataSize;
    nektrahooks::frameDecoded();
    return 0;
}
