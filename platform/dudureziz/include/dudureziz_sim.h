/*
 * Test control of dudureziz: what a draw object currently draws into and how
 * many objects are alive. The program never includes it.
 */
#ifndef DUDUREZIZ_SIM_H
#define DUDUREZIZ_SIM_H

#include <dudureziz.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DUDUREZIZ_SIM_CANVAS {
    void *canvas;
    int width, height, bytesPerRow;
    int held; /* nonzero while qtKVPixelLock holds the object */
} DUDUREZIZ_SIM_CANVAS;

/* 0 and the object's canvas; -1 for a null object. */
DUDUREZIZ_API int dudurezizSimCanvas(KVDraw *draw, DUDUREZIZ_SIM_CANVAS *canvas);
/* Objects created and not yet released. */
DUDUREZIZ_API int dudurezizSimLiveObjects(void);

#ifdef __cplusplus
}
#endif

#endif
