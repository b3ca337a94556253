/*
 * Converts interleaved samples between the width a file stores and the width delivered, in both
 * directions. The functions handle either all channels as one run or a single channel pair,
 * reached by stepping a whole stored frame at a time. The SampleLayout passed in decides every
 * width, nothing is kept between calls, and the caller provides buffers large enough for the
 * frames asked for.
 */
#include "pcmconvert.h"

#include "byteio.h"

#include <floatsamples.h>

#include <cstring>

namespace advaudio {

namespace {

// One stored sample as delivered; dst holds layout.deliveredBytes(). True
// for a float that is not a number.
inline bool deliverSample(const uint8_t *src, uint8_t *dst, const SampleLayout &layout)
{
    if (layout.isFloat) {
        double value;
        if (layout.storedBytes == sizeof(double)) {
            // Copying instead of casting the pointer lets src sit at any alignment.
            std::memcpy(&value, src, sizeof value);
        } else {
            float f;
            std::memcpy(&f, src, sizeof f);
            value = f;
        }
        storeLe32(dst, uint32_t(floatsamples::toWord(value)));
        return floatsamples::isNan(value);
    }
    // The sample moves to the top of a little-endian word: 56 34 12 becomes 00 56 34 12, which is
    // 0x12345600.
    if (layout.storedBytes == 3) {
        dst[0] = 0;
        dst[1] = src[0];
        dst[2] = src[1];
        dst[3] = src[2];
    } else {
        std::memcpy(dst, src, layout.storedBytes);
    }
    return false;
}

inline void storeSample(const uint8_t *src, uint8_t *dst, const SampleLayout &layout)
{
    // The low byte is cut, not rounded: 0x123456FF is stored as 56 34 12.
    if (layout.storedBytes == 3)
        std::memcpy(dst, src + 1, 3); // top three bytes of the 32-bit word
    else
        std::memcpy(dst, src, layout.storedBytes);
}

} // namespace

size_t deliverAllChannels(const uint8_t *stored, uint8_t *out, size_t frames, const SampleLayout &layout)
{
    const size_t samples = frames * layout.channels;
    if (samples == 0)
        return 0;
    // Stored and delivered widths are equal here, so one copy serves for the whole run.
    if (!layout.isFloat && layout.storedBytes != 3) {
        std::memcpy(out, stored, samples * layout.storedBytes);
        return 0;
    }
    if (!layout.isFloat) {
        for (size_t i = 0; i < samples; ++i, stored += 3, out += 4) {
            out[0] = 0;
            out[1] = stored[0];
            out[2] = stored[1];
            out[3] = stored[2];
        }
        return 0;
    }
    size_t nan = 0;
    for (size_t i = 0; i < samples; ++i, stored += layout.storedBytes, out += 4)
        nan += deliverSample(stored, out, layout);
    return nan;
}

size_t deliverPair(const uint8_t *stored, uint8_t *out, size_t frames, const SampleLayout &layout, uint32_t pair)
{
    if (frames == 0)
        return 0;
    const uint32_t frameBytes = layout.storedFrameBytes();
    const uint32_t outBytes = layout.deliveredBytes();
    const uint32_t first = pair * 2;
    // Pair 1 of three channels starts at channel 2, and 3 < 3 fails, so it has no right channel.
    // The pair itself is not checked against the channel count.
    const bool hasRight = first + 1 < layout.channels;
    stored += size_t(first) * layout.storedBytes;
    size_t nan = 0;
    for (size_t i = 0; i < frames; ++i, stored += frameBytes, out += 2 * outBytes) {
        nan += deliverSample(stored, out, layout);
        if (hasRight)
            nan += deliverSample(stored + layout.storedBytes, out + outBytes, layout);
        else
            std::memset(out + outBytes, 0, outBytes);
    }
    return nan;
}

void storePair(const uint8_t *in, uint8_t *stored, size_t frames, const SampleLayout &layout, uint32_t pair)
{
    if (frames == 0)
        return;
    const uint32_t frameBytes = layout.storedFrameBytes();
    const uint32_t inBytes = layout.deliveredBytes();
    const uint32_t first = pair * 2;
    const bool hasRight = first + 1 < layout.channels;
    stored += size_t(first) * layout.storedBytes;
    // Only this pair's bytes are written, so separate calls, one for each pair, fill the same
    // interleaved frames. Without a right channel, the input's right sample is skipped.
    for (size_t i = 0; i < frames; ++i, stored += frameBytes, in += 2 * inBytes) {
        storeSample(in, stored, layout);
        if (hasRight)
            storeSample(in + inBytes, stored + layout.storedBytes, layout);
    }
}

void storeAllChannels(const uint8_t *in, uint8_t *stored, size_t frames, const SampleLayout &layout)
{
    const size_t samples = frames * layout.channels;
    if (samples == 0)
        return;
    if (layout.storedBytes != 3) {
        std::memcpy(stored, in, samples * layout.storedBytes);
        return;
    }
    for (size_t i = 0; i < samples; ++i, in += 4, stored += 3)
        std::memcpy(stored, in + 1, 3);
}

} // namespace advaudio
