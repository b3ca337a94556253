// A media file as the board's input: FFmpeg decodes it on its own thread
// into a short queue of frames of the raster, looping at the end (or at the
// first damaged packet), with its audio resampled to 48 kHz beside it. A
// file of one picture and no sound is decoded once and held.
//
// The board's worker asks for each frame's sound and picture while it holds
// the input's lock, so no call here waits past the deadline it is given.
// Everything below m_mutex is shared with the decoder's thread.
#pragma once

#include "video/frame.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace felmar {

namespace media {
class Reader;
}

class FileSource {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Opens the file and decodes its first picture (a sound file plays over
    // a black picture); null (one log line naming the file, the reason in
    // *why) when it holds neither decodable video nor audio.
    static std::unique_ptr<FileSource> open(const std::string &path, int width, int height,
                                            std::string *why = nullptr);
    // The same over a decoder already open on the file at `path`.
    static std::unique_ptr<FileSource> play(std::unique_ptr<media::Reader> decoder, const std::string &path,
                                            int width, int height, std::string *why = nullptr);
    ~FileSource();

    // No deadline: a reader off the board's clock (a tool reading a file
    // picture by picture) waits for the decoder as long as it takes.
    static constexpr Deadline kNoDeadline = Deadline::max();

    // The picture at media time `seconds` from the start (looping). The
    // last picture stays while the next is not due, and where the file's
    // pictures end before its sound; a decoder that lags is waited for
    // until `deadline` at most.
    FramePtr frameAt(double seconds, Deadline deadline = kNoDeadline);
    // The next `samples` samples of the file's timeline: its sound (into
    // `audio`, interleaved, `channels` wide), waiting until `deadline` at
    // most for a decoder that lags; returns how many came. Never a sample
    // the file does not hold: what did not come is a gap. A gap where the
    // file holds no sound (it ends before the pictures) is the file's own
    // and passes with the clock; a gap of a lagging decoder is logged the
    // first time with the file's name and counted from then on, and sets
    // *behind: the file's clock is to wait for it.
    size_t takeAudio(size_t samples, std::vector<int32_t> *audio, bool *behind, Deadline deadline = kNoDeadline);
    unsigned channels() const { return m_channels; }
    // The takes of sound that came short since the file opened because the
    // decoder lagged.
    uint64_t soundGaps() const { return m_soundGaps.load(); }

private:
    struct Decoded {
        double seconds; // media time from the first loop's start
        FramePtr frame;
    };
    // The end of a loop whose sound ended before its pictures: `frames`
    // samples of the timeline without sound follow the sound's sample `at`
    // (counted over all loops).
    struct SoundEnd {
        uint64_t at, frames;
    };
    // What the decoder's thread waits for, if anything.
    enum class Waits { Nothing, Pictures, Sound };

    FileSource() = default;
    void run();
    void loopEnded(double pictures, double sound);
    // Takes the pictures due by media time `upTo` off the queue (making
    // room for the decoder): the last one due by `shown` is the current
    // picture, the last one after it waits as the next.
    void popDue(double shown, double upTo);
    bool nothingToWaitFor() const;
    // Waits on m_changed (m_mutex held) until `done` or the deadline;
    // false when the deadline passed first.
    template <class Done>
    bool waitUntil(std::unique_lock<std::mutex> &lock, Deadline deadline, Done done);

    std::unique_ptr<media::Reader> m_decoder; // from the media module
    std::string m_path;
    std::atomic<uint64_t> m_soundGaps{0};
    unsigned m_channels = 0;
    bool m_audioOnly = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Decoded> m_queue;  // bounded: kQueueFrames
    std::deque<int32_t> m_audio;  // bounded: kAudioSeconds
    std::deque<SoundEnd> m_soundEnds;
    uint64_t m_soundIn = 0, m_soundOut = 0; // samples queued and taken, all loops
    uint64_t m_soundlessTaken = 0;          // of the loop being played, before its end was known
    uint64_t m_timeline = 0;                // samples of the file's time the board passed, with or without sound
    FramePtr m_current;
    std::optional<Decoded> m_next; // off the queue before it was due
    Waits m_waits = Waits::Nothing;
    bool m_lengthsTold = false; // a difference in length was logged
    bool m_stop = false;
    bool m_done = false; // the decoder ended (a still held, or nothing decodable any more): the last picture stays
    std::thread m_thread;
};

} // namespace felmar
