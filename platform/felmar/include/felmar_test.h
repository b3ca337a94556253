/*
 * Test control of the board's media module. Only the module's test copy
 * (testlib/felmar_media/felmar_media.so in the build) has these functions:
 * a test links that copy and points the board at its folder
 * (felmarTestModulePath) before it opens a media file.
 * The program never includes this header.
 *
 * The decoder of a media file opened from then on hands on what FFmpeg
 * decodes, but stops before the picture the test names until the test lets
 * it go: a decoder that falls behind the board, on the test's command.
 */
#ifndef FELMAR_TEST_H
#define FELMAR_TEST_H

#include <felmar.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The file of this module (the folder to point the board at). */
FELMAR_API const char *felmarTestModulePath(void);
/* The decoder stops before it hands on picture `picture` of its file
 * (counted from 1 from the file's opening, loops included) until
 * felmarTestReleaseDecoder; 0: it never stops. */
FELMAR_API void felmarTestStallDecoder(uint64_t picture);
/* Lets a stopped decoder go on (and one that has not stopped yet pass). */
FELMAR_API void felmarTestReleaseDecoder(void);
/* 1 while a decoder stands at its stop. */
FELMAR_API int felmarTestDecoderStalled(void);
/* Pictures and samples of sound (per channel) that the decoder of the last
 * file opened handed on so far, each counted once the file input took it. */
FELMAR_API void felmarTestDecoded(uint64_t *pictures, uint64_t *samples);
/* Waits until the decoder has handed on at least that many pictures and
 * samples, or stands at its stop: 1; 0 when `ceilingMs` passed first (a
 * ceiling that only catches a hang). */
FELMAR_API int felmarTestWaitDecoded(uint64_t pictures, uint64_t samples, uint32_t ceilingMs);

#ifdef __cplusplus
}
#endif

#endif
