// The board's audio routing: each output channel is the sum of the source
// channels in its mask. The masks of all 32 outputs are kept as set; the
// board carries 16 channels, so outputs and sources from 16 up route nothing.
#pragma once

#include "audiofeed.h"

namespace felmar::audio {

class Routing {
public:
    static constexpr unsigned kOutputs = 32;

    Routing() { restoreIdentity(); }

    void restoreIdentity();
    // False for an output outside 0..31 (nothing changes).
    bool set(unsigned output, uint32_t sources);
    uint32_t sources(unsigned output) const { return output < kOutputs ? m_masks[output] : 0; }

    // out[o][i] = sum of in[s][i] over the sources s in output o's mask.
    void apply(const float *const in[kMaxChannels], float *const out[kMaxChannels], size_t frames) const;

private:
    uint32_t m_masks[kOutputs];
};

} // namespace felmar::audio
