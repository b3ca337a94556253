// Hooks of the test build's controls (testcontrol.cpp). They exist only in
// the tests' copy of the library, compiled with VIREMO_TEST_CONTROLS, which
// exports controls over them (ruzivorazad2_test.h); the shipped library holds
// neither them nor the state they work on.
#pragma once

#ifdef VIREMO_TEST_CONTROLS

#include <cstdint>

namespace ruzhooks {

int boundPort();
void setClock(int64_t (*nowMs)());
uint64_t watchPasses();
void setRequestDeadlineMs(int milliseconds);
void setPageFolder(const char *folder);
void setHeadProbes(const char *good, const char *bad);

} // namespace ruzhooks

#endif
