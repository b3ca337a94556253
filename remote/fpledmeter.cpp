/*
 * Maps an audio level to LED values through a table of inclusive upper limits, with a separate
 * band above 61000, and picks the louder channel of a packed pair.
 */
#include "fpledmeter.h"

#include <algorithm>

namespace {

struct Row {
    uint32_t upTo;
    FPLedBand band;
};
constexpr Row kBands[] = {{1000, {0, 0, 0}},         {17000, {16000, 0, 31}},
                          {25000, {24000, 0, 47}},   {37000, {36000, 0, 70}},
                          {51000, {45000, 0, 88}},   {61000, {56000, 75, 75}}};
constexpr FPLedBand kTop = {65000, 100, 0};

} // namespace

FPLedBand fpLedBand(uint32_t level)
{
    // The first match wins, so kBands must stay ascending: 17000 gives band 16000, 17001 gives
    // 24000.
    for (const Row &row : kBands)
        if (level <= row.upTo)
            return row.band;
    return kTop;
}

uint32_t fpPairLevel(int64_t value, int64_t value2)
{
    if (value == -1)
        return 0;
    const uint32_t word = static_cast<uint32_t>(value2);
    return std::max(word & 0xFFFFu, word >> 16);
}
