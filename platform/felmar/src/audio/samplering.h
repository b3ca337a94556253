// The recent samples of every board channel, after routing, as -1..1. The
// history is long enough for the level window and the audio scopes; older
// samples are overwritten. Positions before the first sample read as zero.
#pragma once

#include "audiofeed.h"

#include <vector>

namespace felmar::audio {

class SampleRing {
public:
    // About 0.68 s at 48 kHz: the 300 ms level window and the scopes' views.
    static constexpr size_t kCapacity = 32768;

    SampleRing();

    // Appends `frames` samples of every channel; planar[c] holds channel c.
    void append(const float *const planar[kMaxChannels], size_t frames);
    void clear();

    // The last `frames` samples of a channel, oldest first.
    void copyRecent(unsigned channel, float *out, size_t frames) const;

    // Mean square and largest magnitude of the last `frames` samples of a
    // channel, counting samples that never arrived as zeros.
    struct Stats {
        double meanSquare;
        float peak;
    };
    Stats recentStats(unsigned channel, size_t frames) const;

private:
    std::vector<float> m_samples; // kMaxChannels rows of kCapacity
    size_t m_written = 0;         // samples appended per channel since clear
    // Per channel: samples appended up to its last non-zero one, so the
    // stats of a silent window cost nothing.
    size_t m_heard[kMaxChannels] = {};
};

} // namespace felmar::audio
