/*
 * Turns compressed packets into interleaved 16-bit PCM through libavcodec's send and receive
 * calls. A decoder comes from find, has to be opened, and then cycles: send hands over a packet,
 * receive fetches a decoded frame, checkFrame rejects one that cannot be converted, and deliver
 * writes as much of it as the room allows. m_pending and m_delivered carry a partly delivered
 * frame from one deliver to the next. flush discards that state together with the codec's own.
 */
#include "kv_audio_ffdecoder.h"
#include "kvxlog.h"
#include "kv_audio_convert.h"
#include "kv_audio_encode.h"

#include <algorithm>
#include <cstring>

namespace kvaudio {
namespace {

constexpr uint32_t kMaxExtradata = 992;
constexpr uint32_t kMaxFrameChannels = 8;

} // namespace

std::unique_ptr<FFAudioDecoder> FFAudioDecoder::find(AVCodecID id)
{
    const FFmpegApi *api = ffmpeg();
    const AVCodec *codec = api ? api->avcodec_find_decoder(id) : nullptr;
    if (!codec)
        return nullptr;
    return std::unique_ptr<FFAudioDecoder>(new (std::nothrow) FFAudioDecoder(api, codec));
}

// Also runs after a failed or skipped open: the FFmpeg free functions accept pointers that are
// still null.
FFAudioDecoder::~FFAudioDecoder()
{
    m_api->av_frame_free(&m_frame);
    m_api->av_packet_free(&m_packet);
    m_api->avcodec_free_context(&m_ctx);
}

int FFAudioDecoder::open(uint32_t sampleRate, uint32_t channels, const uint8_t *extra, uint32_t extraLen)
{
    m_ctx = m_api->avcodec_alloc_context3(m_codec);
    if (!m_ctx)
        return kvAudioErrAlloc;
    if (extraLen > kMaxExtradata) {
        m_api->avcodec_free_context(&m_ctx);
        // The context is freed on each failure path so that isOpen, which tests m_ctx, reports
        // false.
        return kvAudioErrArgument;
    }
    // Rate and channels let AAC decode raw frames that carry no header.
    m_ctx->sample_rate = static_cast<int>(std::min<uint32_t>(sampleRate, INT32_MAX));
    m_api->av_channel_layout_default(&m_ctx->ch_layout, static_cast<int>(std::min(channels, kMaxFrameChannels)));
    if (extra && extraLen) {
        // The context owns this copy and frees it with FFmpeg's allocator, hence av_mallocz. The
        // zeroed padding is needed because libavcodec's bit readers may read past the end of the
        // data.
        m_ctx->extradata = static_cast<uint8_t *>(m_api->av_mallocz(extraLen + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_ctx->extradata) {
            m_api->avcodec_free_context(&m_ctx);
            return kvAudioErrAlloc;
        }
        memcpy(m_ctx->extradata, extra, extraLen);
        m_ctx->extradata_size = static_cast<int>(extraLen);
    }
    if (m_api->avcodec_open2(m_ctx, m_codec, nullptr) < 0) {
        m_api->av_freep(&m_ctx->extradata);
        m_ctx->extradata_size = 0;
        if (m_api->avcodec_open2(m_ctx, m_codec, nullptr) < 0) {
            m_api->avcodec_free_context(&m_ctx);
            return -1;
        }
        kvxLog(KvxLevel::Trace, "\nKV_Audio_Decode::Init Opened without Context Data");
    }
    m_packet = m_api->av_packet_alloc();
    if (!m_packet) {
        m_api->avcodec_free_context(&m_ctx);
        return kvAudioErrAlloc;
    }
    return 0;
}

int FFAudioDecoder::send(const uint8_t *data, uint32_t size)
{
    if (size > INT32_MAX)
        return AVERROR(EINVAL);
    // The packet only borrows the caller's bytes: no reference, no copy.
    m_packet->data = const_cast<uint8_t *>(data);
    // The size check above keeps this cast from going negative.
    m_packet->size = static_cast<int>(size);
    const int rc = m_api->avcodec_send_packet(m_ctx, m_packet);
    // The bytes belong to the caller, so the reused packet must not keep pointing at them after
    // the call.
    m_packet->data = nullptr;
    m_packet->size = 0;
    return rc;
}

int FFAudioDecoder::receive()
{
    // avcodec_receive_frame clears the frame it is given, so calling it now would lose the samples
    // not yet delivered.
    if (m_pending)
        return 0;
    if (!m_frame && !(m_frame = m_api->av_frame_alloc()))
        return kvAudioErrAlloc;
    const int rc = m_api->avcodec_receive_frame(m_ctx, m_frame);
    if (rc < 0)
        return rc;
    m_pending = true;
    m_delivered = 0;
    return 0;
}

uint32_t FFAudioDecoder::frameChannels() const
{
    return m_pending ? static_cast<uint32_t>(std::max(m_frame->ch_layout.nb_channels, 0)) : 0;
}

int FFAudioDecoder::checkFrame()
{
    const int channels = m_frame->ch_layout.nb_channels;
    if (channels < 1 || channels > int(kMaxFrameChannels) || !m_frame->extended_data || !m_frame->data[0]) {
        kvxLog(KvxLevel::Trace, "Unsupported decoded audio channel count %d", channels);
        dropFrame();
        return -1;
    }
    // A negative format, such as AV_SAMPLE_FMT_NONE (-1), becomes a huge unsigned value and fails
    // the range check below.
    const uint32_t format = static_cast<uint32_t>(m_frame->format);
    bool usable = format < kSampleFormatCount && m_frame->nb_samples >= 0;
    for (int c = 0; usable && isPlanarFormat(format) && c < channels; ++c)
        usable = m_frame->extended_data[c] != nullptr;
    if (!usable) {
        dropFrame();
        return -1;
    }
    return 0;
}

// Call only after checkFrame has accepted the frame: the channel count, format and plane pointers
// are used here unchecked.
uint32_t FFAudioDecoder::deliver(uint8_t *out, uint32_t room, uint32_t channels)
{
    if (!m_pending)
        return 0;
    const uint32_t frameChannels = static_cast<uint32_t>(m_frame->ch_layout.nb_channels);
    const uint32_t outChannels = channels ? channels : frameChannels;
    const uint32_t format = static_cast<uint32_t>(m_frame->format);
    const uint32_t bytes = bytesPerSample(format);
    const bool planar = isPlanarFormat(format);
    const uint32_t left = static_cast<uint32_t>(m_frame->nb_samples - m_delivered);
    // Whole frames only. With room 4096 and stereo output at most 4096 / 4 = 1024 fit; with room
    // for less than one, nothing is written and the frame stays pending.
    const uint32_t frames = std::min(left, room / (2 * outChannels));

    const void *src[kMaxFrameChannels] = {};
    for (uint32_t c = 0; c < std::min(outChannels, frameChannels); ++c) {
        // Planar data has one plane per channel, packed data a single one. For packed stereo of 2
        // bytes with 100 samples delivered, channel 1 starts at byte (100 * 2 + 1) * 2 = 402.
        src[c] = planar ? m_frame->extended_data[c] + size_t(m_delivered) * bytes
                        : m_frame->data[0] + (size_t(m_delivered) * frameChannels + c) * bytes;
    }
    int16_t *samples = reinterpret_cast<int16_t *>(out);
    if (outChannels == 2 && frameChannels == 1)
        src[1] = src[0];
    else if (outChannels > frameChannels)
        std::fill(samples, samples + size_t(frames) * outChannels, 0);
    convertFrames(samples, outChannels, src, format, planar ? 1 : frameChannels, frames);

    m_delivered += static_cast<int>(frames);
    // A frame with zero samples is dropped here too, so it cannot stay pending for ever.
    if (m_delivered >= m_frame->nb_samples)
        dropFrame();
    return frames * outChannels * 2;
}

void FFAudioDecoder::flush()
{
    dropFrame();
    m_api->avcodec_flush_buffers(m_ctx);
}

const char *FFAudioDecoder::errorText(int code)
{
    // av_strerror returns a negative value for codes it has no text for; the number is then given
    // instead.
    if (m_api->av_strerror(code, m_errorText, sizeof m_errorText) < 0)
        snprintf(m_errorText, sizeof m_errorText, "error %d", code);
    return m_errorText;
}

void FFAudioDecoder::dropFrame()
{
    // There is no frame before the first receive. Unreferencing releases the sample data but keeps
    // the AVFrame for reuse.
    if (m_frame)
        m_api->av_frame_unref(m_frame);
    m_pending = false;
    m_delivered = 0;
}

} // namespace kvaudio
