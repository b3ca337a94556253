// Journal of the mf calls and the injected faults of the test build. The
// shipped library keeps no journal and injects nothing: there both compile
// to nothing.
#pragma once

#ifdef VIREMO_TEST_CONTROLS
void journalAdd(const char *format, ...) __attribute__((format(printf, 1, 2)));
// True when an injected fault asks this mfOpen to fail (and counts it down).
bool journalTakeOpenFault();
#else
inline void journalAdd(const char *, ...) {}
inline bool journalTakeOpenFault()
{
    return false;
}
#endif
