// Hooks of the test build's controls (testcontrol.cpp). The shipped library
// keeps them to itself; only the tests' copy exports controls over them
// (kvlcd_test.h).
#pragma once

#include <cstdint>

namespace kvlcdhooks {

uint64_t bytesSent();
uint64_t recordsDropped();

} // namespace kvlcdhooks
