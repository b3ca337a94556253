/*
 * RIFF/WAVE vocabulary shared by the WAV reader and writer: chunk tags,
 * format tags, the sub-format GUIDs and the format description both sides
 * exchange with the media-file object.
 *
 * Two extensible layouts exist in files. The published one keeps the valid
 * bits at fmt body byte 18, the channel mask at 20 and the sub-format GUID
 * at 24 (fmt size 40). Older files of this plug-in kept the valid bits at
 * 20, the mask at 24 and the GUID at 28 (fmt size 44), the packing of the
 * library's audio record. The writer produces the published layout; the
 * reader tells the two apart by where the GUID sits.
 */
#ifndef ADVAUDIO_WAVFORMAT_H
#define ADVAUDIO_WAVFORMAT_H

#include <cstdint>

namespace advaudio {

enum WaveFormatTag : uint16_t {
    kWaveFormatPcm = 0x0001,
    kWaveFormatFloat = 0x0003,
    kWaveFormatExtensible = 0xFFFE,
};

// The GUID tail shared by every KSDATAFORMAT_SUBTYPE_*: the first two bytes
// hold the plain format tag (1 PCM, 3 IEEE float).
constexpr uint8_t kSubFormatGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// fmt chunk body sizes: plain PCM (also the least a reader takes) and the
// published extensible layout.
constexpr uint32_t kPcmFmtSize = 16;
constexpr uint32_t kExtensibleFmtSize = 40;

constexpr uint32_t kMaxWavChannels = 32;    // one bit per channel in the channel masks
constexpr uint32_t kMaxWavSampleRate = 768000;

constexpr uint32_t kBextBodySize = 608;
constexpr uint32_t kBextDescriptionSize = 256;
constexpr uint32_t kBextOriginatorSize = 32;
constexpr uint32_t kBextOriginatorReferenceSize = 32;
constexpr uint32_t kBextTimeReferenceOffset = 338;
constexpr uint32_t kBextVersionOffset = 346;
constexpr uint32_t kBextSamplesPerSecond = 48000;

// The audio format of a WAV file as the plug-in uses it.
struct WavFormat
{
    uint16_t formatTag = kWaveFormatPcm; // as found in the file
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;    // bytes of one stored frame, all channels
    uint16_t bitsPerSample = 0; // container bits
    uint16_t validBits = 0;
    uint32_t channelMask = 0;
    bool isFloat = false;

    uint32_t containerBytes() const { return bitsPerSample == 20 ? 3u : (bitsPerSample + 7u) / 8u; }
};

} // namespace advaudio

#endif
