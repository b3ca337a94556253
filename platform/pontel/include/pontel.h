/*
 * libpontel: the display-sync library's clock.
 *
 * vsyncGetCurMs() is a monotonic millisecond clock, 32 bits wide: it wraps
 * at 2^32, so callers compare readings by unsigned difference.
 */
#ifndef PONTEL_H
#define PONTEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PONTEL_API __attribute__((visibility("default")))

PONTEL_API uint32_t vsyncGetCurMs(void);

#ifdef __cplusplus
}
#endif

#endif
