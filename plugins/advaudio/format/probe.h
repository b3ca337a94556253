/*
 * What the plug-in's probe takes on sight: paths by their extension or
 * segment-list prefix, other files by their first bytes (an ID3 tag, or a
 * RIFF/WAVE file whose first chunk is not a PCM-like "fmt " chunk that
 * another reader should have).
 */
#ifndef ADVAUDIO_PROBE_H
#define ADVAUDIO_PROBE_H

#include <cstddef>
#include <cstdint>

namespace advaudio {

constexpr size_t kProbeBytes = 1024;

// True for ".pcm" in any of its spellings, ".302", ".aac", or a path that
// begins with "tams" in any case.
bool probeTakesPath(const char *path);

// True when the first bytes (at least kProbeBytes of them) are ours.
bool probeTakesBytes(const uint8_t *bytes, size_t length);

} // namespace advaudio

#endif
