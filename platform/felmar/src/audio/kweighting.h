// The K-weighting of loudness measurement (a high shelf for the head's
// acoustic effect, then a high pass) and the K-weighted mean square of every
// channel in 100 ms steps, of which the last 3 s are kept. Momentary,
// short-term and gated integrated loudness and the loudness range are all
// made of these steps; the true peak of the channels a meter reads is
// taken in the same steps.
#pragma once

#include "audiofeed.h"
#include "truepeak.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace felmar::audio {

// Both stages of the weighting of one channel, at 48 kHz.
class KWeighting {
public:
    double process(double x) { return run(m_highPass, kHighPass, run(m_shelf, kShelf, x)); }
    void clear() { m_shelf = {}; m_highPass = {}; }
    // True when what is left of earlier input no longer counts (below
    // 1e-20 of full scale): with silent input, the output is silent too.
    bool settled() const;

private:
    // Coefficients of a stage (a0 = 1).
    struct Coefficients {
        double b0, b1, b2, a1, a2;
    };
    static constexpr Coefficients kShelf{1.53512485958697, -2.69169618940638, 1.19839281085285,
                                         -1.69065929318241, 0.73248077421585};
    static constexpr Coefficients kHighPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

    struct Biquad {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    static double run(Biquad &z, const Coefficients &k, double in)
    {
        const double out = k.b0 * in + k.b1 * z.x1 + k.b2 * z.x2 - k.a1 * z.y1 - k.a2 * z.y2;
        z.x2 = z.x1;
        z.x1 = in;
        z.y2 = z.y1;
        z.y1 = out;
        return out;
    }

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

    // The channels whose true peak is taken (bit c: channel c); the others
    // cost nothing and read 0.
    void setPeakChannels(uint32_t mask) { m_peakChannels = mask; }
    // True peak of a channel in the last completed step (linear).
    float stepPeak(unsigned channel) const { return channel < kMaxChannels ? m_stepPeaks[channel] : 0.0f; }

private:
    void accumulate(const float *const planar[kMaxChannels], size_t offset, size_t frames);
    void closeStep();

    std::array<KWeighting, kMaxChannels> m_filters;
    std::array<TruePeak, kMaxChannels> m_truePeaks;
    std::array<double, kMaxChannels> m_sums{};
    std::array<float, kMaxChannels> m_peaks{}, m_stepPeaks{};
    uint32_t m_peakChannels = 0;
    size_t m_fill = 0;
    size_t m_steps = 0;
    // m_history[step % kKeptSteps][channel]: mean square of that step.
    std::array<std::array<double, kMaxChannels>, kKeptSteps> m_history{};
};

} // namespace felmar::audio
