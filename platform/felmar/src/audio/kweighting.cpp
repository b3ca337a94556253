#include "kweighting.h"

#include <algorithm>

namespace felmar::audio {
namespace {

// Coefficients of the two stages at 48 kHz (a0 = 1).
struct Coefficients {
    double b0, b1, b2, a1, a2;
};
constexpr Coefficients kShelf{1.53512485958697, -2.69169618940638, 1.19839281085285,
                              -1.69065929318241, 0.73248077421585};
constexpr Coefficients kHighPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

} // namespace

double KWeighting::process(double x)
{
    auto run = [](Biquad &z, const Coefficients &k, double in) {
        const double out = k.b0 * in + k.b1 * z.x1 + k.b2 * z.x2 - k.a1 * z.y1 - k.a2 * z.y2;
        z.x2 = z.x1;
        z.x1 = in;
        z.y2 = z.y1;
        z.y1 = out;
        return out;
    };
    return run(m_highPass, kHighPass, run(m_shelf, kShelf, x));
}

void LoudnessSteps::clear()
{
    for (KWeighting &f : m_filters)
        f.clear();
    m_sums.fill(0.0);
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
    for (size_t i = 1; i <= count; ++i)
        sum += m_history[(m_steps - i) % kKeptSteps][channel];
    return sum / double(count);
}

void LoudnessSteps::accumulate(const float *const planar[kMaxChannels], size_t offset, size_t frames)
{
    for (unsigned c = 0; c < kMaxChannels; ++c) {
        KWeighting &filter = m_filters[c];
        const float *in = planar[c] + offset;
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
    for (unsigned c = 0; c < kMaxChannels; ++c)
        step[c] = m_sums[c] / double(kStepFrames);
    m_sums.fill(0.0);
    m_fill = 0;
    ++m_steps;
}

} // namespace felmar::audio
