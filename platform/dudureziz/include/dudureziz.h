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

/* A draw object. Scope drawing objects (kind 1) convert nothing; converters
 * (kind 10, made with GetDraw) turn a block of the board's sample words into
 * red, green and blue. */
struct DUDUREZIZ_API KVDraw {
    virtual ~KVDraw();
    /* From now on the object converts from these samples: `height` rows of
     * `width` words, `samplesPerPixel` words per pixel (2: Cb Y Cr Y pairs,
     * 3 or 4: R G B [A]). The caller keeps the samples alive. 0, or -1 when
     * the object converts nothing or an argument is out of range. */
    virtual int setSourceData(const unsigned short *samples, int width, int height, int samplesPerPixel);
    /* Red, green and blue of one pixel of the source, 1.0 being full scale;
     * values outside 0..1 are not clipped. 0, or -1 outside the source. */
    virtual int getPixelRGB(int column, int row, double *red, double *green, double *blue, double *alpha);
};

/* A new object of `kind` (10: a 10-bit narrow-range converter; the name
 * "bt601" picks the standard-definition matrix, null or anything else the
 * high-definition one) into *draw; 0, or -1 with *draw null. */
DUDUREZIZ_API int GetDraw(int kind, int width, int height, int bytesPerRow, const char *name, KVDraw **draw);
/* Destroys the object and nulls the pointer. */
DUDUREZIZ_API void ReleaseDraw(KVDraw **draw);
#endif

#endif
