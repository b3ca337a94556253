/*
 * Mixes sources into outputs by bit mask, at unity gain and without limiting the sum: a mask of
 * 0x5 adds sources 0 and 2.
 */
#include "routing.h"

#include <algorithm>

namespace felmar::audio {

void Routing::restoreIdentity()
{
    for (unsigned o = 0; o < kOutputs; ++o)
        m_masks[o] = 1u << o;
}

bool Routing::set(unsigned output, uint32_t sources)
{
    if (output >= kOutputs)
        return false;
    m_masks[output] = sources;
    return true;
}

void Routing::apply(const float *const in[kMaxChannels], float *const out[kMaxChannels], size_t frames) const
{
    for (unsigned o = 0; o < kMaxChannels; ++o) {
        float *dst = out[o];
        // Clearing first makes an output with an empty mask silent. It also means out must not
        // share buffers with in, or a source could be wiped before it is summed.
        std::fill(dst, dst + frames, 0.0f);
        for (unsigned s = 0; s < kMaxChannels; ++s) {
            if (!(m_masks[o] & (1u << s)))
                continue;
            const float *src = in[s];
            for (size_t i = 0; i < frames; ++i)
                dst[i] += src[i];
        }
    }
}

} // namespace felmar::audio
