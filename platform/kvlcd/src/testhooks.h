// Where the library tells the test build's controls (testcontrol.cpp) what
// happened. Only the tests' copy of the library, compiled with
// VIREMO_TEST_CONTROLS, counts anything; in the shipped library each hook is
// empty and compiles to nothing.
#pragma once

#include <cstddef>

namespace kvlcdhooks {

#ifdef VIREMO_TEST_CONTROLS
void bytesWritten(size_t bytes);
void recordDropped();
#else
inline void bytesWritten(size_t) {}
inline void recordDropped() {}
#endif

} // namespace kvlcdhooks
