/*
 * Takes interleaved integer blocks through conversion, routing, the sample ring and the loudness
 * steps, and collects what the meters made of them. Blocks are cut into chunks that fit the fixed
 * work rows. Each loudness step that completes inside a chunk runs every meter before feeding goes
 * on, so results do not depend on how the caller sizes its blocks.
 */
#include "boardaudio.h"

#include <algorithm>

namespace felmar::audio {
namespace {

// Divides by 2^31, so the most negative sample becomes exactly -1.
constexpr float kSampleScale = 1.0f / 2147483648.0f;

} // namespace

BoardAudio::BoardAudio() = default;

void BoardAudio::push(const int32_t *interleaved, size_t frames, unsigned channels)
{
    if (!interleaved || channels == 0)
        return;
    m_carried = std::min(channels, kMaxChannels);
    for (size_t done = 0; done < frames; done += kChunkFrames) {
        const size_t n = std::min(kChunkFrames, frames - done);
        pushChunk(interleaved + done * channels, n, channels);
    }
}

void BoardAudio::pushChunk(const int32_t *interleaved, size_t frames, unsigned channels)
{
    const unsigned used = std::min(channels, kMaxChannels);
    for (unsigned c = 0; c < kMaxChannels; ++c) {
        float *row = m_sources[c].data();
        if (c >= used) {
            std::fill(row, row + frames, 0.0f);
            continue;
        }
        // The stride is the caller's full channel count, not `used`; otherwise dropped channels
        // would shift later frames into the wrong rows.
        for (size_t i = 0; i < frames; ++i)
            row[i] = float(interleaved[i * channels + c]) * kSampleScale;
    }
    const float *in[kMaxChannels];
    float *out[kMaxChannels];
    for (unsigned c = 0; c < kMaxChannels; ++c) {
        in[c] = m_sources[c].data();
        out[c] = m_outputs[c].data();
    }
    m_routing.apply(in, out, frames);
    const float *const *routed = out;
    m_ring.append(routed, frames);
    // One chunk may complete no step or one; the meters must run as it closes, while stepPeak()
    // still describes that step.
    m_steps.feed(routed, frames, [this] {
        for (LoudnessMeter &m : m_meters)
            m.step(m_steps, m_held);
    });
}

void BoardAudio::reset()
{
    m_carried = 0;
    m_ring.clear();
    m_steps.clear();
    // The steps are already empty, so measure() finds too little history and sets momentary and
    // short-term to none. Routing and hold are kept.
    for (LoudnessMeter &m : m_meters) {
        m.restartIntegration();
        m.measure(m_steps);
    }
}

void BoardAudio::configure(const std::array<MeterSetup, kLoudnessMeters> &setups)
{
    uint32_t read = 0;
    for (unsigned i = 0; i < kLoudnessMeters; ++i) {
        m_meters[i] = LoudnessMeter(setups[i]);
        m_meters[i].measure(m_steps);
        // The union over all meters, since they share one set of steps: meters on channels 0 and 1
        // and on channel 5 give bits 0, 1 and 5.
        read |= m_meters[i].channels();
    }
    // Only the channels a meter reads pay for their true peak.
    m_steps.setPeakChannels(read);
}

Readings BoardAudio::readings() const
{
    Readings r{};
    for (unsigned c = 0; c < kMaxChannels; ++c) {
        const LevelWords w = levels(c);
        r.rms[c] = w.rms;
        r.peak[c] = w.peak;
    }
    for (unsigned m = 0; m < kLoudnessMeters; ++m)
        r.loudness[m] = m_meters[m].reading();
    return r;
}

} // namespace felmar::audio

namespace felmar::audio {

// The same meters as in readings(), but as unrounded figures, and with all of them side by side
// instead of only the one the mode selects.
LoudnessPanel BoardAudio::figures() const
{
    LoudnessPanel p;
    for (unsigned m = 0; m < kLoudnessMeters; ++m) {
        const LoudnessMeter &meter = m_meters[m];
        LoudnessFigures &f = p.meters[m];
        f.measures = meter.measures();
        f.mode = int(meter.mode());
        f.momentary = meter.momentary();
        f.shortTerm = meter.shortTerm();
        f.integrated = meter.integrated();
        f.range = meter.range();
        f.truePeak = meter.truePeak();
    }
    return p;
}

} // namespace felmar::audio
