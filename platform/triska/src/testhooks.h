// Hooks of the test build's controls (testcontrol.cpp). The shipped library
// keeps them to itself; only the tests' copy exports controls over them
// (triska_test.h).
#pragma once

#include <cstdint>

namespace triskahooks {

uint32_t liveFrames();

} // namespace triskahooks
