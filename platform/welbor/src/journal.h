// Journal of the mf calls and the injected faults of the test build.
#pragma once

#include <cstdint>

void journalAdd(const char *format, ...) __attribute__((format(printf, 1, 2)));
// True when an injected fault asks this mfOpen to fail (and counts it down).
bool journalTakeOpenFault();
