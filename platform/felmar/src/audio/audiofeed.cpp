// The board's one audio side: a BoardAudio behind its own lock, set up from
// the configuration store the first time it is used.
#include "audioside.h"

#include "meterconfig.h"

#include <felmar_sim.h>

namespace felmar::audio {

AudioSide &audioSide()
{
    static AudioSide side;
    return side;
}

BoardAudio &AudioSide::board(const std::lock_guard<std::mutex> &)
{
    if (!m_configured) {
        m_board.configure(storedMeterSetups());
        m_configured = true;
    }
    return m_board;
}

void AudioSide::reloadMeters(const std::lock_guard<std::mutex> &)
{
    m_board.configure(storedMeterSetups());
    m_configured = true;
}

void AudioSide::restoreDefaults(const std::lock_guard<std::mutex> &)
{
    m_board.reset();
    m_board.setHold(false);
    fedByTest = false;
    m_board.routing().restoreIdentity();
    m_configured = false;
}

void pushFrame(const int32_t *interleaved, size_t frames, unsigned channels)
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    if (!side.fedByTest)
        side.board(lock).push(interleaved, frames, channels);
}

void recentSamples(unsigned channel, float *out, size_t frames)
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    side.board(lock).recent(channel, out, frames);
}

Readings readings()
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    return side.board(lock).readings();
}

void reset()
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    if (!side.fedByTest)
        side.board(lock).reset();
}

void restoreDefaults()
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    side.restoreDefaults(lock);
}

} // namespace felmar::audio

extern "C" void felmarSimPushAudio(const int32_t *interleaved, size_t frames, unsigned channels)
{
    felmar::audio::AudioSide &side = felmar::audio::audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    side.fedByTest = true;
    side.board(lock).push(interleaved, frames, channels);
}
