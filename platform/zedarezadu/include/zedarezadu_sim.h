/*
 * What the board-layer simulator needs to know of a signal format code
 * beyond its name. Not for the program.
 */
#ifndef ZEDAREZADU_SIM_H
#define ZEDAREZADU_SIM_H

#include <zedarezadu.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VIDSIGNALRASTER {
    uint32_t width;
    uint32_t height;
    uint32_t rate;        /* frames per second = rate / scale */
    uint32_t scale;
    int interlaced;       /* two fields per frame */
    int32_t fieldLine1;   /* first active line of field 1 */
    int32_t fieldLine2;   /* first active line of field 2 (= fieldLine1 when progressive) */
    uint32_t tcType;      /* timecode rate code of the frame count */
    uint32_t tcDayFrames; /* frames in 24 hours of that timecode */
} VIDSIGNALRASTER;

/* 0 and the raster for a known family and rate byte, else -1. */
ZEDAREZADU_API int vidSignalFormatRaster(uint32_t format, VIDSIGNALRASTER *raster);

#ifdef __cplusplus
}
#endif

#endif
