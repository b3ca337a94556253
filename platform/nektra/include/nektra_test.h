/*
 * Test control of nektra: how many frames were decoded, so tests can show
 * which frames a caller decoded and how often. Only in the tests' copy of
 * the library ("testlib/<name>" in the build).
 */
#ifndef NEKTRA_TEST_H
#define NEKTRA_TEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* codecConvert calls that decoded a picture, by every handle, since start. */
__attribute__((visibility("default"))) uint64_t nektraTestDecodedFrames(void);

#ifdef __cplusplus
}
#endif

#endif
