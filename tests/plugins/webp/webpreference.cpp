/*
 * Plays a clip through libwebp's animation decoder and copies out each finished canvas with its
 * timestamp. A false return can leave the frames decoded so far in the result.
 */
#include "webpreference.h"

#include "webpfixtures.h"

#include <webp/demux.h>

bool decodeWithLibwebp(const std::string &path, ReferenceAnimation &animation)
{
    const std::vector<uint8_t> bytes = readFileBytes(path);
    // WebPData only points into bytes, which therefore has to outlive the decoder.
    WebPData data = {bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder)
        return false;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    animation.width = info.canvas_width;
    animation.height = info.canvas_height;
    const size_t canvasBytes = size_t(info.canvas_width) * info.canvas_height * 4;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t *canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
            WebPAnimDecoderDelete(decoder);
            return false;
        }
        // The canvas belongs to the decoder, which reuses it for the next frame, so the bytes are
        // copied. Frames are appended: the caller passes an empty animation to get this clip
        // alone.
        animation.frames.emplace_back(canvas, canvas + canvasBytes);
        animation.timestamps.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    return true;
}
