#pragma once

// Writing the panel draw-flag word: one unsigned 32-bit word per scope panel
// that travels beside the panel's draw type to the board layer. The bit and
// type numbers themselves are in the shared drawflags.h, which the board
// reads too; these helpers only change a word by the kinds it explains
// (flag, inverted flag, group, field).

#include <drawflags.h>

#include <cstdint>

namespace DrawFlags {

inline uint32_t withFlag(uint32_t word, uint32_t bit, bool on)
{
    return on ? (word | bit) : (word & ~bit);
}

inline uint32_t withInverted(uint32_t word, uint32_t bit, bool on)
{
    return withFlag(word, bit, !on);
}

// Clears the group, then sets the member when on (off leaves it clear).
inline uint32_t withGroupMember(uint32_t word, uint32_t group, uint32_t bit, bool on)
{
    word &= ~group;
    return on ? (word | bit) : word;
}

// A coded value in position. The value is masked with the field, so a stray
// value from a remote caller cannot spill into the neighbouring options.
inline uint32_t withField(uint32_t word, uint32_t field, uint32_t value)
{
    return (word & ~field) | (value & field);
}

// The histogram type 0..4 as its flag combination (YCbCr, RGB, HSV, Luma,
// H/S scope); any other type clears the type bits only.
uint32_t withHistogramType(uint32_t word, int type);
// The histogram type the word shows (the menu value's reading).
int histogramType(uint32_t word);

// The sync-pattern code for menu index 0..18, -1 outside.
int syncPatternCode(int index);

} // namespace DrawFlags
