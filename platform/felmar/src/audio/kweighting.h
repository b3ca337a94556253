// The K-weighting of loudness measurement (a high shelf for the head's
// acoustic effect, then a high pass) and the K-weighted mean square of every
// channel in 100 ms steps, of which the last 3 s are kept. Momentary,
// short-term and gated integrated loudness are all made of these steps.
#pragma once

#include "audiofeed.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace felmar::audio {

// Both stages of the weighting of one channel, at 48 kHz.
class KWeighting {
public:
    double process(double x);
    void clear() { m_shelf = {}; m_highPass = {}; }

private:
    struct Biquad {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    Biquad m_shelf, m_highPass;
};

class LoudnessSteps {
public:
    static constexpr size_t kStepFrames = kSampleRate / 10;
    static constexpr size_t kKeptSteps = 30;

    // Weights and accumulates `frames` samples of every channel (planar[c]
    // is channel c); calls onStep() each time a step completes.
    template <typename OnStep>
    void feed(const float *const planar[kMaxChannels], size_t frames, OnStep onStep)
    {
        size_t done = 0;
        while (done < frames) {
            const size_t n = std::min(frames - done, kStepFrames - m_fill);
            accumulate(planar, done, n);
            done += n;
            m_fill += n;
            if (m_fill == kStepFrames) {
                closeStep();
                onStep();
            }
        }
    }

    void clear();

    // Steps completed since the last clear.
    size_t steps() const { return m_steps; }

    // Mean square of a channel over its last `count` completed steps
    // (count at most kKeptSteps and at most steps()).
    double meanSquare(unsigned channel, size_t count) const;

private:
    void accumulate(const float *const planar[kMaxChannels], size_t offset, size_t frames);
    void closeStep();

    std::array<KWeighting, kMaxChannels> m_filters;
    std::array<double, kMaxChannels> m_sums{};
    size_t m_fill = 0;
    size_t m_steps = 0;
    // m_history[step % kKeptSteps][channel]: mean square of that step.
    std::array<std::array<double, kMaxChannels>, kKeptSteps> m_history{};
};

} // namespace felmar::audio
