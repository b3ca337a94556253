#include "filesource.h"

#include "media/mediamodule.h"

#include <zivereraz.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace felmar {
namespace {

constexpr size_t kQueueFrames = 8;
constexpr size_t kAudioSeconds = 2;
constexpr unsigned kRate = 48000;
// A difference between the ends of a file's pictures and of its sound that
// is not worth a word (the last packet of either rounds it).
constexpr double kLengthsDiffer = 0.1;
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
        return (audioOnly ? !source->m_audio.empty() : !source->m_queue.empty()) || source->m_done;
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
    // for a sound file, while a second of sound is ahead of the board), and
    // says so, since a reader need not wait for what cannot come meanwhile.
    struct Sink final : media::ReaderSink {
        FileSource &source;
        size_t pictures = 0, sound = 0; // this loop's, sound in samples
        explicit Sink(FileSource &s) : source(s) {}

        void waitFor(std::unique_lock<std::mutex> &lock, Waits what, const std::function<bool()> &room)
        {
            if (room())
                return;
            source.m_waits = what;
            source.m_changed.notify_all();
            source.m_changed.wait(lock, [&] { return room() || source.m_stop; });
            source.m_waits = Waits::Nothing;
        }

        void picture(double seconds, std::shared_ptr<Frame> frame) override
        {
            frame->contentId = newContentId();
            ++pictures;
            std::unique_lock<std::mutex> lock(source.m_mutex);
            waitFor(lock, Waits::Pictures, [&] { return source.m_queue.size() < kQueueFrames; });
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
            waitFor(lock, Waits::Sound, [&] { return queue.size() < ahead; });
            queue.insert(queue.end(), samples, samples + frames * ch);
            source.m_soundIn += frames;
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
        // The end, or damage: what decoded was shown; loop, unless nothing
        // did, or the file is one picture without sound, which stays.
        const bool still = !m_audioOnly && sink.pictures == 1 && sink.sound == 0;
        if ((m_audioOnly ? sink.sound : sink.pictures) == 0 || still) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            m_changed.notify_all();
            return;
        }
        const media::LoopEnd end = d.rewind();
        loopEnded(end.pictures, end.sound);
        sink.pictures = sink.sound = 0;
    }
}

void FileSource::loopEnded(double pictures, double sound)
{
    if (m_audioOnly || !m_channels)
        return;
    const double apart = pictures - sound;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Where the sound ended first, the rest of the loop has none; the
        // mark is set at every loop's end all the same, so that what passed
        // as soundless before the end was known is counted against it.
        const auto soundless = uint64_t(std::llround(std::max(0.0, apart) * kRate));
        m_soundEnds.push_back({m_soundIn, soundless});
        m_changed.notify_all();
        if (m_lengthsTold || std::abs(apart) < kLengthsDiffer)
            return;
        m_lengthsTold = true;
    }
    if (apart > 0)
        ErrOut("\nMedia file input: its sound ends %.2f s before its pictures; the rest of each loop has no sound "
               "and is left out of the readings: %s",
               apart, m_path.c_str());
    else
        ErrOut("\nMedia file input: its pictures end %.2f s before its sound; the last picture stays until the "
               "loop ends: %s",
               -apart, m_path.c_str());
}

template <class Done>
bool FileSource::waitUntil(std::unique_lock<std::mutex> &lock, Deadline deadline, Done done)
{
    if (deadline != kNoDeadline)
        return m_changed.wait_until(lock, deadline, done);
    m_changed.wait(lock, done);
    return true;
}

void FileSource::popDue(double shown, double upTo)
{
    constexpr double kSame = 1e-6; // rounding of the media times
    if (m_next && m_next->seconds <= shown + kSame) {
        m_current = m_next->frame;
        m_next.reset();
    }
    bool popped = false;
    while (!m_queue.empty() && m_queue.front().seconds <= upTo + kSame) {
        Decoded d = std::move(m_queue.front());
        m_queue.pop_front();
        popped = true;
        if (d.seconds <= shown + kSame) {
            m_current = std::move(d.frame);
            m_next.reset();
        } else {
            m_next = std::move(d);
        }
    }
    if (!popped)
        return;
    // The decoder has room again, whether or not it has woken yet.
    if (m_waits == Waits::Pictures)
        m_waits = Waits::Nothing;
    m_changed.notify_all();
}

bool FileSource::nothingToWaitFor() const
{
    // A decoder that waits for the board to take sound has no picture before
    // that sound: the next picture is not due yet, or the pictures ended.
    return m_done || m_stop || m_waits == Waits::Sound;
}

FramePtr FileSource::frameAt(double seconds, Deadline deadline)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_audioOnly)
        return m_current;
    for (;;) {
        popDue(seconds, seconds);
        if (!m_queue.empty() || m_next || nothingToWaitFor())
            break;
        // The decoder is behind: give it until the deadline, then repeat the
        // picture.
        if (!waitUntil(lock, deadline, [&] { return !m_queue.empty() || nothingToWaitFor(); }))
            break;
    }
    if (!m_current)
        m_current = m_next ? m_next->frame : !m_queue.empty() ? m_queue.front().frame : nullptr;
    return m_current;
}

size_t FileSource::takeAudio(size_t samples, std::vector<int32_t> *audio, bool *behind, Deadline deadline)
{
    const size_t ch = std::max(1u, m_channels);
    audio->clear();
    size_t took = 0, passed = 0; // samples of sound taken; of the timeline passed
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The file's sound, up to where its loop's sound ends.
        uint64_t queued = m_audio.size() / ch;
        if (!m_soundEnds.empty())
            queued = std::min(queued, m_soundEnds.front().at - m_soundOut);
        const size_t n = size_t(std::min<uint64_t>(samples - passed, queued));
        if (n) {
            const auto last = m_audio.begin() + ptrdiff_t(n * ch);
            audio->insert(audio->end(), m_audio.begin(), last);
            m_audio.erase(m_audio.begin(), last);
            m_soundOut += n;
            took += n;
            passed += n;
            m_changed.notify_all();
        }
        if (passed == samples)
            break;
        if (!m_soundEnds.empty() && m_soundEnds.front().at == m_soundOut) {
            // The loop's sound has ended: the rest of the loop holds none.
            SoundEnd &end = m_soundEnds.front();
            const uint64_t counted = std::min(end.frames, m_soundlessTaken);
            end.frames -= counted;
            m_soundlessTaken = 0;
            const uint64_t k = std::min<uint64_t>(samples - passed, end.frames);
            end.frames -= k;
            passed += size_t(k);
            if (!end.frames)
                m_soundEnds.pop_front();
            continue;
        }
        // A decoder that waits for the board to take pictures before it
        // hands on more sound: the pictures due by now make room (the
        // board's clock is the sound's); when it still waits, with only
        // pictures after this moment before it, it is not late: the file
        // holds no sound here (it ended before the pictures, as the loop's
        // end will tell).
        popDue(double(m_timeline) / kRate, double(m_timeline + passed) / kRate);
        if (m_waits == Waits::Pictures) {
            m_soundlessTaken += samples - passed;
            passed = samples;
            break;
        }
        if (m_done || m_stop)
            break;
        if (!waitUntil(lock, deadline, [&] {
                return !m_audio.empty() || !m_soundEnds.empty() || m_waits == Waits::Pictures || m_done || m_stop;
            }))
            break;
    }
    m_timeline += passed;
    *behind = passed < samples && !m_done && !m_stop;
    lock.unlock();
    if (*behind && m_channels && m_soundGaps++ == 0)
        ErrOut("\nMedia file input behind its sound: the gaps are left out of the readings: %s", m_path.c_str());
    return took;
}

} // namespace felmar
