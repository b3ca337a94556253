/*
 * The media-file plug-ins' shared audio codec wrapper.
 *
 * KV_Audio_Decode turns compressed packets (AAC with SBR and PS, AC-3, E-AC-3,
 * MPEG-1/2 layers I-III, ALAC, Opus) into interleaved signed 16-bit PCM, either
 * straight into the caller's buffer or into its own sample buffer that callers
 * pull from by absolute sample position. KV_Audio_Encode turns 16-bit PCM
 * into AAC-LC ADTS frames or Opus packets. The conversion functions turn
 * decoder sample formats into 16-bit PCM.
 *
 * Codecs: libavcodec is not linked by the plug-ins; its functions are taken
 * from the loading process at first use (kv_audio_ffmpeg.h). A process without
 * it clears gfHaveFFMpeg in each plug-in. libopus is linked.
 *
 * Every object is used by one thread at a time. The sources are compiled into
 * each plug-in with hidden visibility; what is marked KV_AUDIO_EXPORT is part
 * of every plug-in's exported interface. Warnings go out through the
 * plug-ins' log (kvxlog.h) with the tag of the plug-in they are compiled into.
 */
#pragma once

#include "hkxrecords.h"
#include "kv_audio_bytequeue.h"

#include <cstdint>
#include <memory>

#define KV_AUDIO_EXPORT __attribute__((visibility("default")))

// Result codes of the wrapper; decoding and encoding failures are -1.
constexpr int kvAudioErrState = static_cast<int>(0xE8023003u);        // codec without context, buffer counts out of step
constexpr int kvAudioErrArgument = static_cast<int>(0xE8023014u);     // NULL pointer, empty format, size out of range
constexpr int kvAudioErrOutputFull = static_cast<int>(0xE8023015u);   // output length already past the capacity
constexpr int kvAudioErrAlloc = static_cast<int>(0xE8023020u);        // allocation failed or size past 0xFFFFFFFF bytes
constexpr int kvAudioErrNothingBuffered = static_cast<int>(0xE8023027u);
constexpr int kvAudioNeedMoreData = -996;                             // AAC decoder without a whole frame

// Compression fourccs, read from the most significant byte.
enum KVAudioFourcc : uint32_t {
    kvFourccMp1 = 0x2E6D7031,   // ".mp1"
    kvFourccMp2 = 0x2E6D7032,   // ".mp2"
    kvFourccMp3 = 0x2E6D7033,   // ".mp3"
    kvFourccAac = 0x61616320,   // "aac "
    kvFourccMp4a = 0x6D703461,  // "mp4a"
    kvFourccAc3 = 0x61632D33,   // "ac-3"
    kvFourccEac3 = 0x65616333,  // "eac3"
    kvFourccAlac = 0x616C6163,  // "alac"
    kvFourccOpus = 0x4F707573,  // "Opus"
    kvFourccAes3 = 0x61657333,  // "aes3"
};

extern "C" {
// 1 at load; a process without FFmpeg clears it before the first Init.
KV_AUDIO_EXPORT extern unsigned char gfHaveFFMpeg;
// 0 when "AllowFFMPEG" is not 0, -1 when it is.
KV_AUDIO_EXPORT int kvSoftLinkFFMpeg(void);
KV_AUDIO_EXPORT int kvSoftReleaseFFMpeg(void);
KV_AUDIO_EXPORT int KVAudioDeinterleaveBWF24nchanto32stereo(uint8_t *in, uint32_t *out, uint32_t firstChannel,
                                                           uint32_t channels, uint32_t samples, int littleEndian);
}

// Planes of a decoded frame to interleaved 16-bit, right channel pointer
// first. Returns the bytes written.
KV_AUDIO_EXPORT uint32_t CopyAudioType(uint16_t *out, void *right, void *left, uint32_t format, uint32_t samples,
                                       uint32_t room, uint32_t stride);
// Up to eight channels, pointers in pairs with the odd channel first.
KV_AUDIO_EXPORT uint32_t CopyAudioType(uint16_t *out, void *ch1, void *ch0, void *ch3, void *ch2, void *ch5,
                                       void *ch4, void *ch7, void *ch6, uint32_t format, uint32_t samples,
                                       uint32_t room, uint32_t channels);
KV_AUDIO_EXPORT uint32_t AudioDeinterleave16nchanto32stereo(uint8_t *in, uint32_t *out, uint32_t firstChannel,
                                                            uint32_t channels, uint32_t samples,
                                                            uint32_t littleEndian);

struct OpusDecoder;
struct OpusEncoder;

namespace kvaudio {
class FFAudioDecoder;
class FFAacEncoder;
}

class KV_AUDIO_EXPORT KV_Audio_Decode
{
public:
    KV_Audio_Decode();
    virtual ~KV_Audio_Decode();

    virtual int Init(HKXAUDIO *format);
    virtual int Reset();
    virtual int CheckBuffer(unsigned long frames);
    // Decodes one packet into out after the *outLen bytes already there.
    // Returns the input bytes not consumed, 0, or a failure.
    virtual int DecodeFrameAudio(uint8_t *out, uint32_t *outLen, uint8_t *in, uint32_t inSize, uint32_t, uint32_t,
                                 uint32_t outCapacity);
    // Decodes all it can of in into the sample buffer.
    virtual int DecodeFrameAudioBuffered(uint8_t *in, uint32_t inSize, uint32_t *produced, uint32_t, uint32_t,
                                         uint32_t reserve, bool);
    virtual int PullAudio(uint32_t position, uint32_t count, uint8_t *out, uint32_t &outLen);
    virtual int RemoveSamples(uint32_t count);
    virtual int AddBlankSamples(uint32_t count);
    virtual bool haveCodec();

    // Channels of the last frame DecodeFrameAudio wrote (0 before any).
    uint32_t decodedChannels() const { return m_decodedChannels; }

private:
    enum class Kind { None, FFmpeg, KitAac, KitAc3, KitMpeg, Opus };

    int decode(uint8_t *out, uint32_t *outLen, const uint8_t *in, uint32_t inSize, uint32_t outCapacity,
               uint32_t channels);
    int decodeFFmpeg(uint8_t *out, uint32_t *outLen, const uint8_t *in, uint32_t inSize, uint32_t outCapacity,
                     uint32_t channels);
    int decodeKit(uint8_t *out, uint32_t *outLen, const uint8_t *in, uint32_t inSize, uint32_t outCapacity,
                  uint32_t channels);
    int decodeOpus(uint8_t *out, uint32_t *outLen, const uint8_t *in, uint32_t inSize, uint32_t outCapacity);
    int openFFmpeg(int codecId, const HKXAUDIO *format);
    int openKit(Kind kind, const HKXAUDIO *format);
    int openOpus(uint32_t sampleRate);
    int makeRoom(uint64_t frames);

    uint32_t m_fourcc = 0;
    uint32_t m_channels = 2;
    int m_frameBytes = 4;
    uint32_t m_decodedChannels = 0;

    Kind m_kind = Kind::None;
    std::unique_ptr<kvaudio::FFAudioDecoder> m_codec;
    OpusDecoder *m_opus = nullptr;

    uint8_t *m_buffer = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_bufferedBytes = 0;
    uint64_t m_firstPosition = 0;
    uint64_t m_bufferedFrames = 0;
};

class KV_AUDIO_EXPORT KV_Audio_Encode
{
public:
    KV_Audio_Encode();
    virtual ~KV_Audio_Encode();

    virtual int Init(HKXAUDIO *format);
    virtual int Reset();
    virtual int Close();
    virtual long OffsetBuffer(long delta);
    virtual uint32_t getBytesBuffered();
    // Queues in and writes what is encoded into out. *outLen gives the room
    // of out on entry (0: 65535 bytes) and the bytes written on return; left,
    // when not NULL, receives the bytes still held (PCM queued and frames
    // waiting for room). in NULL flushes: the tail is padded and encoded and
    // the encoder's look-ahead drained. AAC writes every ADTS frame ready
    // that fits; Opus, whose packets carry no length, one packet per call,
    // so callers call again (in not NULL, inSize 0) while left holds a frame.
    virtual int EncodeFrameAudio(uint8_t *out, uint32_t *outLen, uint8_t *in, uint32_t inSize, uint64_t *left);
    virtual int GetDecoderConfig(uint8_t *adtsHeader, uint8_t *config, int channels);
    virtual bool haveCodec();

private:
    int queueInput(const uint8_t *in, uint32_t inSize, bool flush);
    int encodeAac(bool flush);
    int encodeOpus(uint8_t *out, uint32_t room, uint32_t *outLen);
    int takeEncoded(uint8_t *out, uint32_t room, uint32_t *outLen);
    uint32_t frameBytes() const;

    uint32_t m_fourcc = 0;
    uint32_t m_channels = 2;
    uint32_t m_sampleRate = 0;

    std::unique_ptr<kvaudio::FFAacEncoder> m_aac;
    OpusEncoder *m_opus = nullptr;
    uint32_t m_opusLookahead = 0;  // samples the Opus encoder holds back
    bool m_tailPadded = false;     // the flush padding of this stream is queued

    kvaudio::ByteQueue m_queue;    // 16-bit PCM not yet encoded; allocated by Init
    kvaudio::ByteQueue m_encoded;  // ADTS frames waiting for room in the caller's buffer
};
