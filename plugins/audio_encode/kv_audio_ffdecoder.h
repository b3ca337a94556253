/*
 * One libavcodec audio decoder: its context, a reusable packet and frame,
 * and delivery of the decoded frame as interleaved 16-bit PCM. A frame that
 * does not fit the room it is given stays pending and is delivered first by
 * the next call, so no decoded sample is lost to a short buffer.
 */
#pragma once

#include "kv_audio_ffmpeg.h"

#include <cstdint>
#include <memory>

namespace kvaudio {

class FFAudioDecoder
{
public:
    // NULL when the process has no FFmpeg or FFmpeg has no such decoder.
    static std::unique_ptr<FFAudioDecoder> find(AVCodecID id);
    ~FFAudioDecoder();
    FFAudioDecoder(const FFAudioDecoder &) = delete;
    FFAudioDecoder &operator=(const FFAudioDecoder &) = delete;

    // Opens the codec with the stream's rate, channels and codec private
    // data; retries once without the private data. Returns 0,
    // kvAudioErrAlloc, kvAudioErrArgument (private data too long) or -1.
    int open(uint32_t sampleRate, uint32_t channels, const uint8_t *extra, uint32_t extraLen);
    bool isOpen() const { return m_ctx != nullptr; }

    // avcodec_send_packet on the bytes; 0 or an AVERROR code.
    int send(const uint8_t *data, uint32_t size);
    // Receives the next frame when none is pending: 0 when a frame is
    // pending afterwards, kvAudioErrAlloc, or an AVERROR code.
    int receive();
    bool pending() const { return m_pending; }
    // Checks the pending frame before delivery; a frame we cannot convert
    // is logged, dropped, and -1 returned.
    int checkFrame();
    uint32_t frameChannels() const;
    // Converts as much of the pending frame as fits room bytes to channels
    // interleaved channels (0: the frame's own). Extra output channels are
    // silent, except that mono fills both channels of stereo. Returns the
    // bytes written.
    uint32_t deliver(uint8_t *out, uint32_t room, uint32_t channels);
    void flush();
    // FFmpeg's text for an error code, kept until the next call.
    const char *errorText(int code);

private:
    FFAudioDecoder(const FFmpegApi *api, const AVCodec *codec) : m_api(api), m_codec(codec) {}
    void dropFrame();

    const FFmpegApi *m_api;
    const AVCodec *m_codec;
    AVCodecContext *m_ctx = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    bool m_pending = false;
    int m_delivered = 0;  // samples of the pending frame already delivered
    char m_errorText[4096] = {};
};

} // namespace kvaudio
