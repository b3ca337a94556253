#pragma once
// One value read straight from the board layer on the program's channel,
// bypassing the gateway's logging: the form the set-up window and the sample
// grid use for their queries.
#include <cstdint>

// The answered `value` of a get request for valueId (command block copied
// from the default, mask 0x10540); -1 when no channel is open or nothing
// answered.
int32_t boardValue(unsigned int valueId);
