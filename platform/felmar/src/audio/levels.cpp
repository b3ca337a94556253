#include "levels.h"

#include <cmath>

namespace felmar::audio {

uint16_t linearWord(double amplitude)
{
    const double word = std::round(amplitude * 65536.0);
    if (!(word > 0.0))
        return 0;
    return word >= 65535.0 ? 65535 : uint16_t(word);
}

LevelWords measureLevels(const SampleRing &ring, unsigned channel)
{
    const SampleRing::Stats stats = ring.recentStats(channel, kLevelWindowFrames);
    return {linearWord(std::sqrt(stats.meanSquare)), linearWord(stats.peak)};
}

} // namespace felmar::audio
