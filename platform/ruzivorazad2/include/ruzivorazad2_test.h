/* Test control of ruzivorazad2: what only tests need, only in the tests' copy
 * of the library ("testlib/<name>" in the build). */
#ifndef RUZIVORAZAD2_TEST_H
#define RUZIVORAZAD2_TEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The port the running server listens on; 0 while it is not serving. */
__attribute__((visibility("default"))) int hkxTestBoundPort(void);

/* Serves pages from folder instead of the "www" folder beside the library;
 * takes effect at the next hkxInit. Null goes back to that folder. */
__attribute__((visibility("default"))) void hkxTestSetPageFolder(const char *folder);

/* The clock of the request deadline and of a streamed reply's drain, in
 * milliseconds; null goes back to the steady clock. */
__attribute__((visibility("default"))) void hkxTestSetClock(int64_t (*nowMs)(void));

/* How many passes the deadline watcher has made over the connections: two
 * more than before a clock change mean a whole pass has seen the new time. */
__attribute__((visibility("default"))) uint64_t hkxTestWatchPasses(void);

/* A whole request must arrive within this (default 10 s); 0 restores it. */
__attribute__((visibility("default"))) void hkxTestSetRequestDeadlineMs(int milliseconds);

/* The heads the start-up check of the head check sends (the good one must
 * pass, the bad one must be refused); null restores the built-in one. */
__attribute__((visibility("default"))) void hkxTestSetHeadProbes(const char *good, const char *bad);

#ifdef __cplusplus
}
#endif

#endif
