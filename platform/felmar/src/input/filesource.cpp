#include "filesource.h"

#include "media/mediamodule.h"

#include <zivereraz.h>

#include <algorithm>
#include <chrono>

namespace felmar {
namespace {

constexpr size_t kQueueFrames = 8;
constexpr size_t kAudioSeconds = 2;
constexpr unsigned kRate = 48000;
// How long a reader waits for the decoder before it repeats the last picture.
constexpr auto kDecoderWait = std::chrono::milliseconds(200);
// How long opening waits for the first picture, which may come after
// seconds of audio.
constexpr auto kFirstPictureWait = std::chrono::seconds(10);

} // namespace

namespace {

std::nullptr_t refuse(const std::string &path, const std::string &reason, std::string *why)
{
    ErrOut("\nMedia file not usable as input (%s): %s", reason.c_str(), path.c_str());
    if (why)
        *why = reason;
    return nullptr;
}

} // namespace

std::unique_ptr<FileSource> FileSource::open(const std::string &path, int width, int height, std::string *why)
{
    std::string reason;
    media::Module *module = media::module(&reason);
    if (!module)
        return refuse(path, reason, why);
    std::unique_ptr<media::Reader> decoder = module->openReader(path, width, height, &reason);
    if (!decoder)
        return refuse(path, reason, why);
    return play(std::move(decoder), path, width, height, why);
}

std::unique_ptr<FileSource> FileSource::play(std::unique_ptr<media::Reader> decoder, const std::string &path,
                                             int width, int height, std::string *why)
{
    std::unique_ptr<FileSource> source(new FileSource);
    source->m_decoder = std::move(decoder);
    source->m_path = path;
    media::Reader &d = *source->m_decoder;
    source->m_channels = d.channels();
    source->m_audioOnly = d.audioOnly();
    if (source->m_audioOnly) {
        if (auto cover = d.cover()) {
            cover->contentId = newContentId();
            source->m_current = std::move(cover);
        } else {
            auto black = std::make_shared<Frame>();
            black->allocate(width, height);
            black->contentId = newContentId();
            source->m_current = std::move(black);
        }
    }
    // From now on only a stop interrupts FFmpeg.
    d.opened();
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
        const char *failed = audioOnly ? "its sound did not decode" : "its first picture did not decode";
        return refuse(path, came ? failed : "no picture within 10 s", why);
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
        m_decoder->stop();
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FileSource::run()
{
    // Paces the decoder: it waits while the queue of pictures is full (or,
    // for a sound file, while a second of sound is ahead of the board).
    struct Sink final : media::ReaderSink {
        FileSource &source;
        size_t pictures = 0, sound = 0; // this loop's, sound in samples
        explicit Sink(FileSource &s) : source(s) {}

        void picture(double seconds, std::shared_ptr<Frame> frame) override
        {
            frame->contentId = newContentId();
            ++pictures;
            std::unique_lock<std::mutex> lock(source.m_mutex);
            source.m_changed.wait(lock, [&] { return source.m_queue.size() < kQueueFrames || source.m_stop; });
            source.m_queue.push_back({seconds, std::move(frame)});
            source.m_changed.notify_all();
        }

        void audio(const int32_t *samples, size_t frames) override
        {
            const unsigned ch = source.m_channels;
            sound += frames;
            std::unique_lock<std::mutex> lock(source.m_mutex);
            auto &queue = source.m_audio;
            // Without pictures to pace it, the decoder keeps about a second of
            // sound ahead of the board; with them, at most a few seconds. It
            // waits while the board catches up: sound is never dropped.
            const size_t ahead = size_t(source.m_audioOnly ? 1 : kAudioSeconds) * kRate * ch;
            source.m_changed.wait(lock, [&] { return queue.size() < ahead || source.m_stop; });
            queue.insert(queue.end(), samples, samples + frames * ch);
            source.m_changed.notify_all();
        }
    } sink(*this);
    media::Reader &d = *m_decoder;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop)
                return;
        }
        if (d.step(sink))
            continue;
        // The end, or damage: what decoded was shown; loop, unless nothing did.
        if ((d.audioOnly() ? sink.sound : sink.pictures) == 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
            m_changed.notify_all();
            return;
        }
        sink.pictures = sink.sound = 0;
        d.rewind();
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

size_t FileSource::takeAudio(size_t samples, std::vector<int32_t> *audio, bool *behind)
{
    const size_t ch = std::max(1u, m_channels);
    const size_t want = samples * ch;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Give a decoder that has no picture waiting either a moment to deliver
    // the sound rather than leaving a gap. One that waits for the board to
    // take its pictures is not late: its sound just lies further on.
    m_changed.wait_for(lock, kDecoderWait, [&] {
        return m_audio.size() >= want || (!m_audioOnly && !m_queue.empty()) || m_failed || m_stop;
    });
    const size_t n = std::min(want, m_audio.size()) / ch * ch;
    audio->assign(m_audio.begin(), m_audio.begin() + ptrdiff_t(n));
    m_audio.erase(m_audio.begin(), m_audio.begin() + ptrdiff_t(n));
    *behind = n < want && (m_audioOnly || m_queue.empty()) && !m_failed && !m_stop;
    m_changed.notify_all();
    if (n < want && m_channels && m_soundGaps++ == 0)
        ErrOut("\nMedia file input behind its sound: the gaps are left out of the readings: %s", m_path.c_str());
    return n / ch;
}

} // namespace felmar
