// The base's audio layout: what a stored sample looks like, and its
// conversion to the layouts the library delivers (MF_AUDIO_S32, MF_AUDIO_S16).
#include "camediafile.h"

#include <cstring>

namespace {

constexpr uint32_t kTooLarge = 0xFFFFFFFFu;

uint32_t deliveredBytes(uint32_t layout)
{
    return layout == MF_AUDIO_S16 ? 2 : 4;
}

// A stored sample (little-endian, `bytes` wide) as a left-aligned 32-bit value.
int32_t loadSample(const uint8_t *p, uint32_t bytes)
{
    if (bytes == 1)
        return static_cast<int32_t>((static_cast<uint32_t>(p[0]) - 128u) << 24); // 8-bit is unsigned
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * (4 - bytes + i));
    return static_cast<int32_t>(v);
}

void storeSample(uint8_t *p, int32_t value, uint32_t bytes)
{
    const uint32_t v = static_cast<uint32_t>(value) >> (8 * (4 - bytes));
    for (uint32_t i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

void CAMediaFile::m_recalcAudio()
{
    const uint32_t channels = m_aud.channels;
    const uint32_t bits = m_aud.bitsPerSample;
    m_dwAudioChannels = channels;
    m_dwAudioBits = bits;
    m_dwAudioBytesPerSample = 0;
    if (channels == 0 || bits == 0 || bits > 32)
        return;
    // A block align that is a whole number of containers per channel wins
    // over the bit depth: 24-bit samples may sit in 32-bit containers.
    const uint32_t align = m_aud.blockAlign;
    uint32_t bytes = (bits + 7) / 8;
    if (align && align % channels == 0 && align / channels >= bytes && align / channels <= 4)
        bytes = align / channels;
    m_dwAudioBytesPerSample = bytes;
    if (!m_aud.blockAlign)
        m_aud.blockAlign = static_cast<uint16_t>(channels * bytes);
    if (!m_aud.avgBytesPerSec)
        m_aud.avgBytesPerSec = m_aud.samplesPerSec * channels * bytes;
}

uint32_t CAMediaFile::m_audioGetSize(uint32_t samples, uint32_t layout) const
{
    const uint64_t bytes = uint64_t(samples) * m_dwAudioChannels * deliveredBytes(layout);
    return bytes >= kTooLarge ? kTooLarge : static_cast<uint32_t>(bytes);
}

uint32_t CAMediaFile::m_audioConvert(DFRAME *record, uint32_t layout) const
{
    if (!record || !record->buffer || layout > MF_AUDIO_S16)
        return MF_E_BAD_ARGUMENT;
    const uint32_t in = m_dwAudioBytesPerSample;
    const uint32_t out = deliveredBytes(layout);
    if (!in || !m_dwAudioChannels)
        return MF_E_BAD_FORMAT;
    const uint64_t values = uint64_t(record->dataSize) / (in * m_dwAudioChannels) * m_dwAudioChannels;
    if (values * out > record->bufferSize)
        return MF_E_FRAME_SIZE;
    uint8_t *data = record->buffer;
    if (out > in) {
        for (uint64_t i = values; i-- > 0;) // back to front: the samples grow
            storeSample(data + i * out, loadSample(data + i * in, in), out);
    } else {
        for (uint64_t i = 0; i < values; ++i)
            storeSample(data + i * out, loadSample(data + i * in, in), out);
    }
    record->dataSize = static_cast<uint32_t>(values * out);
    return 0;
}
