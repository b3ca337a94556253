/*
 * Reads the header fields needed to split ADTS and AC-3 or E-AC-3 streams into frames, and writes
 * ADTS headers. The length functions return 0 when the bytes are too few or not a usable header.
 * One rate table serves both directions of the ADTS rate index.
 */
#include "kv_audio_headers.h"

namespace kvaudio {
namespace {

// The position in this table is the index stored in the header, so the order must not change.
constexpr uint32_t kAdtsRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                   22050, 16000, 12000, 11025, 8000,  7350};
constexpr uint32_t kAc3HeaderBytes = 6;
constexpr uint32_t kAc3BitRates[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                     192, 224, 256, 320, 384, 448, 512, 576, 640};
constexpr uint32_t kAc3MaxBsid = 10;
constexpr uint32_t kEac3MaxBsid = 16;

} // namespace

uint32_t adtsHeaderLength(const uint8_t *data, uint32_t size)
{
    if (size < 2 || data[0] != 0xFF || (data[1] & 0xF0) != 0xF0)
        return 0;
    // The lowest bit is set when no CRC follows the header.
    const uint32_t header = (data[1] & 1) ? kAdtsHeaderBytes : kAdtsHeaderWithCrcBytes;
    return size >= header ? header : 0;
}

uint32_t adtsFrameLength(const uint8_t *data, uint32_t size)
{
    if (size < kAdtsHeaderBytes || !adtsHeaderLength(data, size))
        return 0;
    // The 13-bit length is spread over three bytes and includes the header. It is returned even
    // when it exceeds size, so the caller has to compare the two.
    return (uint32_t(data[3] & 3) << 11) | (uint32_t(data[4]) << 3) | (data[5] >> 5);
}

uint32_t adtsSampleRate(uint32_t index)
{
    return index < sizeof kAdtsRates / sizeof kAdtsRates[0] ? kAdtsRates[index] : 0;
}

int adtsRateIndex(uint32_t sampleRate)
{
    for (int i = 0; i < int(sizeof kAdtsRates / sizeof kAdtsRates[0]); ++i)
        if (kAdtsRates[i] == sampleRate)
            return i;
    return -1;
}

// The caller must keep payload plus header within 13 bits and pass a valid rateIndex. For a
// 200-byte payload the length is 207: header[4] gets 25 and the top three bits of header[5] get 7,
// which read back as 25 * 8 + 7.
void writeAdtsHeader(uint8_t *header, int rateIndex, uint32_t channels, uint32_t payload)
{
    const uint32_t length = payload + kAdtsHeaderBytes;
    const uint32_t profile = 1; // AAC-LC is object type 2, written minus one
    header[0] = 0xFF;
    header[1] = 0xF1; // MPEG-4, layer 0, no CRC
    header[2] = uint8_t(profile << 6 | (uint32_t(rateIndex) & 0xF) << 2 | (channels >> 2 & 1));
    header[3] = uint8_t((channels & 3) << 6 | (length >> 11 & 3));
    header[4] = uint8_t(length >> 3);
    header[5] = uint8_t((length & 7) << 5 | 0x1F); // buffer fullness 0x7FF: variable rate
    header[6] = 0xFC;                            // one raw data block
}

uint32_t ac3SyncOffset(const uint8_t *data, uint32_t size)
{
    for (uint32_t i = 0; i + 1 < size; ++i)
        if (data[i] == 0x0B && data[i + 1] == 0x77)
            return i;
    // No sync word found. A lone 0x0B in the last byte is not reported either, since its second
    // half has not arrived.
    return size;
}

uint32_t ac3FrameLength(const uint8_t *data, uint32_t size)
{
    if (size < kAc3HeaderBytes || data[0] != 0x0B || data[1] != 0x77)
        return 0;
    // bsid tells the two formats apart: up to 10 is read as AC-3, 11 to 16 as E-AC-3.
    const uint32_t bsid = data[5] >> 3;
    if (bsid > kAc3MaxBsid) {
        if (bsid > kEac3MaxBsid)
            return 0;
        // E-AC-3 stores the length directly, in 16-bit words minus one: a field of 767 gives 768 *
        // 2 = 1536 bytes.
        return ((uint32_t(data[2] & 7) << 8 | data[3]) + 1) * 2;
    }
    const uint32_t fscod = data[4] >> 6;
    const uint32_t frmsizecod = data[4] & 0x3F;
    // Rate code 3 is reserved. Two neighbouring size codes share one bit rate, hence the halving.
    if (fscod == 3 || frmsizecod / 2 >= sizeof kAc3BitRates / sizeof kAc3BitRates[0])
        return 0;
    const uint32_t kbps = kAc3BitRates[frmsizecod / 2];
    switch (fscod) {
    case 0: return kbps * 4;                                 // 48 kHz: 2 words per kbit/s
    // At 128 kbit/s the division gives 278 words, so 556 bytes, or 558 with the padding word.
    // Dividing before the doubling keeps the length a whole number of words.
    case 1: return (kbps * 320 / 147 + (frmsizecod & 1)) * 2; // 44.1 kHz, padded on odd codes
    default: return kbps * 6;                                // 32 kHz
    }
}

} // namespace kvaudio
