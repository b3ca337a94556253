#pragma once
// Helpers shared by the option panel's source files.
#include <QComboBox>

#include <cstdint>

namespace controlgroup {

// Clock source that takes a server address in the clock-source edit.
inline constexpr int kClockNtp = 16;

// The low 32 bits of the current item's data, compared and sent as one
// word whatever sign the stored QVariant had; false without a current item.
inline bool currentWord(const QComboBox *combo, int *word)
{
    if (!combo || combo->currentIndex() < 0)
        return false;
    *word = int(uint32_t(combo->currentData().toLongLong()));
    return true;
}

// Sync patterns measured at a pixel position: white, black and change.
inline bool isPositionPattern(int pattern)
{
    const int kPatternCodeMask = ~0x1000000;
    return (pattern & kPatternCodeMask) == 0x2000000 || pattern == 0x5000000;
}

} // namespace controlgroup
