/*
 * Decodes AC-3 frames to 16-bit samples through KV_Audio_Decode. The factory hands out a decoder
 * only after init has succeeded, so decode and reset work on a codec that is there. Each decode
 * call goes through one fixed member buffer and appends to the caller's vector, so successive
 * frames add up in it.
 */
#include "gxfac3codec.h"

#include "gxfformat.h"

#include <kv_audio_encode.h>

#include <cstring>

namespace {

constexpr uint32_t kPairChannels = 2;
constexpr uint32_t kPairRate = 48000;
constexpr uint32_t kPairBits = 16;
// 2 channels x 16 bits / 8 = 4 bytes, one sample for each channel.
constexpr uint32_t kFrameBytes = kPairChannels * kPairBits / 8;
// Room for the largest decoded frame (E-AC-3: 6 blocks of 256 samples, 6
// channels of 16 bits) many times over.
constexpr uint32_t kDecodedBytes = 262144;

class WrapperAC3Decoder : public GxfAC3Decoder
{
public:
    bool init()
    {
        HKXAUDIO format;
        std::memset(&format, 0, sizeof format);
        format.formatTag = 1;
        format.channels = kPairChannels;
        format.samplesPerSec = kPairRate;
        format.bitsPerSample = kPairBits;
        format.blockAlign = kFrameBytes;
        // 48000 x 4 = 192000 bytes a second; bufferSize below is half a second, 96000 bytes.
        format.avgBytesPerSec = kPairRate * kFrameBytes;
        format.bufferSize = format.avgBytesPerSec / 2;
        format.scale = kFrameBytes;
        format.sampleSize = kFrameBytes;
        format.rate = format.avgBytesPerSec;
        format.compression = kFccAC3;
        return m_codec.Init(&format) == 0 && m_codec.haveCodec();
    }

    bool decode(const uint8_t *frame, size_t length, std::vector<int16_t> &out, int &channels) override
    {
        // The codec takes a 32-bit length, so a longer frame is refused instead of being cut by
        // the cast.
        if (length > 0xFFFFFFFFu)
            return false;
        uint32_t produced = 0;
        int result = m_codec.DecodeFrameAudio(m_decoded, &produced, const_cast<uint8_t *>(frame), uint32_t(length),
                                              0, 0, sizeof m_decoded);
        channels = int(m_codec.decodedChannels());
        // On failure out is left as it was, but channels has already been overwritten.
        if (result < 0 || produced == 0 || channels <= 0)
            return false;
        const int16_t *samples = reinterpret_cast<const int16_t *>(m_decoded);
        // produced counts bytes: 6144 bytes append 3072 samples, counted over all channels
        // together.
        out.insert(out.end(), samples, samples + produced / 2);
        return true;
    }

    void reset() override { m_codec.Reset(); }

private:
    KV_Audio_Decode m_codec;
    // The alignment lets decode read these bytes as int16_t.
    alignas(8) uint8_t m_decoded[kDecodedBytes];
};

} // namespace

std::unique_ptr<GxfAC3Decoder> gxfMakeAC3Decoder()
{
    auto decoder = std::make_unique<WrapperAC3Decoder>();
    if (!decoder->init())
        return nullptr;
    return decoder;
}
