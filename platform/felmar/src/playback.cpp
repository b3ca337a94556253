/*
 * Stands in for a board's playback output. The caller sets a size and starts playback, takes
 * buffers with getFrame() and hands them back with putFrame(); a thread then writes each to the
 * recorder, if there is one, and frees it. One mutex guards the settings, the queue and the set of
 * frames handed out; m_wake tells the thread of work or a stop, m_freed tells getFrame() of room.
 * A frame counts against the limit until the thread has finished with it.
 */
#include "playback.h"

#include "felmar.h"
#include "media/mediamodule.h"
#include "simstate.h"

#include <zivereraz.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <pthread.h>

namespace felmar::playback {

namespace {

constexpr std::chrono::seconds kFreeWait{1};
constexpr uint32_t kMaxOut = 16;
constexpr int kMaxSide = 8192;
const char *const kKey = "HKX\\Simulator";
const char *const kValue = "PlaybackFile";
constexpr uint32_t kPathBytes = 1024;

struct Rate {
    int num, den;
};

// The rate code is the format's low byte.
Rate rateOf(uint32_t format)
{
    // Only the low byte decides: 0x0119 gives 25/1. Any code not listed, zero included, gets
    // 30000/1001.
    switch (format & 0xFF) {
    case 0x19: return {25, 1};
    case 0x32: return {50, 1};
    case 0x3B: return {60000, 1001};
    default: return {30000, 1001};
    }
}

std::string recordingPath()
{
    char path[kPathBytes] = {};
    uint32_t size = kPathBytes;
    // A value that cannot be read gives an empty path, which run() takes as no recording.
    if (kvCFGValueString(KVCFG_SHARED, kKey, kValue, path, &size, KVCFG_READ) != 0)
        return std::string();
    path[kPathBytes - 1] = 0;
    return path;
}

} // namespace

Player::Player() = default;

Player::~Player()
{
    // The thread must be gone before the set is walked, as it erases and frees frames itself. What
    // remains was taken but never queued.
    stop();
    for (DFRAME *frame : m_out)
        release(frame);
}

void Player::release(DFRAME *frame)
{
    std::free(frame->buffer);
    std::free(frame);
}

void Player::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_playing = false;
    }
    m_wake.notify_all();
    m_freed.notify_all();
    // Joined without the lock, which run() needs to drain the queue and finish.
    if (m_thread.joinable())
        m_thread.join();
    // Cleared for the next start, whose thread would otherwise end as soon as its queue was empty.
    m_stop = false;
}

int64_t Player::setMode(MEDIACMD &cmd)
{
    switch (cmd.command) {
    case MCMD_SET_VALUE:
        if (cmd.valueId == MCV_SIGNAL_FORMAT) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_format = static_cast<uint32_t>(cmd.value);
        }
        return MEDIACMD_BYTES;
    case MCMD_PLAY: {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_playing || m_width <= 0 || m_height <= 0)
            return m_playing ? MEDIACMD_BYTES : -1;
        // A second play reports success without starting another thread; assigning over a running
        // std::thread would terminate the program.
        m_playing = true;
        m_thread = std::thread([this] { run(); });
        return MEDIACMD_BYTES;
    }
    case MCMD_CLOSE:
    case MCMD_STOP:
        return MEDIACMD_BYTES;
    default:
        return -1;
    }
}

int Player::setInfo(const HKXVIDEO &video)
{
    const int height = video.height < 0 ? -video.height : video.height;
    // The sign of the height is dropped, so -1080 counts as 1080. The side limit also keeps
    // getFrame()'s size in 32 bits: 8192 x 8192 x 2 is 134217728.
    if (video.width <= 0 || video.width > kMaxSide || height <= 0 || height > kMaxSide)
        return -1;
    std::lock_guard<std::mutex> lock(m_lock);
    m_width = video.width;
    m_height = height;
    return 0;
}

int Player::getFrame(DFRAME **frame, uint32_t bytes)
{
    if (!frame)
        return -1;
    *frame = nullptr;
    std::unique_lock<std::mutex> lock(m_lock);
    // As a board does, a full set of playback buffers makes the caller wait
    // for the encoder to free one.
    m_freed.wait_for(lock, kFreeWait, [this] { return !m_playing || m_out.size() < kMaxOut; });
    // Two bytes per pixel: 1920 x 1080 needs 4147200.
    const uint32_t need = uint32_t(m_width) * uint32_t(m_height) * 2;
    // Tested again because the wait also ends on a timeout or a stop.
    if (!m_playing || need == 0 || m_out.size() >= kMaxOut)
        return -1;
    auto *record = static_cast<DFRAME *>(std::calloc(1, sizeof(DFRAME)));
    auto *buffer = static_cast<uint8_t *>(std::malloc(std::max(need, bytes)));
    if (!record || !buffer) {
        std::free(record);
        std::free(buffer);
        return -1;
    }
    record->size = DFRAME_SHORT_BYTES;
    record->buffer = buffer;
    record->bufferSize = std::max(need, bytes);
    m_out.insert(record);
    *frame = record;
    return 0;
}

int Player::putFrame(DFRAME *frame)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Looked up by address alone, so a pointer that getFrame() did not hand out is refused
        // without being read.
        if (!frame || m_out.count(frame) == 0)
            return -1;
        if (!m_playing)
            return -1;
        m_queue.push_back(frame);
    }
    m_wake.notify_one();
    return 0;
}

void Player::run()
{
    // Named so that its CPU shows apart from the program's other threads.
    pthread_setname_np(pthread_self(), "felmarPlayback");
    const std::string path = recordingPath();
    int width, height;
    uint32_t format;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Copied once at the start; a later change of size or format does not reach the recorder
        // already opened.
        width = m_width;
        height = m_height;
        format = m_format;
    }
    std::unique_ptr<media::Recorder> recorder;
    if (!path.empty()) {
        const Rate rate = rateOf(format);
        std::string why;
        if (media::Module *module = media::module(&why))
            recorder = module->openRecorder(path, width, height, rate.num, rate.den);
        else
            ErrOut("Simulator: cannot record playback to %s: %s ", path.c_str(), why.c_str());
    }
    for (;;) {
        DFRAME *frame = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Woken with an empty queue means a stop. Frames queued before it are still written,
            // since the queue is tested and not m_stop.
            if (m_queue.empty())
                break;
            frame = m_queue.front();
            m_queue.pop_front();
        }
        // Encoding runs outside the lock, so callers can take and queue frames meanwhile. Without
        // a recorder the frame is just freed, and playback goes on.
        if (recorder)
            recorder->write(*frame);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_out.erase(frame);
            release(frame);
        }
        m_freed.notify_one();
    }
    if (recorder)
        recorder->close();
}

} // namespace felmar::playback
