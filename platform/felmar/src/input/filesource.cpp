#include "filesource.h"

#include "input/scaler.h"

#include <zivereraz.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace felmar {
namespace {

constexpr size_t kQueueFrames = 8;
constexpr size_t kAudioSeconds = 2;
constexpr unsigned kRate = 48000;
constexpr unsigned kMaxChannels = 16;
// How long a reader waits for the decoder before it repeats the last picture.
constexpr auto kDecoderWait = std::chrono::milliseconds(200);
// How long opening a file may take (probing it, and decoding up to its first
// picture, which may come after seconds of audio): a file that needs more
// is refused rather than holding up the board.
constexpr auto kOpenDeadline = std::chrono::seconds(10);
constexpr auto kFirstPictureWait = std::chrono::seconds(10);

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

} // namespace

struct FileSource::Decoder {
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
    double firstPts = -1;
    FramePtr cover; // a sound file's attached picture, shown as a still
    Interrupt interrupt;

    ~Decoder()
    {
        swr_free(&swr);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
        av_packet_free(&packet);
        av_frame_free(&decoded);
    }

    static AVCodecContext *openCodec(AVStream *stream)
    {
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext *ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!ctx || avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0)
            avcodec_free_context(&ctx);
        return ctx;
    }

    bool open()
    {
        // Only a regular local file: a FIFO or device would block the
        // board, and any other protocol would reach out to the network.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            ErrOut("\nMedia file not usable as input (not a regular file): %s", path.c_str());
            return false;
        }
        format = avformat_alloc_context();
        if (!format)
            return false;
        format->interrupt_callback = {interrupted, &interrupt};
        interrupt.deadlineNs = (Clock::now() + kOpenDeadline).time_since_epoch().count();
        AVDictionary *options = nullptr;
        av_dict_set(&options, "protocol_whitelist", "file", 0);
        const bool opened = avformat_open_input(&format, path.c_str(), nullptr, &options) >= 0 &&
                            avformat_find_stream_info(format, nullptr) >= 0;
        av_dict_free(&options);
        if (!opened)
            return false;
        videoStream = pictureStream();
        if (videoStream >= 0 && (format->streams[videoStream]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            // Cover art of a sound file: one picture, shown while the sound plays.
            decodeCover(format->streams[videoStream]);
            videoStream = -1;
        }
        if (videoStream >= 0) {
            if (!(video = openCodec(format->streams[videoStream])))
                return false;
            const AVRational rate = av_guess_frame_rate(format, format->streams[videoStream], nullptr);
            frameDuration = rate.num > 0 ? double(rate.den) / rate.num : 1.0 / 25;
        }
        audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, nullptr, 0);
        if (audioStream >= 0 && (audio = openCodec(format->streams[audioStream]))) {
            AVChannelLayout out;
            av_channel_layout_default(&out, int(std::min<unsigned>(kMaxChannels, audio->ch_layout.nb_channels)));
            if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S32, kRate, &audio->ch_layout, audio->sample_fmt,
                                    audio->sample_rate, 0, nullptr) < 0 ||
                swr_init(swr) < 0)
                swr_free(&swr);
            av_channel_layout_uninit(&out);
        }
        // A sound file plays over a black picture (or its cover); a file
        // needs one or the other.
        return video || swr;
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
            if (scaler.convert(decoded, width, height, frame.get()))
                cover = std::move(frame);
            av_frame_unref(decoded);
        }
        avcodec_free_context(&ctx);
    }

    bool audioOnly() const { return !video; }

    unsigned channels() const { return swr ? std::min<unsigned>(kMaxChannels, audio->ch_layout.nb_channels) : 0; }

    // Back to the start for the next loop.
    void rewind()
    {
        loopOffset = lastSeconds + frameDuration;
        firstPts = -1;
        av_seek_frame(format, video ? videoStream : audioStream, 0, AVSEEK_FLAG_BACKWARD);
        if (video)
            avcodec_flush_buffers(video);
        if (audio)
            avcodec_flush_buffers(audio);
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
};

std::unique_ptr<FileSource> FileSource::open(const std::string &path, int width, int height)
{
    std::unique_ptr<FileSource> source(new FileSource);
    source->m_decoder = std::make_unique<Decoder>();
    Decoder &d = *source->m_decoder;
    d.path = path;
    d.width = width;
    d.height = height;
    if (!d.open()) {
        ErrOut("\nMedia file not usable as input: %s", path.c_str());
        return nullptr;
    }
    source->m_channels = d.channels();
    source->m_audioOnly = d.audioOnly();
    if (source->m_audioOnly) {
        if (d.cover) {
            source->m_current = d.cover;
        } else {
            auto black = std::make_shared<Frame>();
            black->allocate(width, height);
            black->contentId = newContentId();
            source->m_current = std::move(black);
        }
    }
    // From now on only a stop interrupts FFmpeg.
    d.interrupt.deadlineNs = 0;
    source->m_thread = std::thread([s = source.get()] { s->run(); });
    // The first picture decides whether the file is usable at all (the
    // first sound for a sound file). A file's sound may decode well before
    // its first picture: it waits for the picture, for a bounded time.
    std::unique_lock<std::mutex> lock(source->m_mutex);
    const bool audioOnly = source->m_audioOnly;
    const bool came = source->m_changed.wait_for(lock, kFirstPictureWait, [&] {
        return (audioOnly ? !source->m_audio.empty() : !source->m_queue.empty()) || source->m_failed;
    });
    // Usable once it gave what it plays: a decoder that failed afterwards
    // (a single picture that cannot be rewound) still shows what it gave.
    if (audioOnly ? source->m_audio.empty() : source->m_queue.empty()) {
        lock.unlock();
        ErrOut(came ? "\nMedia file not usable as input: %s"
                    : "\nMedia file not usable as input (no picture within 10 s): %s",
               path.c_str());
        return nullptr;
    }
    return source;
}

FileSource::~FileSource()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    // A read that waits for its file gives up at once.
    if (m_decoder)
        m_decoder->interrupt.stop = true;
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FileSource::run()
{
    Decoder &d = *m_decoder;
    size_t picturesThisLoop = 0, audioThisLoop = 0;
    std::vector<int32_t> samples;
    auto emitAudio = [&] {
        const unsigned ch = d.channels();
        const int out = swr_get_out_samples(d.swr, d.decoded->nb_samples);
        samples.resize(size_t(std::max(out, 0)) * ch);
        uint8_t *dst = reinterpret_cast<uint8_t *>(samples.data());
        const int got = swr_convert(d.swr, &dst, out, const_cast<const uint8_t **>(d.decoded->extended_data),
                                    d.decoded->nb_samples);
        if (got <= 0)
            return;
        audioThisLoop += size_t(got);
        std::unique_lock<std::mutex> lock(m_mutex);
        // Without pictures to pace it, the decoder keeps about a second of
        // sound ahead of the board and waits while the board catches up.
        if (m_audioOnly)
            m_changed.wait(lock, [&] { return m_audio.size() < kRate * ch || m_stop; });
        m_audio.insert(m_audio.end(), samples.begin(), samples.begin() + ptrdiff_t(got) * ch);
        const size_t cap = size_t(kAudioSeconds) * kRate * ch;
        if (m_audio.size() > cap)
            m_audio.erase(m_audio.begin(), m_audio.begin() + ptrdiff_t(m_audio.size() - cap));
        m_changed.notify_all();
    };
    auto emitPicture = [&] {
        auto frame = std::make_shared<Frame>();
        if (!d.scaler.convert(d.decoded, d.width, d.height, frame.get()))
            return;
        const double t = d.secondsOf(d.decoded);
        d.lastSeconds = t;
        ++picturesThisLoop;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_queue.size() < kQueueFrames || m_stop; });
        m_queue.push_back({t, std::move(frame)});
        m_changed.notify_all();
    };
    auto drain = [&](AVCodecContext *ctx, bool picture) {
        while (avcodec_receive_frame(ctx, d.decoded) == 0) {
            if (picture)
                emitPicture();
            else if (d.swr)
                emitAudio();
            av_frame_unref(d.decoded);
        }
    };
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        const int read = av_read_frame(d.format, d.packet);
        if (read < 0) {
            // The end, or damage: show what decoded, then loop.
            if (d.video) {
                avcodec_send_packet(d.video, nullptr);
                drain(d.video, true);
            }
            if ((d.video ? picturesThisLoop : audioThisLoop) == 0) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = true;
                m_changed.notify_all();
                return;
            }
            picturesThisLoop = audioThisLoop = 0;
            d.rewind();
            continue;
        }
        if (d.video && d.packet->stream_index == d.videoStream) {
            if (avcodec_send_packet(d.video, d.packet) == 0)
                drain(d.video, true);
        } else if (d.audio && d.packet->stream_index == d.audioStream) {
            if (avcodec_send_packet(d.audio, d.packet) == 0)
                drain(d.audio, false);
        }
        av_packet_unref(d.packet);
    }
}

FramePtr FileSource::frameAt(double seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_audioOnly)
        return m_current;
    for (;;) {
        while (!m_queue.empty() && m_queue.front().seconds <= seconds + 1e-6) {
            m_current = m_queue.front().frame;
            m_queue.pop_front();
            m_changed.notify_all();
        }
        if (!m_queue.empty() || m_failed || m_stop)
            break;
        // The decoder is behind: give it a moment, then repeat the picture.
        if (!m_changed.wait_for(lock, kDecoderWait, [&] { return !m_queue.empty() || m_failed; }))
            break;
    }
    if (!m_current && !m_queue.empty())
        m_current = m_queue.front().frame;
    return m_current;
}

void FileSource::takeAudio(size_t samples, std::vector<int32_t> *audio)
{
    const size_t want = samples * std::max(1u, m_channels);
    audio->assign(want, 0);
    std::unique_lock<std::mutex> lock(m_mutex);
    // A sound file's samples come from the decoder alone: give it a moment
    // to deliver them rather than playing a gap.
    if (m_audioOnly)
        m_changed.wait_for(lock, kDecoderWait, [&] { return m_audio.size() >= want || m_failed || m_stop; });
    const size_t n = std::min(want, m_audio.size());
    std::copy_n(m_audio.begin(), n, audio->begin());
    m_audio.erase(m_audio.begin(), m_audio.begin() + ptrdiff_t(n));
    m_changed.notify_all();
}

} // namespace felmar
