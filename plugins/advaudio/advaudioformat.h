/*
 * How the advanced-audio object fills an audio record for PCM: stored
 * samples are the file's (20 and 24-bit in three bytes), delivered samples
 * are the same for 8, 16 and 32 bits and 32-bit words for three-byte
 * samples, in both directions, so what a read delivers a write takes back.
 */
#ifndef ADVAUDIOFORMAT_H
#define ADVAUDIOFORMAT_H

#include <hkxrecords.h>

#include <cstdint>

// Bytes of one stored sample of a bit depth.
uint32_t storedSampleBytes(uint32_t bits);
// Bytes of one delivered sample of a bit depth.
uint32_t deliveredSampleBytes(uint32_t bits);
// Bytes of one stored frame of a record (all channels).
uint32_t storedFrameBytes(const HKXAUDIO &audio);

// Plain PCM record: channels, rates, depth and the frame sizes, bytes per
// second, scale and rate words that follow from them.
void applyPcmLayout(HKXAUDIO &audio, uint32_t channels, uint32_t sampleRate, uint32_t bits);

// Records of more than two channels become WAVE_FORMAT_EXTENSIBLE in the
// record's own packing (valid bits at 20, mask at 24, PCM GUID at 28).
void setExtensible(HKXAUDIO &audio, uint32_t channelMask);

#endif
