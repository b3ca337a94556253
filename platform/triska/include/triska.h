/*
 * triska - the product family's frame allocator with memory tracing.
 *
 * DFrameMemTrace hands out DFRAME records together with their data buffers
 * and takes them back, so that every frame a program holds can be counted.
 *
 *   DFrameMemTrace(TRISKA_ALLOCATE | TRISKA_WITH_BUFFER, bytes, recordSize,
 *                  &frame, "owner", __LINE__)
 *       allocates a zeroed record of recordSize bytes (DFRAME_SHORT_BYTES or
 *       DFRAME_BYTES) whose size field says recordSize, and a zeroed data
 *       buffer of bytes bytes (bufferSize = bytes, dataSize = 0). Without
 *       TRISKA_WITH_BUFFER the record has no buffer. *frame receives the
 *       record. Returns 0, or nonzero (and *frame = NULL) when the size is
 *       not one of the two record sizes, bytes is 0 with TRISKA_WITH_BUFFER,
 *       or memory runs out.
 *
 *   DFrameMemTrace(TRISKA_RELEASE, 0, 0, &frame, "owner", __LINE__)
 *       releases a record from this allocator and its buffer and sets
 *       *frame to NULL. A null *frame is accepted and does nothing; a record
 *       this allocator did not hand out is left untouched (result 1).
 *
 * owner and line name the caller; they are kept with the record while it
 * lives. The function may be called from any thread.
 *
 * Link with -ltriska.
 */
#ifndef TRISKA_H
#define TRISKA_H

#include <dframe.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TRISKA_API __attribute__((visibility("default")))

/* Operation word of DFrameMemTrace. */
#define TRISKA_ALLOCATE 10u
#define TRISKA_RELEASE 11u
#define TRISKA_WITH_BUFFER 0x80000000u

TRISKA_API uint32_t DFrameMemTrace(uint32_t operation, uint32_t bytes, uint32_t recordSize,
                                   DFRAME **frame, const char *owner, int line);

#ifdef __cplusplus
}
#endif

#endif
