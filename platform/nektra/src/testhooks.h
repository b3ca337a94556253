// Hooks of the test build's controls (testcontrol.cpp). The shipped library
// keeps them to itself; only the tests' copy exports controls over them
// (nektra_test.h).
#pragma once

#include <cstdint>

namespace nektrahooks {

uint64_t decodedFrames();

} // namespace nektrahooks
