/*
 * Counters of the front-panel line for tests, only in the tests' copy of the
 * library ("testlib/<name>" in the build); the program never includes this
 * header.
 */
#ifndef KVLCD_TEST_H
#define KVLCD_TEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes written to the line since the library was loaded. */
__attribute__((visibility("default"))) uint64_t lcdTestBytesSent(void);
/* Records refused because the line did not take them in time. */
__attribute__((visibility("default"))) uint64_t lcdTestRecordsDropped(void);

#ifdef __cplusplus
}
#endif

#endif
