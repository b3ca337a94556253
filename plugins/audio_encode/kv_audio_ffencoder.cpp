/*
 * Encodes interleaved 16-bit PCM to AAC-LC and wraps each packet in an ADTS header. create checks
 * the parameters and opens the codec; encode converts one frame to planar float and sends it, and
 * finish starts the drain. Both end in collect, which moves the packets that are ready into the
 * caller's ByteQueue. m_finished closes the stream to further input until reset builds a new
 * context.
 */
#include "kv_audio_ffencoder.h"
#include "kv_audio_encode.h"
#include "kv_audio_headers.h"

namespace kvaudio {
namespace {
// Maps the 16-bit range to floats from -1.0 (-32768) to just under 1.0 (32767).
constexpr float kS16Scale = 1.0f / 32768.0f;
constexpr uint32_t kMaxAacChannels = 2;
} // namespace

std::unique_ptr<FFAacEncoder> FFAacEncoder::create(uint32_t sampleRate, uint32_t channels, uint32_t bitRate)
{
    const FFmpegApi *api = ffmpeg();
    const AVCodec *codec = api ? api->avcodec_find_encoder(AV_CODEC_ID_AAC) : nullptr;
    // A rate missing from the ADTS table is refused here because the header stores an index, not
    // the rate.
    if (!codec || channels < 1 || channels > kMaxAacChannels || adtsRateIndex(sampleRate) < 0)
        return nullptr;
    std::unique_ptr<FFAacEncoder> encoder(new (std::nothrow) FFAacEncoder(api, codec));
    if (!encoder)
        return nullptr;
    encoder->m_sampleRate = sampleRate;
    encoder->m_channels = channels;
    encoder->m_bitRate = bitRate;
    encoder->m_rateIndex = adtsRateIndex(sampleRate);
    // On failure the unique_ptr's destructor frees whatever open had already allocated.
    if (encoder->open() != 0)
        return nullptr;
    return encoder;
}

FFAacEncoder::~FFAacEncoder() { close(); }

int FFAacEncoder::open()
{
    m_ctx = m_api->avcodec_alloc_context3(m_codec);
    m_frame = m_api->av_frame_alloc();
    m_packet = m_api->av_packet_alloc();
    if (!m_ctx || !m_frame || !m_packet)
        return -1;
    m_ctx->sample_rate = int(m_sampleRate);
    m_ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_ctx->bit_rate = m_bitRate;
    m_ctx->profile = FF_PROFILE_AAC_LOW;
    // One tick is one sample, so timestamps count samples per channel.
    m_ctx->time_base = AVRational{1, int(m_sampleRate)};
    m_api->av_channel_layout_default(&m_ctx->ch_layout, int(m_channels));
    if (m_api->avcodec_open2(m_ctx, m_codec, nullptr) < 0)
        return -1;
    m_frame->format = AV_SAMPLE_FMT_FLTP;
    // frame_size is set by avcodec_open2, so the frame's buffer can only be sized after it.
    m_frame->nb_samples = m_ctx->frame_size;
    m_frame->sample_rate = int(m_sampleRate);
    m_api->av_channel_layout_default(&m_frame->ch_layout, int(m_channels));
    if (m_api->av_frame_get_buffer(m_frame, 0) < 0)
        return -1;
    m_pts = 0;
    m_finished = false;
    return 0;
}

void FFAacEncoder::close()
{
    m_api->av_packet_free(&m_packet);
    m_api->av_frame_free(&m_frame);
    m_api->avcodec_free_context(&m_ctx);
}

int FFAacEncoder::reset()
{
    // Clears the three pointers as well, so open starts from nothing and the old look-ahead is
    // gone.
    close();
    return open();
}

uint32_t FFAacEncoder::frameSamples() const { return uint32_t(m_ctx->frame_size); }

int FFAacEncoder::encode(const int16_t *pcm, uint32_t frames, ByteQueue &out)
{
    // The encoder may still hold a reference to the buffer of the previous frame; make_writable
    // then gives this frame a buffer of its own before it is overwritten.
    if (m_finished || frames > frameSamples() || m_api->av_frame_make_writable(m_frame) < 0)
        return -1;
    for (uint32_t c = 0; c < m_channels; ++c) {
        float *plane = reinterpret_cast<float *>(m_frame->extended_data[c]);
        for (uint32_t i = 0; i < frames; ++i)
            plane[i] = pcm[size_t(i) * m_channels + c] * kS16Scale;
    }
    m_frame->nb_samples = int(frames);
    m_frame->pts = m_pts;
    // With frames of 1024 samples the timestamps run 0, 1024, 2048.
    m_pts += frames;
    if (m_api->avcodec_send_frame(m_ctx, m_frame) < 0)
        return -1;
    return collect(out);
}

int FFAacEncoder::finish(ByteQueue &out)
{
    if (m_finished)
        return 0;
    // Set before the drain, so even a failed one is not repeated and encode refuses further input.
    m_finished = true;
    // A null frame tells libavcodec that the input has ended.
    if (m_api->avcodec_send_frame(m_ctx, nullptr) < 0)
        return -1;
    return collect(out);
}

int FFAacEncoder::collect(ByteQueue &out)
{
    for (;;) {
        const int rc = m_api->avcodec_receive_packet(m_ctx, m_packet);
        // EAGAIN means the encoder wants more input, EOF that the drain is complete; neither is a
        // failure.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return -1;
        const uint32_t payload = uint32_t(m_packet->size);
        // The frame length field in the header has 13 bits and counts the header too, so a larger
        // packet cannot be described.
        if (payload + kAdtsHeaderBytes > kAdtsMaxFrameBytes) {
            m_api->av_packet_unref(m_packet);
            return -1;
        }
        uint8_t header[kAdtsHeaderBytes];
        writeAdtsHeader(header, m_rateIndex, m_channels, payload);
        const bool stored = out.append(header, sizeof header) && out.append(m_packet->data, payload);
        m_api->av_packet_unref(m_packet);
        if (!stored)
            return kvAudioErrAlloc;
    }
}

} // namespace kvaudio
