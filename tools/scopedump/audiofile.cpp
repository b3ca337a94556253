/*
 * Pulls audio out of a media file through three FFmpeg stages: the demuxer yields packets, the
 * decoder turns them into frames, and the resampler makes 48 kHz 32-bit samples of those. open()
 * builds the whole chain and must succeed before read(). Each read() then drives the chain just
 * far enough to deliver one block. At the end of the input the decoder is flushed first and the
 * resampler after it, so samples held back in either still come out.
 */
#include "audiofile.h"

#include "audiofeed.h"

#include <decodedframe.h>
#include <wavstream.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

constexpr int kOutRate = int(felmar::audio::kSampleRate);

} // namespace

// Owns the FFmpeg objects of one open file. The free functions in the destructor accept pointers
// that are still null, so an open() that stopped halfway is released the same way as a finished
// one.
struct AudioFile::Decoder {
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    SwrContext *swr = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    int stream = -1;
    unsigned fileChannels = 0;
    bool inputDone = false;  // every packet sent, decoder flushed
    bool drained = false;    // decoder and resampler empty
    // Scratch for the resampler with all of the file's channels, kept between calls to reuse its
    // memory.
    std::vector<int32_t> converted;
    std::string path;
    floatsamples::NanTally nanSamples;

    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

// The libraries' own chatter stays out of the dump; their errors remain.
AudioFile::AudioFile()
{
    // This level holds for the whole process, not just for this object.
    av_log_set_level(AV_LOG_ERROR);
}

// Defined here because unique_ptr needs the complete Decoder to delete it.
AudioFile::~AudioFile() = default;

// Returns false in every case, so a caller can set the message and leave in one statement.
bool AudioFile::fail(const std::string &what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    m_error = what + ": " + text;
    return false;
}

bool AudioFile::open(const std::string &path)
{
    // A second open() drops the previous file and all its state.
    m_d = std::make_unique<Decoder>();
    Decoder &d = *m_d;
    d.path = path;
    int r = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    if (r < 0)
        return fail("cannot open " + path, r);
    if ((r = avformat_find_stream_info(d.format, nullptr)) < 0)
        return fail("cannot read " + path, r);
    const AVCodec *codec = nullptr;
    // Asking for the decoder as well makes FFmpeg pass over audio streams it cannot decode.
    d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (d.stream < 0)
        return fail("no audio in " + path, d.stream);
    std::string refused;
    if (!wavfmt::decodeByFmt(path, d.format, d.format->streams[d.stream], &refused)) {
        m_error = "cannot read the audio of " + path + ": " + refused;
        return false;
    }
    // Looked up again after decodeByFmt, so the decoder matches the codec id the stream carries at
    // this point.
    codec = avcodec_find_decoder(d.format->streams[d.stream]->codecpar->codec_id);
    if (!codec)
        return fail("no decoder for " + path, AVERROR_DECODER_NOT_FOUND);
    d.codec = avcodec_alloc_context3(codec);
    if (!d.codec)
        return fail("no decoder for " + path, AVERROR(ENOMEM));
    avcodec_parameters_to_context(d.codec, d.format->streams[d.stream]->codecpar);
    if ((r = avcodec_open2(d.codec, codec, nullptr)) < 0)
        return fail("cannot decode the audio of " + path, r);
    d.fileChannels = unsigned(d.codec->ch_layout.nb_channels);
    if (d.fileChannels == 0 || d.codec->sample_rate <= 0)
        return fail("no channels or sample rate in " + path, AVERROR_INVALIDDATA);

    // The same channels out as in: only rate and sample type change.
    if ((r = wavfmt::keepChannels(&d.swr, d.codec, AV_SAMPLE_FMT_S32, kOutRate)) < 0)
        return fail("cannot convert the audio of " + path, r);
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        return fail("out of memory for " + path, AVERROR(ENOMEM));
    // A 24-channel file reports 16 here, while the resampler goes on working with 24.
    m_channels = std::min(d.fileChannels, felmar::audio::kMaxChannels);
    return true;
}

// Resamples one decoded frame (null: what the resampler still holds) and
// keeps the first channels() of each sample.
bool AudioFile::convert(const void *decoded, std::vector<int32_t> &out)
{
    Decoder &d = *m_d;
    const AVFrame *frame = static_cast<const AVFrame *>(decoded);
    const int inSamples = frame ? frame->nb_samples : 0;
    // An upper bound that counts what the resampler still holds: 1024 samples at 44.1 kHz become
    // about 1115 at 48 kHz. The buffer is sized by it, and the real count comes from swr_convert.
    const int room = swr_get_out_samples(d.swr, inSamples);
    if (room <= 0)
        return false;
    d.converted.resize(size_t(room) * d.fileChannels);
    uint8_t *dst = reinterpret_cast<uint8_t *>(d.converted.data());
    const int got = swr_convert(d.swr, &dst, room,
                                frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                                inSamples);
    // Zero is normal while the resampler is still filling; read() then goes on to the next frame.
    if (got <= 0)
        return false;
    out.resize(size_t(got) * m_channels);
    // Source and target strides differ when channels are dropped: with 24 in the file, sample i is
    // read from i * 24 and written to i * 16.
    for (size_t i = 0; i < size_t(got); ++i)
        std::copy_n(&d.converted[i * d.fileChannels], m_channels, &out[i * m_channels]);
    return true;
}

bool AudioFile::read(std::vector<int32_t> &out)
{
    // Nothing can be read before open(), or after one that failed ahead of the resampler.
    if (!m_d || !m_d->swr)
        return false;
    Decoder &d = *m_d;
    while (!d.drained) {
        // Frames are fetched before packets are sent, since one packet may hold several frames.
        const int r = avcodec_receive_frame(d.codec, d.frame);
        if (r == 0) {
            // Has to precede the conversion, as integer samples cannot express NaN.
            floatsamples::silenceNan(d.frame, d.nanSamples, d.path.c_str());
            const bool got = convert(d.frame, out);
            av_frame_unref(d.frame);
            if (got)
                return true;
            // Returning false here would look like the end of the file to the caller.
            continue;
        }
        if (r == AVERROR_EOF) {
            // Set before the last conversion: this call still delivers the resampler's tail, the
            // next one returns false.
            d.drained = true;
            return convert(nullptr, out);
        }
        // Wanting input, or a damaged frame: go on with the next packet.
        if (d.inputDone) {
            d.drained = true;
            return convert(nullptr, out);
        }
        // The decoder wants input: the next packet of our stream, or the
        // flush at the end of the file (or at a read error).
        int readResult;
        // Packets of other streams, such as video, are released at once; the loop leaves with one
        // of ours still held.
        while ((readResult = av_read_frame(d.format, d.packet)) >= 0 && d.packet->stream_index != d.stream)
            av_packet_unref(d.packet);
        if (readResult < 0) {
            // A null packet starts draining: the decoder hands out its remaining frames, then
            // reports the end.
            avcodec_send_packet(d.codec, nullptr);
            d.inputDone = true;
            continue;
        }
        avcodec_send_packet(d.codec, d.packet); // a damaged packet is skipped
        av_packet_unref(d.packet);
    }
    return false;
}
