/*
 * zedarezadu: the family's video, memory and file helpers.
 *
 * Memory: KVAlloc returns zero-filled memory (NULL on failure or for 0
 * bytes); only KVFree may release it. The *MemoryFast helpers follow the
 * family's Windows-style argument order (destination first, then source or
 * length, then the fill byte).
 */
#ifndef ZEDAREZADU_H
#define ZEDAREZADU_H

#include <hkxrecords.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZEDAREZADU_API __attribute__((visibility("default")))

/* Texts of vidSignalFormatToStr20 hold at most this many characters. */
#define VID_SIGNAL_FORMAT_TEXT_CHARS 20

ZEDAREZADU_API void *KVAlloc(size_t bytes);
ZEDAREZADU_API void KVFree(void *block);

ZEDAREZADU_API void CopyMemoryFast(void *destination, const void *source, size_t bytes);
ZEDAREZADU_API void ZeroMemoryFast(void *destination, size_t bytes);
ZEDAREZADU_API void SetMemoryFast(void *destination, size_t bytes, uint8_t fill);

/* Names a signal format code (a family in the upper 24 bits, the rate byte in
 * the low 8) in at most 20 characters plus the terminator; every code gets a
 * name. text must hold VID_SIGNAL_FORMAT_TEXT_CHARS + 1 bytes. Returns text. */
ZEDAREZADU_API char *vidSignalFormatToStr20(uint32_t format, char *text);

/* Creates every folder of a file path: the folders before the last '/'
 * (the whole path when it ends in '/'). 0 on success, -1 on failure. */
ZEDAREZADU_API int MakeDirStructure(const char *path);

/* Makes destination a copy of source, texts included (the destination's
 * previous texts are released). 0 on success, -1 on a null record or when a
 * text could not be copied. */
ZEDAREZADU_API int hkxInfoSet(HKXINFO *destination, const HKXINFO *source);

/* Display aspect ratio of a video record as (numerator << 16) | denominator,
 * 4:3 for the standard-definition rasters, else the reduced width:height;
 * 0 for a null record or an empty raster. */
ZEDAREZADU_API uint32_t vidGetAspectRatio(const HKXVIDEO *video);

/* True when the compression code is an MPEG-1/2 video code: "MMES", "M701",
 * "mpg1", "mpg2", "MPG2", "mp2v" in memory byte order, and the XDCAM HD
 * codes "xd5?" and "xdv?" in either byte order. */
ZEDAREZADU_API int fccIsMpeg(uint32_t fourcc);

/* Channel masks: one bit per channel, channel 0 in bit 0. */

/* The first channel of the mask at or above `first`, -1 when there is none
 * (walk a mask by passing the last channel found + 1). flags: 0. */
ZEDAREZADU_API int findChannel(uint32_t mask, uint32_t first, uint32_t flags);

/* The number of channels in the mask. */
ZEDAREZADU_API uint32_t totalChannels(uint32_t mask);

/* Writes path with the extension of its file name replaced by `extension`
 * (with or without its leading '.'; a name without one gains it) into out
 * (outSize bytes). 0, or -1 for a null argument or when out is too small. */
ZEDAREZADU_API int ChangeFileExtension(const char *path, const char *extension, char *out,
                                       uint32_t outSize);

/* Video files that an audio file can belong to, by FindAudioForVideo. */
#define FAV_NONE 0
#define FAV_GXF 1         /* ".gxf" */
#define FAV_MXF 2         /* ".mxf" */
#define FAV_QUICKTIME 3   /* ".mov", ".mp4" */
#define FAV_AVI 48        /* ".avi" */

/* Tells whether the audio file at audioPath is the companion of a video
 * file: a file of the same folder and base name with one of the video
 * extensions above (any case). audioExtensions limits the audio files
 * looked at (".wav", ".pcm;*.302": a list of patterns separated by ';',
 * '*' before the '.' allowed); NULL or empty takes any. work (workSize bytes,
 * 4096 is enough for any path) receives the video file's path when one is
 * found. Returns the video file's kind, FAV_NONE when there is none. */
ZEDAREZADU_API int FindAudioForVideo(const char *audioPath, const char *audioExtensions,
                                     char *work, uint32_t workSize);

#ifdef __cplusplus
}
#endif

#endif
