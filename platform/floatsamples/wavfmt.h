// The one reading of a RIFF/WAVE file's layout that every reader of WAV
// files here shares (the advanced-audio plug-in, the board's media reader
// and dump, mfdump's refusals), so that a file's samples are taken by what
// its chunks say, the same through each, or refused by each for the same
// named reason: where the samples lie, the container size, the valid bits
// and, for an extensible file, the sub-format. The channel mask never
// changes how the channels are read: each is taken in file order.
//
// Two extensible layouts exist in files. The published one keeps the valid
// bits at fmt body byte 18, the channel mask at 20 and the sub-format GUID
// at 24 (fmt size 40). Older files of the plug-in kept the valid bits at
// 20, the mask at 24 and the GUID at 28 (fmt size 44), the packing of the
// library's audio record. The reader tells the two apart by where the GUID
// sits.
#pragma once

#include <cstdint>
#include <functional>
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
    uint16_t bitsPerSample = 0; // as the fmt chunk names them: container bits, or a plain file's sample bits
    uint16_t validBits = 0;     // the bits a sample holds at the top of its container
    uint32_t channelMask = 0;   // where the channels sound; never how they are read
    bool isFloat = false;

    // Bytes of one stored sample: a plain file's 12 or 20-bit samples are
    // stored in the next whole byte, at its top.
    uint32_t containerBytes() const { return (bitsPerSample + 7u) / 8u; }
};

enum class FmtResult {
    Ok,
    Short,            // shorter than a plain PCM body
    NotPcm,           // a format tag other than PCM, float or extensible
    NotPcmExtensible, // extensible with a sub-format other than PCM or float
};

// Fills `format` from a fmt chunk body of `size` bytes; extensible bodies
// in either layout. An extensible body's 0 valid bits (left unset by its
// writer) means every bit of the container.
FmtResult parseFmt(const uint8_t *body, uint32_t size, WavFormat &format);

// Reads `size` bytes of the file from `offset` into `buffer`; answers how
// many it read.
using ReadAt = std::function<int64_t(uint64_t offset, void *buffer, uint32_t size)>;

// Told every chunk other than fmt, data and ds64: its tag, where its body
// starts and its size, as the file states it (the body may run past the end
// of the file).
using ChunkVisitor = std::function<void(const char *tag, uint64_t body, uint32_t size)>;

// How a file's layout reads; every refusal has its reason.
enum class Layout {
    Ok,
    NotWave,   // no RIFF (or RF64, BW64) WAVE file
    NotPcm,    // samples of another coding than integer PCM or float
    NoData,    // no data chunk
    Refused,   // a PCM or float layout no reader here takes, or a fmt chunk missing or damaged
};

struct WavLayout {
    WavFormat format;
    std::vector<uint8_t> fmtBody; // as stored, at most kMaxFmtBody bytes
    uint64_t dataOffset = 0;
    uint64_t dataSize = 0; // whole frames the file holds
    Layout result = Layout::Ok;
    std::string reason; // why it is not read, as a user can act on it
};

constexpr uint32_t kMaxFmtBody = 1044;
constexpr int kMaxChunks = 19;
constexpr uint32_t kMaxChannels = 32;
constexpr uint32_t kMaxSampleRate = 768000;

// The one reading of a WAV file's layout, which every reader here takes:
// the chunks are walked (a bounded number, each checked against the file's
// size, odd ones followed by their pad byte; the fmt chunk may come before
// or after the data), RF64 and BW64 files take their sizes from the ds64
// chunk, and the fmt chunk must name a layout whose samples can be read:
// 1 to 32 channels at 1 Hz to 768 kHz, integer samples of 1 to 32 bits
// (valid bits no more than the container) or 32 and 64-bit float, whole
// frames of the channels' containers. A data size of 0, one the file cannot
// hold or the unfinished mark belongs to a recording never closed or cut
// short: its samples reach the end of the file, to the last whole frame.
WavLayout readLayout(uint64_t fileSize, const ReadAt &read, const ChunkVisitor &visit = {});

// readLayout of the file at `path`.
WavLayout readLayoutOfFile(const std::string &path);

} // namespace wavfmt
