#pragma once

// The front panel's LEDs as audio level meters: a level (0..65535, the
// larger channel of a pair) falls into a band, and only a change of band
// is sent to the LED.

#include <cstdint>

struct FPLedBand {
    uint32_t band;   // stored per LED to detect changes
    uint32_t first;  // lcdSetLED levels
    uint32_t second;
};

FPLedBand fpLedBand(uint32_t level);

// The level of a level answer: 0 without a level (value -1), else the
// larger 16-bit half of value2.
uint32_t fpPairLevel(int64_t value, int64_t value2);
