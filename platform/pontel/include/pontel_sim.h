/*
 * Test control of libpontel: replace the system clock by a settable one.
 * The board-layer simulator runs its frame clock on vsyncGetCurMs, so a test
 * that sets the time here drives both. The program never includes this.
 */
#ifndef PONTEL_SIM_H
#define PONTEL_SIM_H

#include <pontel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* From now on vsyncGetCurMs answers ms until the next set or advance. */
PONTEL_API void pontelSimSetTime(uint32_t ms);
/* Moves the set clock forward (wrapping); starts it at the current reading
 * of the system clock when it was not set. */
PONTEL_API void pontelSimAdvance(uint32_t ms);
/* Back to the system's monotonic clock. */
PONTEL_API void pontelSimUseSystemClock(void);

#ifdef __cplusplus
}
#endif

#endif
