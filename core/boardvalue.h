#pragma once
// One value read from the board on the program's channel: the form the
// sample grid uses for its queries.
#include <cstdint>

// The answered `value` of a get request for valueId (MCMD_MASK_VALUES); -1 when
// no channel is open or nothing answered (the board client's empty answer).
int32_t boardValue(unsigned int valueId);
