/*
 * Filters each channel, sums the squares and closes a step every 100 ms into a ring of mean
 * squares, from which meanSquare() averages any recent window. Peaks are gathered beside the sums
 * and published when the step closes.
 */
#include "kweighting.h"

#include <algorithm>
#include <cmath>

namespace felmar::audio {

// The outputs are checked as well as the inputs, because the feedback terms keep a filter ringing
// after its input has gone silent.
bool KWeighting::settled() const
{
    constexpr double kRest = 1e-20;
    for (const Biquad *z : {&m_shelf, &m_highPass})
        if (std::fabs(z->x1) > kRest || std::fabs(z->x2) > kRest || std::fabs(z->y1) > kRest
            || std::fabs(z->y2) > kRest)
            return false;
    return true;
}

void LoudnessSteps::clear()
{
    for (KWeighting &f : m_filters)
        f.clear();
    for (TruePeak &t : m_truePeaks)
        t.clear();
    m_sums.fill(0.0);
    m_peaks.fill(0.0f);
    m_stepPeaks.fill(0.0f);
    m_fill = 0;
    m_steps = 0;
    for (auto &step : m_history)
        step.fill(0.0);
}

double LoudnessSteps::meanSquare(unsigned channel, size_t count) const
{
    count = std::min({count, kKeptSteps, m_steps});
    if (channel >= kMaxChannels || count == 0)
        return 0.0;
    double sum = 0.0;
    // Walks back from the newest step: after 32 steps a count of 4 reads slots 1, 0, 29 and 28.
    // The clamp to m_steps above keeps the subtraction from going below zero.
    for (size_t i = 1; i <= count; ++i)
        sum += m_history[(m_steps - i) % kKeptSteps][channel];
    return sum / double(count);
}

void LoudnessSteps::accumulate(const float *const planar[kMaxChannels], size_t offset, size_t frames)
{
    for (unsigned c = 0; c < kMaxChannels; ++c) {
        KWeighting &filter = m_filters[c];
        const float *in = planar[c] + offset;
        // Silence after a settled filter stays silence: skip the work (a
        // file of 6 channels leaves 10 silent) and the filter's tail, which
        // would otherwise decay into slow denormal numbers.
        if (filter.settled() && std::all_of(in, in + frames, [](float v) { return v == 0.0f; })) {
            filter.clear();
            m_truePeaks[c].silence();
            continue;
        }
        if (m_peakChannels >> c & 1)
            m_peaks[c] = std::max(m_peaks[c], m_truePeaks[c].process(in, frames));
        double sum = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            const double y = filter.process(in[i]);
            sum += y * y;
        }
        m_sums[c] += sum;
    }
}

void LoudnessSteps::closeStep()
{
    auto &step = m_history[m_steps % kKeptSteps];
    // Divides by the full step length, so stretches skipped as silent correctly count as zeros.
    for (unsigned c = 0; c < kMaxChannels; ++c)
        step[c] = m_sums[c] / double(kStepFrames);
    m_sums.fill(0.0);
    // Published before the running peaks are cleared, and held until the next step closes.
    m_stepPeaks = m_peaks;
    m_peaks.fill(0.0f);
    m_fill = 0;
    ++m_steps;
}

} // namespace felmar::audio
