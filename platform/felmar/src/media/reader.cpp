// The file input's decoder (part of the media module): FFmpeg demuxes and
// decodes a local media file into frames of the raster and 48 kHz audio.
#include "moduleparts.h"

#include "scaler.h"

#include <decodedframe.h>
#include <wavstream.h>
#include <zivereraz.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <utility>
#include <vector>

namespace felmar::media {
namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kMaxChannels = 16;
// How long opening a file may take (probing it, and decoding up to its first
// picture, which may come after seconds of audio): a file that needs more
// is refused rather than holding up the board.
constexpr auto kOpenDeadline = std::chrono::seconds(10);
constexpr int64_t kMaxPixels = int64_t(kMaxPictureSide) * kMaxPictureSide;

using Clock = std::chrono::steady_clock;

// FFmpeg asks this while it waits for input: a stop or a passed deadline
// ends the wait.
struct Interrupt {
    std::atomic<bool> stop{false};
    std::atomic<int64_t> deadlineNs{0}; // 0: none
};

int interrupted(void *opaque)
{
    const auto *i = static_cast<const Interrupt *>(opaque);
    const int64_t deadline = i->deadlineNs.load();
    return i->stop.load() ||
           (deadline && Clock::now().time_since_epoch() > std::chrono::nanoseconds(deadline));
}

class FileReader final : public Reader {
public:
    std::string path;
    int width = 0, height = 0;
    AVFormatContext *format = nullptr;
    AVCodecContext *video = nullptr, *audio = nullptr;
    int videoStream = -1, audioStream = -1;
    SwrContext *swr = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *decoded = av_frame_alloc();
    Scaler scaler;
    double loopOffset = 0; // media time of the current loop's start
    double lastSeconds = 0, frameDuration = 0;
    bool loopPictures = false; // the current loop handed on a picture
    uint64_t loopSound = 0;    // samples of sound the current loop handed on
    double firstPts = -1;
    std::shared_ptr<Frame> coverFrame; // a sound file's attached picture, shown as a still
    Interrupt interrupt;
    std::vector<int32_t> samples;
    floatsamples::NanTally nanSamples;

    ~FileReader() override
    {
        swr_free(&swr);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
        av_packet_free(&packet);
        av_frame_free(&decoded);
    }

    // Hands out a picture's memory only within the bound: a larger picture
    // is refused before its memory is taken, its size (from its header)
    // kept where the context's opaque points.
    static int boundedBuffer(AVCodecContext *ctx, AVFrame *frame, int flags)
    {
        if (ctx->width > kMaxPictureSide || ctx->height > kMaxPictureSide) {
            if (auto *seen = static_cast<std::pair<int, int> *>(ctx->opaque))
                *seen = {ctx->width, ctx->height};
            return AVERROR(EINVAL);
        }
        return avcodec_default_get_buffer2(ctx, frame, flags);
    }

    // A decoder of the stream: one that plays takes no picture of more
    // pixels than the bound allows; one that only reads the size refuses a
    // picture larger than the bound (either way) and keeps its size.
    static AVCodecContext *openCodec(AVStream *stream, bool sizeOnly = false)
    {
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext *ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (ctx && sizeOnly) {
            ctx->get_buffer2 = boundedBuffer;
            ctx->thread_count = 1;
        } else if (ctx) {
            ctx->max_pixels = kMaxPixels;
        }
        if (!ctx || avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0)
            avcodec_free_context(&ctx);
        return ctx;
    }

    // Finds the streams' parameters, which for a picture may mean decoding
    // its first one: never one of more pixels than the bound allows (which
    // leaves such a stream without a size, found by pictureSize).
    int findStreams()
    {
        std::vector<AVDictionary *> options(format->nb_streams, nullptr);
        for (AVDictionary *&o : options)
            av_dict_set_int(&o, "max_pixels", kMaxPixels, 0);
        const int found = avformat_find_stream_info(format, options.data());
        for (AVDictionary *&o : options)
            av_dict_free(&o);
        return found;
    }

    // False with the reason, as a user can act on it, in *why.
    bool open(std::string *why)
    {
        // Only a regular local file: a FIFO or device would block the
        // board, and any other protocol would reach out to the network.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            *why = errno == ENOENT ? "no such file" : std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            *why = "not a regular file";
            return false;
        }
        if (!packet || !decoded || !(format = avformat_alloc_context())) {
            *why = "out of memory";
            return false;
        }
        format->interrupt_callback = {interrupted, &interrupt};
        interrupt.deadlineNs = (Clock::now() + kOpenDeadline).time_since_epoch().count();
        AVDictionary *options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const int opened = avformat_open_input(&format, path.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0) {
            *why = "no picture or sound format recognised in it (" + errorText(opened) + ")";
            return false;
        }
        if (const int found = findStreams(); found < 0) {
            *why = "its streams cannot be read (" + errorText(found) + ")";
            return false;
        }
        videoStream = pictureStream();
        if (videoStream >= 0 && (format->streams[videoStream]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            // Cover art of a sound file: one picture, shown while the sound plays.
            decodeCover(format->streams[videoStream]);
            videoStream = -1;
        }
        if (videoStream >= 0) {
            const auto [w, h] = pictureSize(videoStream);
            if (w > kMaxPictureSide || h > kMaxPictureSide) {
                *why = "its picture is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
                       std::to_string(kMaxPictureSide) + "x" + std::to_string(kMaxPictureSide);
                return false;
            }
            if (!(video = openCodec(format->streams[videoStream]))) {
                *why = std::string("no decoder for its picture (") +
                       avcodec_get_name(format->streams[videoStream]->codecpar->codec_id) + ")";
                return false;
            }
            const AVRational rate = av_guess_frame_rate(format, format->streams[videoStream], nullptr);
            frameDuration = rate.num > 0 ? double(rate.den) / rate.num : 1.0 / 25;
        }
        audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, nullptr, 0);
        std::string soundRefused;
        if (audioStream >= 0 && !wavfmt::decodeByFmt(path, format, format->streams[audioStream], &soundRefused)) {
            // Samples read by another layout than the file's would be noise.
            ErrOut("\nMedia file sound not played (%s): %s", soundRefused.c_str(), path.c_str());
            audioStream = -1;
        }
        if (audioStream >= 0 && (audio = openCodec(format->streams[audioStream])))
            wavfmt::keepChannels(&swr, audio, AV_SAMPLE_FMT_S32, int(kRate));
        // A sound file plays over a black picture (or its cover); a file
        // needs one or the other.
        if (!video && !swr) {
            *why = soundRefused.empty() ? "it holds no picture or sound that decodes" : soundRefused;
            return false;
        }
        return true;
    }

    // The size of the stream's pictures. Where the pixel bound kept the
    // streams' probe from taking the first one, the stream has none yet:
    // the first packet goes to a decoder of our own, which reads the size
    // from the picture's header and (over the bound) refuses the picture
    // before its memory is taken; then the file goes back to its start.
    std::pair<int, int> pictureSize(int stream)
    {
        const AVCodecParameters *p = format->streams[stream]->codecpar;
        if (p->width > 0 && p->height > 0)
            return {p->width, p->height};
        AVCodecContext *ctx = openCodec(format->streams[stream], true);
        if (!ctx)
            return {0, 0};
        std::pair<int, int> seen{0, 0};
        ctx->opaque = &seen;
        while (av_read_frame(format, packet) >= 0) {
            const bool ours = packet->stream_index == stream;
            if (ours && avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, decoded) == 0)
                av_frame_unref(decoded);
            av_packet_unref(packet);
            if (ours)
                break;
        }
        const std::pair<int, int> size = seen.first ? seen : std::pair<int, int>{ctx->width, ctx->height};
        avcodec_free_context(&ctx);
        av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        return size;
    }

    static std::string errorText(int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        return text;
    }

    // The moving picture's stream, else an attached picture's, else -1.
    int pictureStream() const
    {
        const int best = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (best < 0 || !(format->streams[best]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return best;
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream *st = format->streams[i];
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
                return int(i);
        }
        return best;
    }

    void decodeCover(AVStream *stream)
    {
        AVCodecContext *ctx = openCodec(stream);
        if (!ctx)
            return;
        if (avcodec_send_packet(ctx, &stream->attached_pic) == 0 && avcodec_send_packet(ctx, nullptr) >= 0 &&
            avcodec_receive_frame(ctx, decoded) == 0) {
            auto frame = std::make_shared<Frame>();
            if (scaler.convert(decoded, width, height, false, frame.get()))
                coverFrame = std::move(frame);
            av_frame_unref(decoded);
        }
        avcodec_free_context(&ctx);
    }

    bool audioOnly() const override { return !video; }

    unsigned channels() const override
    {
        return swr ? std::min<unsigned>(kMaxChannels, audio->ch_layout.nb_channels) : 0;
    }

    std::shared_ptr<Frame> cover() override { return coverFrame; }

    void opened() override { interrupt.deadlineNs = 0; }

    void stop() override { interrupt.stop = true; }

    LoopEnd rewind() override
    {
        LoopEnd end;
        end.pictures = loopPictures ? lastSeconds + frameDuration : loopOffset;
        end.sound = loopOffset + double(loopSound) / kRate;
        // The next loop starts where the longer stream ended: its pictures
        // and its sound start together again.
        loopOffset = std::max(end.pictures, end.sound);
        loopPictures = false;
        loopSound = 0;
        firstPts = -1;
        av_seek_frame(format, video ? videoStream : audioStream, 0, AVSEEK_FLAG_BACKWARD);
        if (video)
            avcodec_flush_buffers(video);
        if (audio)
            avcodec_flush_buffers(audio);
        return end;
    }

    double secondsOf(const AVFrame *f)
    {
        const AVStream *s = format->streams[videoStream];
        const int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return lastSeconds + frameDuration;
        const double t = pts * av_q2d(s->time_base);
        if (firstPts < 0)
            firstPts = t;
        return loopOffset + t - firstPts;
    }

    // The file's channels in file order, the first channels() of them.
    void emitAudio(ReaderSink &sink)
    {
        floatsamples::silenceNan(decoded, nanSamples, path.c_str());
        const size_t all = size_t(audio->ch_layout.nb_channels), ch = channels();
        const int out = swr_get_out_samples(swr, decoded->nb_samples);
        samples.resize(size_t(std::max(out, 0)) * all);
        uint8_t *dst = reinterpret_cast<uint8_t *>(samples.data());
        const int got = swr_convert(swr, &dst, out, const_cast<const uint8_t **>(decoded->extended_data),
                                    decoded->nb_samples);
        if (got <= 0)
            return;
        for (size_t i = 1; ch < all && i < size_t(got); ++i)
            std::copy_n(&samples[i * all], ch, &samples[i * ch]);
        loopSound += uint64_t(got);
        sink.audio(samples.data(), size_t(got));
    }

    // The stream's field order marks it interlaced even where a decoder
    // leaves its frames' own flag unset.
    bool interlacedStream() const
    {
        const AVFieldOrder order = format->streams[videoStream]->codecpar->field_order;
        return order != AV_FIELD_UNKNOWN && order != AV_FIELD_PROGRESSIVE;
    }

    void emitPicture(ReaderSink &sink)
    {
        // The sample shape the container gives where the codec gives none.
        decoded->sample_aspect_ratio = av_guess_sample_aspect_ratio(format, format->streams[videoStream], decoded);
        auto frame = std::make_shared<Frame>();
        if (!scaler.convert(decoded, width, height, interlacedStream(), frame.get()))
            return;
        const double t = secondsOf(decoded);
        lastSeconds = t;
        loopPictures = true;
        sink.picture(t, std::move(frame));
    }

    void drain(AVCodecContext *ctx, bool picture, ReaderSink &sink)
    {
        while (avcodec_receive_frame(ctx, decoded) == 0) {
            if (picture)
                emitPicture(sink);
            else if (swr)
                emitAudio(sink);
            av_frame_unref(decoded);
        }
    }

    bool step(ReaderSink &sink) override
    {
        if (av_read_frame(format, packet) < 0) {
            // The end, or damage: hand on what decoded.
            if (video) {
                avcodec_send_packet(video, nullptr);
                drain(video, true, sink);
            }
            return false;
        }
        if (video && packet->stream_index == videoStream) {
            if (avcodec_send_packet(video, packet) == 0)
                drain(video, true, sink);
        } else if (audio && packet->stream_index == audioStream) {
            if (avcodec_send_packet(audio, packet) == 0)
                drain(audio, false, sink);
        }
        av_packet_unref(packet);
        return true;
    }
};

} // namespace

std::unique_ptr<Reader> openFileReader(const std::string &path, int width, int height, std::string *why)
{
    auto reader = std::make_unique<FileReader>();
    // FFmpeg reads what comes before a colon in a relative name ("clip:1.mp4")
    // as a protocol; an absolute name always names a file.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    reader->path = error ? path : absolute.string();
    reader->width = width;
    reader->height = height;
    if (!reader->open(why))
        return nullptr;
    return reader;
}

} // namespace felmar::media
