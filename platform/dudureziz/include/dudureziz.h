/*
 * dudureziz: the scope drawing library. A draw object (KVDraw) draws into a
 * canvas of 32-bit pixels that its creator allocates and owns; the board
 * layer draws through the object it is handed.
 *
 * The canvas may only be replaced while the object is held: qtKVPixelLock
 * waits until nobody draws and holds the object, qtKVPixelUnlock lets drawing
 * go on. Every function may be called from any thread; a null object is
 * refused with -1 (qtReleaseDraw ignores it).
 */
#ifndef DUDUREZIZ_H
#define DUDUREZIZ_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DUDUREZIZ_API __attribute__((visibility("default")))

typedef struct KVDraw KVDraw;

/* A new object of the given kind (1: the scope drawing object) drawing into
 * canvas, width x height pixels of bytesPerRow bytes each; null when an
 * argument is out of range or memory is short. */
DUDUREZIZ_API KVDraw *qtGetDraw(int kind, int width, int height, int bytesPerRow, void *canvas);
/* From now on the object draws into this canvas (height positive). */
DUDUREZIZ_API int qtKVPixelSetCanvas(KVDraw *draw, void *canvas, int height, int width,
                                     int bytesPerRow);
/* Waits until the object is not drawing and holds it; timeoutMs -1 waits
 * for ever. 0 when held, -1 on timeout. */
DUDUREZIZ_API int qtKVPixelLock(KVDraw *draw, int timeoutMs);
/* Releases a hold taken with qtKVPixelLock. */
DUDUREZIZ_API int qtKVPixelUnlock(KVDraw *draw);
/* Frees the object; the canvas stays its creator's. */
DUDUREZIZ_API void qtReleaseDraw(KVDraw *draw);

#ifdef __cplusplus
}
#endif

#endif
