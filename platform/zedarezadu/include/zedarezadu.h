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

/* Index (from start on, 0-31) of the lowest channel set in a channel mask;
 * -1 when none is set. flags: pass 0. */
ZEDAREZADU_API int findChannel(uint32_t mask, int start, int flags);

/* Size of the video path buffer of FindAudioForVideo. */
#define FIND_AUDIO_PATH_BYTES 4096

/* Tells whether an audio file is the companion of a video file: a file of
 * the same base name with a video extension beside it whose reader takes its
 * audio from there. audioExtension (".wav"; NULL or "" for any) is the kind
 * of audio file asked about. Returns 0 when it belongs to no video file,
 * else the video's kind (1 GXF, 2 MXF, 3 QuickTime, 48 MP4) with the video
 * path in videoPath (FIND_AUDIO_PATH_BYTES bytes). */
ZEDAREZADU_API int FindAudioForVideo(const char *audioPath, const char *audioExtension, char *videoPath);

#ifdef __cplusplus
}
#endif

#endif
