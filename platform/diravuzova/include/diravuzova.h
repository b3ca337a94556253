/*
 * diravuzova: picture scaling and encoding helpers of the family. Here: the
 * JPEG encoder the scope view uses for the pictures it hands out.
 */
#ifndef DIRAVUZOVA_H
#define DIRAVUZOVA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DIRAVUZOVA_API __attribute__((visibility("default")))

/* Pixel layout of kvscale_jpeg: 32-bit pixels, bytes B, G, R, X in memory
 * (a little-endian 0xXXRRGGBB word, as Qt's RGB32 and ARGB32 images). */
#define KVSCALE_BGRX32 1

/*
 * Encodes width x height pixels (rows of width * 4 bytes, top row first) of
 * the given layout as a baseline JPEG of quality 1..100 (values outside are
 * clamped) into out, which holds width * height * 3 bytes. Returns the
 * JPEG's length in bytes; 0 when an argument is bad, the layout unknown, the
 * encoder fails or the JPEG would not fit into out.
 */
DIRAVUZOVA_API uint32_t kvscale_jpeg(const void *px32, void *out, int width, int height,
                                     int layout, int quality);

#ifdef __cplusplus
}
#endif

#endif
