#pragma once

// The stored audio channel count ("AudioChannels"): 8 or 16, the counts the
// set-up window offers, and the channel mask the board opens with.

#include <cstdint>

namespace audiochannels {

constexpr int kDefault = 8;

// The setting; any other value (a hand-edited store, a foreign preset) reads
// as the default, with a log line.
int stored();

// The mask of the first `count` channels (every channel from 32 on).
uint32_t mask(int count);

} // namespace audiochannels
