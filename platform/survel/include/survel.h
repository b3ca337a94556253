/*
 * survel - colour-space conversions of frame buffers.
 *
 * Link with -lsurvel.
 */
#ifndef SURVEL_H
#define SURVEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Converts 32-bit RGB (bytes blue, green, red, alpha per pixel) into UYVY
 * 4:2:2 (bytes Cb, Y0, Cr, Y1 per pixel pair) with the BT.709 matrix in
 * limited range (Y 16-235, Cb/Cr 16-240); each pair's chroma is the mean of
 * its two pixels. dstPitch and srcPitch are the bytes per line; a negative
 * srcPitch reads the source bottom-up. An odd width repeats its last pixel.
 * order and flags: pass 2 and 0. Returns 0, or -1 for a bad argument.
 */
int cycbcr_RGB32_to_uyvy(void *dst, const void *src, int width, int height, int dstPitch,
                         int srcPitch, int order, int flags);

#ifdef __cplusplus
}
#endif

#endif
