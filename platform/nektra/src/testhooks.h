// Where the library tells the test build's controls (testcontrol.cpp) what
// happened. Only the tests' copy of the library, compiled with
// VIREMO_TEST_CONTROLS, counts anything; in the shipped library each hook is
// empty and compiles to nothing.
#pragma once

namespace nektrahooks {

#ifdef VIREMO_TEST_CONTROLS
void frameDecoded();
#else
inline void frameDecoded() {}
#endif

} // namespace nektrahooks
