// Playback recording (part of the media module): the UYVY records of a
// playback channel encoded with FFmpeg, container by the file's extension.
#include "moduleparts.h"

#include <zivereraz.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace felmar::media {
namespace {

// One recording: the container, its encoder and the UYVY converter.
class FileRecorder final : public Recorder
{
public:
    // A recording dropped without close() still gets its last packets and trailer; after an
    // earlier close() this finds nothing left to do.
    ~FileRecorder() override { close(); }

    // The steps build on each other: the encoder opens before its parameters are copied to the
    // stream, and the header needs both that and the open file. Each failure goes through fail(),
    // which releases what was built so far.
    bool open(const std::string &path, int width, int height, int rateNum, int rateDen)
    {
        if (avformat_alloc_output_context2(&m_format, nullptr, nullptr, path.c_str()) < 0 || !m_format)
            return fail(path, "no container for this name");
        const AVCodec *codec = avcodec_find_encoder(m_format->oformat->video_codec);
        if (!codec)
            return fail(path, "no encoder");
        m_stream = avformat_new_stream(m_format, nullptr);
        m_codec = avcodec_alloc_context3(codec);
        if (!m_stream || !m_codec)
            return fail(path, "out of memory");
        m_codec->width = width;
        m_codec->height = height;
        // One tick is one frame, so frame numbers serve directly as timestamps: at 30000/1001 a
        // tick lasts 1001/30000 s.
        m_codec->time_base = AVRational{rateDen, rateNum};
        m_codec->framerate = AVRational{rateNum, rateDen};
        m_codec->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
        m_codec->gop_size = 25;
        m_codec->thread_count = 0;
        // Such containers keep the codec's setup data in their header, so the flag must be set
        // before the encoder opens.
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(m_codec->priv_data, "preset", "ultrafast", 0);
        av_opt_set(m_codec->priv_data, "tune", "zerolatency", 0);
        if (avcodec_open2(m_codec, codec, nullptr) < 0)
            return fail(path, "encoder refused the format");
        avcodec_parameters_from_context(m_stream->codecpar, m_codec);
        // Only a wish: writing the header may change the stream's time base, which is why encode()
        // rescales.
        m_stream->time_base = m_codec->time_base;
        m_stream->avg_frame_rate = m_codec->framerate;
        if (!(m_format->oformat->flags & AVFMT_NOFILE) &&
            avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return fail(path, "cannot create the file");
        if (avformat_write_header(m_format, nullptr) < 0)
            return fail(path, "cannot write the header");
        m_headerWritten = true;
        m_scaler = sws_getContext(width, height, AV_PIX_FMT_UYVY422, width, height, m_codec->pix_fmt,
                                  SWS_POINT, nullptr, nullptr, nullptr);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_scaler || !m_frame || !m_packet)
            return fail(path, "out of memory");
        m_frame->format = m_codec->pix_fmt;
        m_frame->width = width;
        m_frame->height = height;
        if (av_frame_get_buffer(m_frame, 0) < 0)
            return fail(path, "out of memory");
        return true;
    }

    void write(const DFRAME &record) override
    {
        // UYVY takes two bytes per pixel, so 1920x1080 needs 4147200 bytes; a shorter record would
        // be read past its end. Records arriving after close() are dropped here too.
        if (!m_headerWritten || record.dataSize < uint32_t(m_codec->width * m_codec->height * 2))
            return;
        // The encoder may still hold the previous picture's buffer; this gives the frame its own
        // before it is overwritten.
        if (av_frame_make_writable(m_frame) < 0)
            return;
        const uint8_t *src[1] = {record.buffer};
        const int srcStride[1] = {m_codec->width * 2};
        sws_scale(m_scaler, src, srcStride, 0, m_codec->height, m_frame->data, m_frame->linesize);
        m_frame->pts = record.frame;
        // Frame numbers 10, 11, 11, 13 give three pictures: the second 11 is dropped, and the gap
        // before 13 stays in the timing. A lower number is dropped as well.
        if (m_lastPts >= 0 && m_frame->pts <= m_lastPts)
            return; // a timestamp may not repeat
        m_lastPts = m_frame->pts;
        encode(m_frame);
    }

    void close() override
    {
        // The encoder's remaining packets must go out before the trailer, and both need the file
        // still open.
        if (m_headerWritten) {
            encode(nullptr);
            av_write_trailer(m_format);
            m_headerWritten = false;
        }
        if (m_format && !(m_format->oformat->flags & AVFMT_NOFILE) && m_format->pb)
            avio_closep(&m_format->pb);
        // Frees the stream too, so m_stream needs no release of its own. The pointer is passed by
        // value and must be cleared by hand for a repeated close().
        avformat_free_context(m_format);
        m_format = nullptr;
        avcodec_free_context(&m_codec);
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

private:
    bool fail(const std::string &path, const char *why)
    {
        ErrOut("Simulator: cannot record playback to %s: %s ", path.c_str(), why);
        close();
        return false;
    }

    // A frame may yield no packet yet, or several. A null frame starts the final drain, after
    // which the encoder takes no more pictures.
    void encode(AVFrame *frame)
    {
        if (avcodec_send_frame(m_codec, frame) < 0)
            return;
        while (avcodec_receive_packet(m_codec, m_packet) == 0) {
            // With an encoder tick of 1/25 s and a stream tick of 1/90000 s, timestamp 3 becomes
            // 10800.
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
            m_packet->stream_index = m_stream->index;
            // Takes over the packet's data and leaves it blank, ready for the next round.
            av_interleaved_write_frame(m_format, m_packet);
        }
    }

    AVFormatContext *m_format = nullptr;
    AVStream *m_stream = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwsContext *m_scaler = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    bool m_headerWritten = false;
    // -1 until the first picture is accepted, so that frame number 0 passes.
    int64_t m_lastPts = -1;
};

} // namespace

std::unique_ptr<Recorder> openFileRecorder(const std::string &path, int width, int height, int rateNum, int rateDen)
{
    auto recorder = std::make_unique<FileRecorder>();
    if (!recorder->open(path, width, height, rateNum, rateDen))
        return nullptr;
    return recorder;
}

} // namespace felmar::media
