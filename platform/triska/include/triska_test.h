/*
 * Test control of triska: how many frames are alive, so tests can show that
 * an owner released every frame it allocated. Only in the tests' copy of the
 * library ("testlib/<name>" in the build).
 */
#ifndef TRISKA_TEST_H
#define TRISKA_TEST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Frames allocated and not yet released, by every owner. */
__attribute__((visibility("default"))) uint32_t triskaTestLiveFrames(void);

#ifdef __cplusplus
}
#endif

#endif
