#pragma once

// A playback channel of the simulated board. The program takes frame
// records, fills them with UYVY pictures and queues them; when the store
// value "HKX\Simulator\PlaybackFile" names a file at MCMD_PLAY, what plays
// is recorded there with FFmpeg (the media module, loaded at the first
// recording; container by the file's extension), one
// frame per record, its timestamp the record's frame number at the signal
// format's rate. Encoding runs on the player's own thread and never takes
// the simulator's lock; the player has a lock of its own.

#include <dframe.h>
#include <hkxrecords.h>
#include <mediacmd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace felmar::playback {

class Player
{
public:
    Player();
    ~Player();

    int64_t setMode(MEDIACMD &cmd);
    int setInfo(const HKXVIDEO &video);
    int getFrame(DFRAME **frame, uint32_t bytes);
    int putFrame(DFRAME *frame);

private:
    void run();
    void stop();
    void release(DFRAME *frame);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_freed;
    std::deque<DFRAME *> m_queue;
    std::set<DFRAME *> m_out; // records handed to the program
    std::thread m_thread;
    bool m_stop = false;
    bool m_playing = false;
    uint32_t m_format = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace felmar::playback
