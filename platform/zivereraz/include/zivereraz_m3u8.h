/*
 * zivereraz - segment lists and cold storage (included by zivereraz.h).
 *
 * Segment lists: an M3U8 playlist of audio segments (ADTS AAC) read as one
 * continuous byte stream, the segments concatenated in list order. Lines
 * starting with '#' are tags; "#EXTINF:<seconds>," gives the duration of
 * the next segment. Segment names are resolved relative to the folder of
 * the list; absolute paths, URLs and names that leave that folder ("..")
 * are refused, so a list cannot make the reader open other files. A list
 * handle is not a file handle: use it with these functions only.
 *
 * Cold storage: files whose data sits on an archive tier must have their
 * byte ranges restored before they are read. This platform has no archive
 * tier; "PfrFakeArchive" (DWORD under "Orvanta\Advanced", 0 when missing)
 * makes the library simulate one, so that archive-aware readers run their
 * restore path.
 */
#ifndef ZIVERERAZ_M3U8_H
#define ZIVERERAZ_M3U8_H

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the list at path and measures its segments. A list handle (never
 * -1), or -1 when the list cannot be read or names no usable segment. */
KVHANDLE kvOSOpenM3U8(const char *path);

/* Reads up to bytes bytes at the list position and moves past them,
 * crossing segment boundaries. Nonzero on success (0 bytes at the end);
 * *bytesRead (may be null) receives the count. */
int kvOSReadM3U8(KVHANDLE list, void *buffer, uint32_t bytes, uint32_t *bytesRead);

/* Moves the list position (KVOS_FILE_BEGIN, _CURRENT or _END); the new
 * position, -1 for a bad handle, origin or a position before 0. */
int64_t kvOSSeekM3U8(KVHANDLE list, int64_t offset, uint32_t origin);

/* Total bytes of all segments, measured again (a live list grows);
 * -1 for a bad handle. */
int64_t kvOSFileSizeM3U8(KVHANDLE list);

/*
 * Duration of the list in video frames at rate/scale frames per second:
 * the sum of the "#EXTINF" durations; a segment without one is estimated
 * from its size as (bytes / averageFrameBytes) frames of 1024 samples at
 * 48000 Hz (averagePayloadBytes is accepted for the callers' symmetry).
 * 0 for a bad handle or rate/scale.
 */
uint32_t kvOSLengthM3U8(KVHANDLE list, uint32_t rate, uint32_t scale, uint32_t averageFrameBytes,
                        uint32_t averagePayloadBytes);

/*
 * Byte position (in the concatenated stream) of the segment that holds the
 * time seconds; *segmentStart (may be null) receives that segment's start
 * time in seconds. Times past the end give the last segment. channel,
 * flags and sampleRate are accepted for the callers' form. -1 for a bad
 * handle or a negative time.
 */
int64_t kvOSFindNearestM3U8(KVHANDLE list, double *segmentStart, uint32_t channel, double seconds,
                            uint32_t flags, uint32_t sampleRate);

/* Releases the list handle. Nonzero on success. */
int kvOSCloseM3U8(KVHANDLE list);

/* Nonzero when the file at path lies on an archive tier (simulated: when
 * "PfrFakeArchive" is set). flags: pass 1. */
int kvOSIsGlacierFile(const char *path, uint32_t flags);

/* Nonzero when archive handling is simulated ("PfrFakeArchive"). */
int kvOSPfrFakeArchive(void);

/* Restores bytes first to last (inclusive) of an open file so they can be
 * read. Nonzero when the range is readable: it lies within the file. */
int kvOSColdCacheRange(KVHANDLE file, uint64_t first, uint64_t last);

#ifdef __cplusplus
}
#endif

#endif /* ZIVERERAZ_M3U8_H */
