// A media file as the board's input: FFmpeg decodes it on its own thread
// into a short queue of frames of the raster, looping at the end (or at the
// first damaged packet), with its audio resampled to 48 kHz beside it.
#pragma once

#include "video/frame.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace felmar {

namespace media {
class Reader;
}

class FileSource {
public:
    // Opens the file and decodes its first picture (a sound file plays over
    // a black picture); null (one log line naming the file, the reason in
    // *why) when it holds neither decodable video nor audio.
    static std::unique_ptr<FileSource> open(const std::string &path, int width, int height,
                                            std::string *why = nullptr);
    // The same over a decoder already open on the file at `path`.
    static std::unique_ptr<FileSource> play(std::unique_ptr<media::Reader> decoder, const std::string &path,
                                            int width, int height, std::string *why = nullptr);
    ~FileSource();

    // The picture at media time `seconds` from the start (looping).
    FramePtr frameAt(double seconds);
    // Up to the next `samples` samples of the file's sound into `audio`
    // (interleaved, `channels` wide), waiting a moment for a decoder that
    // lags; returns how many came. Never a sample the file does not hold:
    // what did not come is a gap, which the first time is logged with the
    // file's name and from then on counted. *behind: the decoder is late
    // (no picture is waiting either), so the file's clock is to wait too.
    size_t takeAudio(size_t samples, std::vector<int32_t> *audio, bool *behind);
    unsigned channels() const { return m_channels; }
    // The takes of sound that came short since the file opened.
    uint64_t soundGaps() const { return m_soundGaps.load(); }

private:
    struct Decoded {
        double seconds; // media time from the first loop's start
        FramePtr frame;
    };
    FileSource() = default;
    void run();

    std::unique_ptr<media::Reader> m_decoder; // from the media module
    std::string m_path;
    std::atomic<uint64_t> m_soundGaps{0};
    unsigned m_channels = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Decoded> m_queue;      // bounded: kQueueFrames
    std::deque<int32_t> m_audio;      // bounded: kAudioSeconds
    FramePtr m_current;
    bool m_stop = false;
    bool m_failed = false; // nothing decodable any more: the last picture stays
    bool m_audioOnly = false;
    std::thread m_thread;
};

} // namespace felmar
