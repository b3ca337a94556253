/*
 * Reads and writes the headers of still WebP files and converts between frame rates and
 * millisecond durations. The parsers check the length before touching a byte and fill only the
 * outputs whose pointers are given. The builders write the bytes that go in front of the image
 * chunks, with RIFF sizes that already count those chunks. Rates are scale and rate pairs, where
 * rate / scale is frames per second.
 */
#include "webpheaders.h"

#include "webpbytes.h"
#include "webperrors.h"

#include <cmath>
#include <cstring>

namespace {

// 30000 / 1001 is about 29.97 frames per second.
struct StandardRate {
    uint32_t scale;
    uint32_t rate;
};

// In tie-break order: an earlier entry wins an equal distance.
constexpr StandardRate kStandardRates[] = {
    {1001, 24000}, {1, 24}, {1, 25}, {1001, 30000}, {1, 30}, {1, 50}, {1001, 60000}, {1, 60},
    {1, 15},       {1, 20}, {1, 10}, {1001, 48000}, {1, 48}, {1, 100}, {1, 120},
};

// A derived rate snaps to a standard one within this fraction of it.
constexpr double kSnapTolerance = 0.005;
// The largest duration an ANMF chunk can hold.
constexpr uint32_t kMaxAnmfDuration = 0xFFFFFF;
constexpr uint32_t kVP8XPayloadBytes = 10;
constexpr uint8_t kVP8XFlagAlpha = 0x10;
constexpr uint8_t kVP8XFlagXmp = 0x04;

// Start time rounded to the nearest millisecond by adding half the divisor. At 1001/30000, frame 1
// gives 1016000 / 30000 = 33. The rate must not be 0, which webpFrameDurationMs checks.
uint64_t frameStartMs(uint64_t frame, uint32_t scale, uint32_t rate)
{
    // 128 bits: frame x scale x 1000 passes 64 bits for large numbers.
    const unsigned __int128 numerator = (unsigned __int128)frame * scale * 1000 + rate / 2;
    return uint64_t(numerator / rate);
}

} // namespace

bool webpParseRiffHeader(const uint8_t *bytes, uint32_t length, uint32_t *riffSize)
{
    if (!bytes || length < kRiffHeaderBytes)
        return false;
    if (kvx::loadLe32(bytes) != kTagRIFF || kvx::loadLe32(bytes + 8) != kTagWEBP)
        return false;
    if (riffSize)
        *riffSize = kvx::loadLe32(bytes + 4);
    return true;
}

bool webpParseVP8Header(const uint8_t *payload, uint32_t length, uint32_t *width,
                        uint32_t *height, bool *keyFrame)
{
    // Ten bytes are needed, as the height is read from bytes 8 and 9.
    if (!payload || length <= 9)
        return false;
    const bool key = (payload[0] & 1) == 0;
    if (keyFrame)
        *keyFrame = key;
    // An inter frame carries no size, so this succeeds with width and height untouched. Callers
    // need keyFrame to tell the cases apart.
    if (!key)
        return true;
    if (!webpHasVP8StartCode(payload))
        return false;
    // The low 14 bits are the size; the two above them are a scaling hint and are masked off.
    if (width)
        *width = kvx::loadLe16(payload + 6) & 0x3FFF;
    if (height)
        *height = kvx::loadLe16(payload + 8) & 0x3FFF;
    return true;
}

bool webpParseVP8LHeader(const uint8_t *payload, uint32_t length, uint32_t *width,
                         uint32_t *height, bool *alpha)
{
    if (!payload || length <= 4 || payload[0] != kVP8LSignature)
        return false;
    // Sizes are stored less one, 14 bits each: 640x480 holds 639 in bits 0-13 and 479 in bits
    // 14-27, with the alpha flag in bit 28.
    const uint32_t bits = kvx::loadLe32(payload + 1);
    if (width)
        *width = (bits & 0x3FFF) + 1;
    if (height)
        *height = ((bits >> 14) & 0x3FFF) + 1;
    if (alpha)
        *alpha = (bits >> 28) & 1;
    return true;
}

uint32_t webpStillHeaderSize(bool extended, uint32_t xmpLength)
{
    if (!extended)
        return kRiffHeaderBytes;
    if (xmpLength == 0)
        return kWebPExtendedHeaderBytes;
    return uint32_t(kWebPExtendedHeaderBytes + kChunkHeaderBytes + webpEven(xmpLength));
}

uint32_t webpBuildSimpleStillHeader(uint8_t *buffer, uint32_t payloadSize)
{
    if (!buffer)
        return 0;
    // The RIFF size counts the padding but the chunk size does not: a payload of 101 bytes gives
    // 114 and 101. The return value covers header and padded payload together, not the header
    // alone.
    const uint32_t padded = uint32_t(webpEven(payloadSize));
    kvx::storeLe32(buffer, kTagRIFF);
    kvx::storeLe32(buffer + 4, padded + 12);
    kvx::storeLe32(buffer + 8, kTagWEBP);
    kvx::storeLe32(buffer + 12, kTagVP8);
    kvx::storeLe32(buffer + 16, payloadSize);
    return padded + kWebPSimpleHeaderBytes;
}

uint32_t webpBuildStillHeader(uint8_t *buffer, uint32_t bufferSize, uint32_t width,
                              uint32_t height, bool alpha, const uint8_t *xmp,
                              uint32_t xmpLength, uint32_t chunkBytes, uint32_t *headerLength)
{
    if (!buffer || !headerLength)
        return kWebPBadArgument;
    const bool hasXmp = xmp && xmpLength > 0;
    const bool extended = alpha || hasXmp;
    // 38 + an XMP length near 4 GiB passes 32 bits.
    const uint64_t needed = extended && hasXmp
                                ? kWebPExtendedHeaderBytes + kChunkHeaderBytes + webpEven(xmpLength)
                                : webpStillHeaderSize(extended, 0);
    // All checks come before the first store, so a refused call leaves the buffer unchanged.
    if (needed > bufferSize)
        return kWebPHeaderRoom;
    // The RIFF size must describe the header and the chunks in 32 bits.
    if (needed - 8 + uint64_t(chunkBytes) > UINT32_MAX)
        return kWebPHeaderRoom;
    // Only the extended header stores the size. It is written less one, so a zero would wrap.
    if (extended && (width == 0 || height == 0 || width > kWebPMaxSide || height > kWebPMaxSide))
        return kWebPSizeRange;

    kvx::storeLe32(buffer, kTagRIFF);
    kvx::storeLe32(buffer + 4, uint32_t(needed - 8 + chunkBytes));
    kvx::storeLe32(buffer + 8, kTagWEBP);
    if (extended) {
        kvx::storeLe32(buffer + 12, kTagVP8X);
        kvx::storeLe32(buffer + 16, kVP8XPayloadBytes);
        buffer[20] = uint8_t((alpha ? kVP8XFlagAlpha : 0) | (hasXmp ? kVP8XFlagXmp : 0));
        buffer[21] = buffer[22] = buffer[23] = 0;
        kvx::storeLe24(buffer + 24, width - 1);
        kvx::storeLe24(buffer + 27, height - 1);
        if (hasXmp) {
            kvx::storeLe32(buffer + 30, kTagXMP);
            kvx::storeLe32(buffer + 34, xmpLength);
            std::memcpy(buffer + 38, xmp, xmpLength);
            // The pad byte is part of the header length but not of the chunk's own size: 5 bytes
            // of XMP put it at offset 43 and make the header 44 bytes long.
            if (xmpLength & 1)
                buffer[38 + xmpLength] = 0;
        }
    }
    *headerLength = uint32_t(needed);
    return kWebPOk;
}

// Returns 1 only when the result is a standard rate; the default and the derived pairs give 0.
uint32_t webpDeriveFrameRate(uint32_t frameCount, uint64_t totalMilliseconds, uint32_t *scale,
                             uint32_t *rate)
{
    if (!scale || !rate)
        return 0;
    if (frameCount == 0 || totalMilliseconds == 0) {
        *scale = kWebPDefaultScale;
        *rate = kWebPDefaultRate;
        return 0;
    }
    // 100 frames in 3337 ms are 29.967 per second, nearest to 30000/1001 and well inside its
    // tolerance of about 0.15.
    const double fps = double(frameCount) * 1000.0 / double(totalMilliseconds);
    const StandardRate *nearest = &kStandardRates[0];
    double nearestDistance = INFINITY;
    for (const StandardRate &entry : kStandardRates) {
        const double distance = std::fabs(double(entry.rate) / entry.scale - fps);
        if (distance < nearestDistance) {
            nearest = &entry;
            nearestDistance = distance;
        }
    }
    if (nearestDistance <= double(nearest->rate) / nearest->scale * kSnapTolerance) {
        *scale = nearest->scale;
        *rate = nearest->rate;
        return 1;
    }
    // 100 frames in 9000 ms, 11.1 per second, are too far from 10 to snap and become the pair
    // 9000/100000.
    const uint64_t milliFrames = uint64_t(frameCount) * 1000;
    // The exact pair needs both numbers in 32 bits; otherwise whole frames
    // per second are the closest a pair of 32-bit words can say simply.
    if (totalMilliseconds <= UINT32_MAX && milliFrames <= UINT32_MAX) {
        *scale = uint32_t(totalMilliseconds);
        *rate = uint32_t(milliFrames);
        return 0;
    }
    *scale = 1;
    *rate = milliFrames < totalMilliseconds ? 1 : uint32_t(milliFrames / totalMilliseconds);
    return 0;
}

uint32_t webpFrameDurationMs(uint32_t frameIndex, uint32_t scale, uint32_t rate)
{
    if (scale == 0 || rate == 0)
        return 0;
    // The difference of two rounded starts keeps rounding errors from adding up: at 1001/30000 the
    // first three frames last 33, 34 and 33 ms, together the 100 ms at which frame 3 starts.
    const uint64_t duration =
        frameStartMs(uint64_t(frameIndex) + 1, scale, rate) - frameStartMs(frameIndex, scale, rate);
    // At scale 20000 and rate 1, a frame of 20000000 ms is cut to 16777215.
    return duration > kMaxAnmfDuration ? kMaxAnmfDuration : uint32_t(duration);
}
