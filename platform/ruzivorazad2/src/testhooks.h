// Hooks of the test build's controls (testcontrol.cpp). The shipped library
// keeps them to itself; only the tests' copy exports controls over them
// (ruzivorazad2_test.h).
#pragma once

#include <cstdint>

namespace ruzhooks {

int boundPort();
void setClock(int64_t (*nowMs)());
uint64_t watchPasses();
void setRequestDeadlineMs(int milliseconds);
void setPageFolder(const char *folder);
void setHeadProbes(const char *good, const char *bad);

} // namespace ruzhooks
