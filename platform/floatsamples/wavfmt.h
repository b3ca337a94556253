// The one reading of a RIFF/WAVE "fmt " chunk that every reader of WAV
// files here shares (the advanced-audio plug-in, the board's media reader),
// so that a file's samples are taken by what its fmt chunk says, the same
// through each: the container size, the valid bits and, for an extensible
// file, the sub-format.
//
// Two extensible layouts exist in files. The published one keeps the valid
// bits at fmt body byte 18, the channel mask at 20 and the sub-format GUID
// at 24 (fmt size 40). Older files of the plug-in kept the valid bits at
// 20, the mask at 24 and the GUID at 28 (fmt size 44), the packing of the
// library's audio record. The reader tells the two apart by where the GUID
// sits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavfmt {

enum WaveFormatTag : uint16_t {
    kWaveFormatPcm = 0x0001,
    kWaveFormatFloat = 0x0003,
    kWaveFormatExtensible = 0xFFFE,
};

// The GUID tail shared by every KSDATAFORMAT_SUBTYPE_*: the first two bytes
// hold the plain format tag (1 PCM, 3 IEEE float).
constexpr uint8_t kSubFormatGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// fmt chunk body sizes: plain PCM (also the least a reader takes), the
// published extensible layout and the older one.
constexpr uint32_t kPcmFmtSize = 16;
constexpr uint32_t kExtensibleFmtSize = 40;
constexpr uint32_t kOldExtensibleFmtSize = 44;

// The audio format of a WAV file.
struct WavFormat {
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

enum class FmtResult {
    Ok,
    Short,            // shorter than a plain PCM body
    NotPcm,           // a format tag other than PCM, float or extensible
    NotPcmExtensible, // extensible with a sub-format other than PCM or float
};

// Fills `format` from a fmt chunk body of `size` bytes; extensible bodies
// in either layout.
FmtResult parseFmt(const uint8_t *body, uint32_t size, WavFormat &format);

// The body of the first "fmt " chunk of the RIFF/WAVE file at `path` (at
// most 1044 bytes of it). False when the file is no RIFF/WAVE file or its
// chunks, walked a bounded number and each checked against the file's
// size, hold no whole fmt chunk before the data.
bool readFmtChunk(const std::string &path, std::vector<uint8_t> *body);

} // namespace wavfmt
