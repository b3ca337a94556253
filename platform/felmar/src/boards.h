// The back ends of the simulated board by type.
#pragma once

#include <cstdint>

namespace felmar {

// The name the board type is offered under; empty for a type not offered.
const char *boardName(uint32_t type);

} // namespace felmar
