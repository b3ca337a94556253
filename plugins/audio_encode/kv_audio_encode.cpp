// KV_Audio_Encode: queues 16-bit PCM handed over in pieces of any size and
// encodes it into AAC-LC ADTS frames or Opus packets.
//
// AAC: every whole frame queued is encoded at each call; the ADTS frames go
// to the caller's buffer as far as they fit and wait in the object for the
// next call otherwise. A flush (in NULL) encodes the short tail and drains
// the encoder's look-ahead, so every sample handed in comes out.
// Opus: raw packets carry no length, so one packet goes out per call; the
// caller calls again while `left` holds a whole frame, and flushes at the
// end, which pads the tail and the encoder's look-ahead to whole frames.
#include "kv_audio_config.h"
#include "kv_audio_encode.h"
#include "kv_audio_ffencoder.h"
#include "kv_audio_headers.h"
#include "kvxlog.h"

#include <opus/opus.h>

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t kInitialQueueBytes = 100000;
constexpr uint32_t kDefaultOutRoom = 65535;
constexpr int kOpusFrameSamples = 960;
constexpr int kOpusMaxPacket = 1500;
constexpr opus_int32 kOpusBitRate = 96000; // the configured AAC bit rate is not used for Opus
constexpr int kOpusComplexity = 7;

} // namespace

KV_Audio_Encode::KV_Audio_Encode() = default;

KV_Audio_Encode::~KV_Audio_Encode() { Close(); }

int KV_Audio_Encode::Init(HKXAUDIO *record)
{
    if (!record)
        return kvAudioErrArgument;
    if (record->channels == 0 || record->blockAlign == 0)
        return kvAudioErrArgument;
    Close();
    if (!m_queue.reserve(kInitialQueueBytes))
        return kvAudioErrAlloc;
    m_fourcc = record->compression;
    m_channels = record->channels == 1 ? 1 : 2;
    m_sampleRate = record->samplesPerSec;
    if (m_fourcc == kvFourccAes3)
        return 0;
    const uint32_t bitRate = kvaudio::aacBitRate();

    if (m_fourcc != kvFourccOpus) {
        m_aac = kvaudio::FFAacEncoder::create(m_sampleRate, m_channels, bitRate);
        return m_aac ? 0 : -1;
    }
    int error = 0;
    m_opus = opus_encoder_create(opus_int32(std::min<uint32_t>(m_sampleRate, INT32_MAX)), int(m_channels),
                                 OPUS_APPLICATION_AUDIO, &error);
    if (error != OPUS_OK) {
        kvxLog(KvxLevel::Trace, "Cannot create OPUS encoder: %s\n", opus_strerror(error));
        if (m_opus)
            opus_encoder_destroy(m_opus);
        m_opus = nullptr;
        return -1;
    }
    opus_int32 lookahead = 0;
    opus_encoder_ctl(m_opus, OPUS_SET_DTX(0));
    opus_encoder_ctl(m_opus, OPUS_SET_FORCE_CHANNELS(opus_int32(m_channels)));
    opus_encoder_ctl(m_opus, OPUS_SET_BITRATE(kOpusBitRate));
    opus_encoder_ctl(m_opus, OPUS_SET_BANDWIDTH(OPUS_BANDWIDTH_FULLBAND));
    opus_encoder_ctl(m_opus, OPUS_SET_VBR(1));
    opus_encoder_ctl(m_opus, OPUS_SET_VBR_CONSTRAINT(0));
    opus_encoder_ctl(m_opus, OPUS_SET_COMPLEXITY(kOpusComplexity));
    opus_encoder_ctl(m_opus, OPUS_SET_INBAND_FEC(0));
    opus_encoder_ctl(m_opus, OPUS_GET_LOOKAHEAD(&lookahead));
    opus_encoder_ctl(m_opus, OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC));
    m_opusLookahead = uint32_t(std::max<opus_int32>(lookahead, 0));
    return 0;
}

int KV_Audio_Encode::Reset()
{
    if (m_aac)
        m_aac->reset();
    return 0;
}

int KV_Audio_Encode::Close()
{
    m_aac.reset();
    if (m_opus)
        opus_encoder_destroy(m_opus);
    m_opus = nullptr;
    m_opusLookahead = 0;
    m_tailPadded = false;
    m_queue.release();
    m_encoded.release();
    return 0;
}

long KV_Audio_Encode::OffsetBuffer(long delta)
{
    if (!m_queue.allocated())
        return kvAudioErrState;
    if (delta > 0) {
        if (!m_queue.append(nullptr, uint64_t(delta)))
            return kvAudioErrAlloc;
    } else {
        const uint64_t drop = uint64_t(-(delta + 1)) + 1;
        m_queue.dropBack(uint32_t(std::min<uint64_t>(drop, m_queue.size())));
    }
    return long(m_queue.size());
}

uint32_t KV_Audio_Encode::getBytesBuffered() { return m_queue.size(); }

bool KV_Audio_Encode::haveCodec() { return m_fourcc == kvFourccOpus ? m_opus != nullptr : m_aac != nullptr; }

uint32_t KV_Audio_Encode::frameBytes() const
{
    const uint32_t samples = m_opus ? uint32_t(kOpusFrameSamples) : m_aac->frameSamples();
    return samples * m_channels * 2;
}

int KV_Audio_Encode::EncodeFrameAudio(uint8_t *out, uint32_t *outLen, uint8_t *in, uint32_t inSize, uint64_t *left)
{
    if (!out || !outLen || (!in && inSize))
        return kvAudioErrArgument;
    const uint32_t room = *outLen ? *outLen : kDefaultOutRoom;
    *outLen = 0;
    if (left)
        *left = 0;
    if (!m_queue.allocated())
        return kvAudioErrState;
    if (!haveCodec())
        return inSize ? -1 : 0; // samples without an encoder cannot be taken
    const bool flush = in == nullptr;
    int rc = queueInput(in, inSize, flush);
    if (rc == 0)
        rc = m_opus ? encodeOpus(out, room, outLen) : encodeAac(flush);
    if (rc == 0 && !m_opus)
        rc = takeEncoded(out, room, outLen);
    if (left)
        *left = uint64_t(m_queue.size()) + m_encoded.size();
    return rc;
}

int KV_Audio_Encode::queueInput(const uint8_t *in, uint32_t inSize, bool flush)
{
    if (inSize && !m_queue.append(in, inSize)) {
        kvxLog(KvxLevel::Trace, "AAC encoding queue is full (%d + %d).", int(m_queue.size()), int(inSize));
        return kvAudioErrAlloc;
    }
    if (inSize)
        m_tailPadded = false;
    if (!flush || m_tailPadded)
        return 0;
    // The encoders take whole samples, Opus whole frames: the tail is padded.
    // Opus also holds back its look-ahead, pushed out by as much silence.
    const uint32_t unit = m_opus ? frameBytes() : m_channels * 2;
    const uint64_t lookahead = m_opus ? uint64_t(m_opusLookahead) * m_channels * 2 : 0;
    const uint64_t tail = m_queue.size() + lookahead;
    const uint64_t padded = (tail + unit - 1) / unit * unit;
    if (!m_queue.append(nullptr, padded - m_queue.size()))
        return kvAudioErrAlloc;
    m_tailPadded = true;
    return 0;
}

int KV_Audio_Encode::encodeAac(bool flush)
{
    if (m_aac->finished() && m_queue.size() && m_aac->reset() != 0)
        return -1;
    const uint32_t sampleBytes = m_channels * 2;
    const uint32_t whole = frameBytes();
    const int16_t *pcm = reinterpret_cast<const int16_t *>(m_queue.data());
    uint32_t used = 0;
    int rc = 0;
    while (rc == 0 && m_queue.size() - used >= whole) {
        rc = m_aac->encode(pcm + used / 2, whole / sampleBytes, m_encoded);
        used += whole;
    }
    if (rc == 0 && flush) {
        const uint32_t tail = m_queue.size() - used;
        if (tail)
            rc = m_aac->encode(pcm + used / 2, tail / sampleBytes, m_encoded);
        used += tail;
        if (rc == 0)
            rc = m_aac->finish(m_encoded);
    }
    m_queue.dropFront(used);
    return rc;
}

int KV_Audio_Encode::takeEncoded(uint8_t *out, uint32_t room, uint32_t *outLen)
{
    uint32_t taken = 0;
    for (;;) {
        const uint32_t frame = kvaudio::adtsFrameLength(m_encoded.data() + taken, m_encoded.size() - taken);
        if (!frame || frame > room - taken)
            break;
        taken += frame;
    }
    if (taken)
        memcpy(out, m_encoded.data(), taken);
    m_encoded.dropFront(taken);
    *outLen = taken;
    // A frame larger than the whole buffer would never go out.
    return taken == 0 && m_encoded.size() ? kvAudioErrArgument : 0;
}

int KV_Audio_Encode::encodeOpus(uint8_t *out, uint32_t room, uint32_t *outLen)
{
    const uint32_t whole = frameBytes();
    if (m_queue.size() < whole)
        return 0;
    if (room < uint32_t(kOpusMaxPacket))
        return kvAudioErrArgument;
    const opus_int32 bytes = opus_encode(m_opus, reinterpret_cast<const opus_int16 *>(m_queue.data()),
                                         kOpusFrameSamples, out, kOpusMaxPacket);
    m_queue.dropFront(whole);
    if (bytes < 1 || bytes > 65535)
        return -1;
    *outLen = uint32_t(bytes);
    return 0;
}

int KV_Audio_Encode::GetDecoderConfig(uint8_t *adtsHeader, uint8_t *config, int channels)
{
    if (channels < 1 || channels > 15 || !config)
        return kvAudioErrArgument;
    if (adtsHeader) {
        const uint8_t b = adtsHeader[2];
        config[0] = uint8_t(((b >> 6) + 1) << 3 | ((b >> 3) & 7));
        config[1] = uint8_t(channels << 3 | ((b >> 2) & 1) << 7);
    } else {
        config[0] = 0x11; // AAC-LC, 48 kHz
        config[1] = uint8_t(0x80 | channels << 3);
    }
    return 0;
}
