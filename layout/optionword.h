#pragma once

// Coded options (pre-shifted draw-flag fields, patterns, tones) are stored as
// 32-bit ints. Presets and older settings files carry them in other forms:
// unsigned 64-bit numbers sign-extended from the int, or, once the settings
// were reloaded from disk, the decimal text of such a number (beyond the int
// range). Every reader goes through optionWord, which keeps the low 32 bits
// of whatever form it meets.

#include <QVariant>

#include <cstdint>

// The stored value as its 32-bit word: invalid or unreadable values give the
// fallback, "true"/"false" give 1/0, numbers up to 64 bits and number text
// keep their low 32 bits, fractions are truncated. A number beyond 64 bits
// (a hand-edited file) gives the fallback and a log line.
uint32_t optionWord(const QVariant &value, uint32_t fallback = 0);
inline int optionInt(const QVariant &value, int fallback = 0)
{
    return int32_t(optionWord(value, uint32_t(fallback)));
}
// The form a coded option is stored in.
inline QVariant storedWord(uint32_t word)
{
    return QVariant(int32_t(word));
}
