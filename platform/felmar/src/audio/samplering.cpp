/*
 * Keeps one circular row of samples per channel, all placed by a single running count, m_written,
 * from which both readers derive their start. append moves that count on only after every channel
 * is stored, and notes in m_heard where each channel last was non-zero. Nothing here locks, so
 * callers must keep append and clear apart from the readers.
 */
#include "samplering.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace felmar::audio {

static_assert((SampleRing::kCapacity & (SampleRing::kCapacity - 1)) == 0,
              "the ring wraps with a mask");

SampleRing::SampleRing() : m_samples(size_t(kMaxChannels) * kCapacity, 0.0f) {}

void SampleRing::append(const float *const planar[kMaxChannels], size_t frames)
{
    // Only the newest kCapacity samples of a long block can be kept.
    const size_t skip = frames > kCapacity ? frames - kCapacity : 0;
    for (unsigned c = 0; c < kMaxChannels; ++c) {
        float *row = &m_samples[size_t(c) * kCapacity];
        // A block of 40000 samples skips 7232, yet the position still follows the running count,
        // so each kept sample lands where the readers look for it.
        size_t pos = (m_written + skip) & (kCapacity - 1);
        for (size_t i = skip; i < frames; ++i) {
            row[pos] = planar[c][i];
            if (planar[c][i] != 0.0f)
                m_heard[c] = m_written + i + 1;
            pos = (pos + 1) & (kCapacity - 1);
        }
    }
    m_written += frames;
}

void SampleRing::clear()
{
    std::fill(m_samples.begin(), m_samples.end(), 0.0f);
    m_written = 0;
    std::fill(std::begin(m_heard), std::end(m_heard), 0);
}

void SampleRing::copyRecent(unsigned channel, float *out, size_t frames) const
{
    // With 100 samples written and 300 asked for, kept is 100 and the first 200 outputs are zero.
    const size_t kept = std::min({frames, kCapacity, m_written});
    const size_t missing = frames - kept;
    std::fill(out, out + missing, 0.0f);
    if (channel >= kMaxChannels) {
        std::fill(out + missing, out + frames, 0.0f);
        return;
    }
    const float *row = &m_samples[size_t(channel) * kCapacity];
    size_t pos = (m_written - kept) & (kCapacity - 1);
    for (size_t i = missing; i < frames; ++i) {
        out[i] = row[pos];
        pos = (pos + 1) & (kCapacity - 1);
    }
}

SampleRing::Stats SampleRing::recentStats(unsigned channel, size_t frames) const
{
    Stats stats{0.0, 0.0f};
    // With m_heard 1000, m_written 2000 and frames 1000, the window starts at sample 1000 and the
    // last non-zero one was 999, so the sums can be skipped.
    if (channel >= kMaxChannels || frames == 0 || m_heard[channel] + frames <= m_written)
        return stats;
    const size_t kept = std::min({frames, kCapacity, m_written});
    const float *row = &m_samples[size_t(channel) * kCapacity];
    size_t pos = (m_written - kept) & (kCapacity - 1);
    double sum = 0.0;
    for (size_t i = 0; i < kept; ++i) {
        const float s = row[pos];
        sum += double(s) * s;
        stats.peak = std::max(stats.peak, std::fabs(s));
        pos = (pos + 1) & (kCapacity - 1);
    }
    // The divisor is the window, not kept: 100 samples of mean square 0.5 in a 400-sample window
    // give 0.125.
    stats.meanSquare = sum / double(std::min(frames, kCapacity));
    return stats;
}

} // namespace felmar::audio
