/*
 * Audio samples per video frame as an exact fraction, and the running
 * carry that hands each frame its whole number of samples (at 48 kHz and
 * 29.97 frames per second five frames take 1601, 1602, 1601, 1602, 1602).
 */
#ifndef ADVAUDIO_FRAMERATE_H
#define ADVAUDIO_FRAMERATE_H

#include <cstdint>

namespace advaudio {

struct SamplesPerFrame
{
    uint64_t numerator = 0;
    uint64_t denominator = 1;
};

// sampleRate x scale / rate, reduced; 0/1 when rate or scale is 0.
SamplesPerFrame samplesPerFrameRatio(uint32_t sampleRate, uint32_t rate, uint32_t scale);

// Samples of the next frame; carry holds the remainder between calls.
uint64_t nextFrameSamples(const SamplesPerFrame &ratio, uint64_t &carry);

} // namespace advaudio

#endif
