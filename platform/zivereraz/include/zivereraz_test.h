/*
 * zivereraz test control - for tests only, and only in the tests' copy of
 * the library ("testlib/<name>" in the build): the shipped library exports
 * none of it. The programs never include this header.
 *
 * Resets the library's state, injects save failures, fixes the wall clock
 * and reads back where the log writes. Also creates and waits on named
 * events, the side that kvOSOpenEvent never plays. Where the simulators keep
 * their journals and which event file is written are in zivereraz_sim.h.
 */
#ifndef ZIVERERAZ_TEST_H
#define ZIVERERAZ_TEST_H

#include "zivereraz_sim.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Forgets every configuration tree and handle without saving, sets the
 * default name back to "config", clears injected faults and the fixed
 * clock, closes the log and releases the event log's state. Call it between
 * tests that point HOME / XDG_* elsewhere.
 */
void zivTestReset(void);

/*
 * Makes the next count saves fail after the temporary file is written and
 * before it replaces the store file, as a crash or a full disk would.
 * 0 clears the fault.
 */
void zivTestFailSaves(int count);

/*
 * Fixes the wall clock that the time texts, the log and the event log use,
 * in seconds since 1970-01-01 UTC; 0 returns to the system clock.
 */
void zivTestSetWallClock(int64_t epochSeconds);

/* Path of the log file that the next log line goes to. -1 when it does not
 * fit into size bytes or no log folder exists. */
int zivTestLogPath(char *buffer, uint32_t size);

/* Creates the named event (not signalled); -1 on failure. */
KVHANDLE zivTestCreateEvent(const char *name);

/* Waits until the event is signalled and resets it. 1 when signalled, 0
 * after timeoutMs, -1 for a bad handle. */
int zivTestWaitEvent(KVHANDLE event, uint32_t timeoutMs);

/* Closes the handle and removes the named event from the system. */
void zivTestDestroyEvent(KVHANDLE event, const char *name);

/*
 * Cold storage journal: from this call on, every range kvOSColdCacheRange is
 * asked for is recorded (earlier records are dropped); with refuseAfter >= 0
 * every request after the first refuseAfter is refused. zivTestReset stops
 * the recording.
 */
void zivTestRecordColdCache(int refuseAfter);

/* The ranges recorded, in call order: up to max of them into first and last
 * (inclusive bytes). Returns how many were recorded. */
int zivTestColdCacheRanges(uint64_t *first, uint64_t *last, int max);

#ifdef __cplusplus
}
#endif

#endif /* ZIVERERAZ_TEST_H */
