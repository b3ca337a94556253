// One board's audio measurement. Each pushed block is converted to -1..1,
// routed, kept for the level window and the scopes, K-weighted and fed to
// the eight loudness meters in 100 ms steps. Not thread-safe: the owner
// (the board's audio side, or a tool) serialises every call.
#pragma once

#include "kweighting.h"
#include "levels.h"
#include "loudnessmeter.h"
#include "routing.h"
#include "samplering.h"

#include <array>

namespace felmar::audio {

class BoardAudio {
public:
    BoardAudio();

    // Interleaved 32-bit samples; channels beyond kMaxChannels are dropped,
    // missing ones are silent.
    void push(const int32_t *interleaved, size_t frames, unsigned channels);
    // Drops the history and every measurement (input switch).
    void reset();
    // New meters measure from the history at once; integration restarts.
    void configure(const std::array<MeterSetup, kLoudnessMeters> &setups);

    void setHold(bool held) { m_held = held; }
    bool held() const { return m_held; }
    Routing &routing() { return m_routing; }
    const Routing &routing() const { return m_routing; }

    // The channels the sound carries: those of the last block pushed since
    // the last reset (0 before any, and for an input without sound).
    unsigned carried() const { return m_carried; }
    LevelWords levels(unsigned channel) const { return measureLevels(m_ring, channel); }
    const LoudnessMeter &meter(unsigned index) const { return m_meters[index]; }
    void recent(unsigned channel, float *out, size_t frames) const
    {
        m_ring.copyRecent(channel, out, frames);
    }
    Readings readings() const;
    LoudnessPanel figures() const;

private:
    static constexpr size_t kChunkFrames = 1024;

    void pushChunk(const int32_t *interleaved, size_t frames, unsigned channels);

    Routing m_routing;
    SampleRing m_ring;
    LoudnessSteps m_steps;
    std::array<LoudnessMeter, kLoudnessMeters> m_meters;
    bool m_held = false;
    unsigned m_carried = 0;
    // Work rows of one chunk: sources as pushed, outputs after routing.
    std::array<std::array<float, kChunkFrames>, kMaxChannels> m_sources{}, m_outputs{};
};

} // namespace felmar::audio
