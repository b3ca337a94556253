/*
 * Sample conversion between the frames stored in a file and the frames the
 * media-file library exchanges.
 *
 * Stored samples are 1, 2 or 4-byte integers, 3-byte (20 and 24-bit)
 * integers, or 32 or 64-bit IEEE floats. Delivered samples are 8 and 16-bit as
 * stored, everything else as 32-bit words: 3-byte samples in bits 8-31,
 * floats as the board takes them too (floatsamples.h: scaled to the full
 * 32-bit range, rounded and saturated, not a number as silence).
 * Written 32-bit words are stored as their top three bytes.
 */
#ifndef ADVAUDIO_PCMCONVERT_H
#define ADVAUDIO_PCMCONVERT_H

#include <cstddef>
#include <cstdint>

namespace advaudio {

struct SampleLayout
{
    uint32_t channels = 2;
    uint32_t storedBytes = 2; // bytes of one stored sample
    bool isFloat = false;

    uint32_t storedFrameBytes() const { return channels * storedBytes; }
    uint32_t deliveredBytes() const { return storedBytes == 3 || isFloat ? 4u : storedBytes; }
};

// All channels, frame by frame. Both return how many float samples were not
// a number (delivered as silence).
size_t deliverAllChannels(const uint8_t *stored, uint8_t *out, size_t frames, const SampleLayout &layout);

// One channel pair as two-channel frames; the right channel is zero when the
// pair holds only the last channel of an odd count.
size_t deliverPair(const uint8_t *stored, uint8_t *out, size_t frames, const SampleLayout &layout, uint32_t pair);

// Stores two-channel delivered frames of one pair into interleaved stored
// frames (16-bit copied, 32-bit words cut to their top three bytes when the
// layout stores 3 bytes).
void storePair(const uint8_t *in, uint8_t *stored, size_t frames, const SampleLayout &layout, uint32_t pair);

// All channels at once, as storePair.
void storeAllChannels(const uint8_t *in, uint8_t *stored, size_t frames, const SampleLayout &layout);

} // namespace advaudio

#endif
