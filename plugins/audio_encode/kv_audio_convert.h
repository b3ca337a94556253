/*
 * Sample conversion shared by the exported CopyAudioType forms and the
 * decoder's frame delivery. Formats are numbered as the decoder's sample
 * formats: 0-4 interleaved u8, s16, s32, float, double; 5-9 the same planar.
 */
#pragma once

#include <cstdint>

namespace kvaudio {

constexpr uint32_t kSampleFormatCount = 10;
constexpr uint32_t kFirstPlanarFormat = 5;

inline bool isPlanarFormat(uint32_t format) { return format >= kFirstPlanarFormat && format < kSampleFormatCount; }

// Bytes of one sample of the format, 0 for an unknown format.
uint32_t bytesPerSample(uint32_t format);

// Writes frames frames of outChannels interleaved 16-bit samples. Output
// channel c is read from src[c], sample i at index i * stride in samples;
// a NULL src[c] leaves that slot as it is. Returns false (and writes
// nothing) for an unknown format.
bool convertFrames(int16_t *out, uint32_t outChannels, const void *const *src, uint32_t format, uint32_t stride,
                   uint32_t frames);

} // namespace kvaudio
