/*
 * What the plug-in's probe takes on sight: paths by their extension or
 * segment-list prefix, other files by their first bytes (an ID3 tag, or a
 * RIFF, RF64 or BW64 WAVE file whose first chunk is not a "fmt " chunk of
 * another coding that another reader should have).
 */
#ifndef ADVAUDIO_PROBE_H
#define ADVAUDIO_PROBE_H

#include <cstddef>
#include <cstdint>

#include "kvxsource.h"

namespace advaudio {

constexpr size_t kProbeBytes = 1024;


// What a path names by the file name's last extension, compared without
// case (folder names and earlier extensions do not count).
enum class PathKind { Other, RawPcm, S302M, Aac };
PathKind pathKind(const char *path);

// A path beginning with "tams" in any case names a segment list, unless the
// file there holds a stream (see holdsAStream).
bool segmentListPath(const char *path);

// True for the extensions of PathKind other than Other, or a segment list path.
bool probeTakesPath(const char *path);

// True when the file is a stream read directly, never a segment list: a
// wave file, an ID3 tag, an ADTS frame or SMPTE 302M frames.
bool holdsAStream(kvx::ByteSource &source);

// True when the first bytes (kProbeBytes of them, fewer for a short wave
// file) are ours.
bool probeTakesBytes(const uint8_t *bytes, size_t length);

} // namespace advaudio

#endif
