// A media file as the board's input: FFmpeg decodes it on its own thread
// into a short queue of frames of the raster, looping at the end (or at the
// first damaged packet), with its audio resampled to 48 kHz beside it.
#pragma once

#include "video/frame.h"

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
    ~FileSource();

    // The picture at media time `seconds` from the start (looping), and
    // the audio of the next `samples` samples in `audio` (interleaved,
    // `channels` wide; zeros where the file has none yet).
    FramePtr frameAt(double seconds);
    void takeAudio(size_t samples, std::vector<int32_t> *audio);
    unsigned channels() const { return m_channels; }

private:
    struct Decoded {
        double seconds; // media time from the first loop's start
        FramePtr frame;
    };
    FileSource() = default;
    void run();

    std::unique_ptr<media::Reader> m_decoder; // from the media module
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
