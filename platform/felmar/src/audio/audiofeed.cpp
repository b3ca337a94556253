// The board's one audio side: a BoardAudio behind its own lock, set up from
// the configuration store the first time it is used.
#include "audioside.h"

#include "meterconfig.h"

#include <felmar_sim.h>

#include <algorithm>

namespace felmar::audio {

// Every function here reaches the audio side through this call and then takes side.mutex. The
// static is built on the first call, which C++ makes thread-safe.
AudioSide &audioSide()
{
    static AudioSide side;
    return side;
}

// The unused parameter makes a caller show that it holds a lock. The meter set-up is read on first
// use, and again after restoreDefaults has cleared m_configured.
BoardAudio &AudioSide::board(const std::lock_guard<std::mutex> &)
{
    if (!m_configured) {
        m_board.configure(storedMeterSetups());
        m_configured = true;
    }
    return m_board;
}

// Configures even if that was done before. Setting the flag keeps the next board() call from
// configuring a second time.
void AudioSide::reloadMeters(const std::lock_guard<std::mutex> &)
{
    m_board.configure(storedMeterSetups());
    m_configured = true;
}

// Works on m_board directly, because board() would read the store now instead of on next use.
// Clearing fedByTest lets pushFrame feed the board again.
void AudioSide::restoreDefaults(const std::lock_guard<std::mutex> &)
{
    m_board.reset();
    m_board.setHold(false);
    fedByTest = false;
    m_board.routing().restoreIdentity();
    m_configured = false;
    monitorPair = 0;
    wideLoudness = false;
    lkfs = false;
    levelScale.reset();
}

namespace {

// The monitored pair's last `frames` samples; silence for a pair the board
// does not carry.
void copyPair(AudioSide &side, const std::lock_guard<std::mutex> &lock, float *first, float *second, size_t frames)
{
    // Widened to 64 bits so that doubling a large pair number cannot overflow. Pair 7 reads
    // channels 14 and 15; pair 8 would need channel 17 and gives silence.
    const int64_t pair = side.monitorPair;
    if (pair < 0 || 2 * pair + 1 >= int64_t(kMaxChannels)) {
        std::fill(first, first + frames, 0.0f);
        std::fill(second, second + frames, 0.0f);
        return;
    }
    side.board(lock).recent(unsigned(2 * pair), first, frames);
    side.board(lock).recent(unsigned(2 * pair + 1), second, frames);
}

} // namespace

void pushFrame(const int32_t *interleaved, size_t frames, unsigned channels, std::vector<float> *pairLeft,
               std::vector<float> *pairRight)
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    if (!side.fedByTest)
        side.board(lock).push(interleaved, frames, channels);
    if (pairLeft && pairRight) {
        // The left vector's length serves as the offset for both, so the two must arrive equally
        // long. The push just before, under the same lock, makes the last `frames` samples exactly
        // this block, unless a test is feeding the board.
        const size_t at = pairLeft->size();
        pairLeft->resize(at + frames);
        pairRight->resize(at + frames);
        copyPair(side, lock, pairLeft->data() + at, pairRight->data() + at, frames);
    }
}

void recentSamples(unsigned channel, float *out, size_t frames)
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    side.board(lock).recent(channel, out, frames);
}

unsigned carriedChannels()
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    return side.board(lock).carried();
}

int32_t monitorPair()
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    return side.monitorPair;
}

void recentPair(float *first, float *second, size_t frames)
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    copyPair(side, lock, first, second, frames);
}

Readings readings()
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    return side.board(lock).readings();
}

LoudnessScale loudnessScale()
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    // The level name points to a string literal, so it stays valid after the lock is released.
    // Null means a loudness scale is in use.
    return {side.wideLoudness, side.lkfs ? LoudnessUnits::Lkfs : LoudnessUnits::Lufs,
            side.levelScale ? levelScaleName(*side.levelScale) : nullptr};
}

const char *levelScaleName(int32_t scaleType)
{
    switch (scaleType) {
    case 0: return "dBFS RMS";
    case 0x10000: return "dBu RP155";
    case 0x20000: return "dBu R68 +18";
    case 0x40000: return "dBu R68 0";
    case 0x80000: return "dBu EBU PPM";
    case 0x100000: return "dBu BBC PPM";
    default: return "LEVEL SCALE";
    }
}

// An empty result lets the caller keep the units it had, as a scale set with an unknown type does.
std::optional<LoudnessUnits> loudnessUnitsOf(int32_t scaleType)
{
    switch (scaleType) {
    case 256: case 257: return LoudnessUnits::Lufs;
    case 512: case 513: return LoudnessUnits::Lkfs;
    default: return std::nullopt;
    }
}

LoudnessPanel loudnessFigures()
{
    AudioSide &side = audioSide();
    std::lock_guard<std::mutex> lock(side.mutex);
    return side.board(lock).figures();
}

// Does nothing while a test feeds the board, so an input switch cannot wipe the samples the test
// has pushed.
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
    // What the board's own source fed before (it runs on the engine's
    // threads, also between a test's reset and its first push) is dropped:
    // only the test's samples are measured.
    if (!side.fedByTest)
        side.board(lock).reset();
    // From now on pushFrame leaves the board's samples alone, until restoreDefaults clears the
    // flag. Later pushes skip the reset above and add to the same history.
    side.fedByTest = true;
    side.board(lock).push(interleaved, frames, channels);
}
