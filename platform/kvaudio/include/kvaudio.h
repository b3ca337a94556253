/*
 * libkvaudio: audio sample helpers of the product family.
 */
#ifndef KVAUDIO_H
#define KVAUDIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVAUDIO_API __attribute__((visibility("default")))

/* Interleaves two 16-bit mono buffers into `samples` stereo frames of 4 bytes
 * (left first). The output must not overlap the inputs; left and right may
 * be the same buffer. Returns the bytes written, 0 when a pointer is null or
 * samples is above 0x3FFFFFFF. */
KVAUDIO_API uint32_t AudCombine(int16_t *stereo, const int16_t *left, const int16_t *right,
                                uint32_t samples);

#ifdef __cplusplus
}
#endif

#endif
