// Placeholder of the board's audio side until the meters are built: it
// keeps nothing and answers nothing, so the simulator's table answers stand.
#include "audiofeed.h"

#include <cstring>

namespace felmar::audio {

void pushFrame(const int32_t *, size_t, unsigned) {}

void testTone(int32_t *interleaved, size_t frames, unsigned channels, uint64_t)
{
    std::memset(interleaved, 0, frames * channels * sizeof *interleaved);
}

void recentSamples(unsigned, float *out, size_t frames)
{
    std::memset(out, 0, frames * sizeof *out);
}

Readings readings()
{
    Readings r{};
    for (int32_t &l : r.loudness)
        l = 0xFFFF;
    return r;
}

void reset() {}

bool answer(MEDIACMD *, uint32_t, uint32_t, int64_t *)
{
    return false;
}

} // namespace felmar::audio
