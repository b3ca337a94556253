/*
 * libavcodec's AAC-LC encoder, fed interleaved 16-bit PCM and giving ADTS
 * frames. It holds back the frames of its look-ahead until finish() drains
 * them; after that it takes no more input until reset().
 */
#pragma once

#include "kv_audio_bytequeue.h"
#include "kv_audio_ffmpeg.h"

#include <cstdint>
#include <memory>

namespace kvaudio {

class FFAacEncoder
{
public:
    // NULL when the process has no FFmpeg, it has no AAC encoder, or the
    // encoder refuses the rate, channels or bit rate.
    static std::unique_ptr<FFAacEncoder> create(uint32_t sampleRate, uint32_t channels, uint32_t bitRate);
    ~FFAacEncoder();
    FFAacEncoder(const FFAacEncoder &) = delete;
    FFAacEncoder &operator=(const FFAacEncoder &) = delete;

    // Samples per channel in one frame.
    uint32_t frameSamples() const;
    bool finished() const { return m_finished; }

    // Encodes frames samples per channel (at most frameSamples; fewer only
    // for the last frame) and appends the ADTS frames ready to out.
    // Returns 0, -1 (encoder failure) or kvAudioErrAlloc.
    int encode(const int16_t *pcm, uint32_t frames, ByteQueue &out);
    // Drains the look-ahead into out.
    int finish(ByteQueue &out);
    // A fresh encoder with the same parameters; 0 or -1.
    int reset();

private:
    FFAacEncoder(const FFmpegApi *api, const AVCodec *codec) : m_api(api), m_codec(codec) {}
    int open();
    void close();
    int collect(ByteQueue &out);

    const FFmpegApi *m_api;
    const AVCodec *m_codec;
    uint32_t m_sampleRate = 0;
    uint32_t m_channels = 0;
    uint32_t m_bitRate = 0;
    int m_rateIndex = -1;
    AVCodecContext *m_ctx = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    int64_t m_pts = 0;
    bool m_finished = false;
};

} // namespace kvaudio
