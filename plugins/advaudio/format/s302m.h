/*
 * SMPTE ST 302M AES3 data frames: a 4-byte big-endian header (audio packet
 * size 16 bits, channel count code 2 bits, channel identification 8 bits,
 * bits-per-sample code 2 bits, alignment 4 bits) followed by the payload of
 * bit-reversed sample pairs with their V, U, C and F bits.
 *
 * A ".302" file is a run of such frames. All frames but the last have one
 * size; the last may be shorter (encoders end a stream on a short frame), so
 * a file's length is its whole frames plus what the tail frame's own header
 * says.
 */
#ifndef ADVAUDIO_S302M_H
#define ADVAUDIO_S302M_H

#include "kvxsource.h"

#include <cstddef>
#include <cstdint>

namespace advaudio {

constexpr uint32_t kS302MHeaderBytes = 4;
// Sample frames per 302M frame in files we write: one 25 fps frame at
// 48 kHz, which keeps eight 24-bit channels within the 16-bit packet size.
constexpr uint32_t kS302MWriteSamples = 1920;
// Sample frames of one AES3 block (channel-status block).
constexpr uint32_t kAes3BlockFrames = 192;

struct S302MParams
{
    uint32_t frameBytes = 0;   // payload + header
    uint32_t payloadBytes = 0;
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint32_t pairBytes = 0;    // bytes of one pair step (two samples)
    uint32_t samplesPerChannel = 0;

    // Delivered bytes of one sample: 16-bit frames give 16-bit samples,
    // every other depth 32-bit words.
    uint32_t deliveredBytes() const { return bits == 16 ? 2u : 4u; }
};

// Parses a header; false when it is short, empty or holds no whole sample.
bool ParseS302MHeader(const uint8_t *header, size_t length, S302MParams &params);

// Decodes the payload of one frame (header included in frame, frameLength
// bytes available): passes over skip sample frames, then writes at most want
// sample frames of params.channels delivered samples to out. Returns the
// sample frames written.
size_t unpackS302MFrame(const uint8_t *frame, size_t frameLength, const S302MParams &params, size_t skip,
                        size_t want, uint8_t *out);

// Builds one frame from interleaved delivered samples (16-bit for bits 16,
// 32-bit words for 20 and 24). channels 2, 4, 6 or 8. firstFrame: the
// stream's count of sample frames before this one, which places the F bit
// on the first sample of every 192-frame AES3 block. Returns the frame's
// bytes, 0 when the frame would not fit out or the layout cannot be framed.
size_t packS302MFrame(const uint8_t *samples, size_t frames, uint32_t channels, uint32_t bits, uint8_t *out,
                      size_t capacity, uint64_t firstFrame);

// True when a file holds 302M frames rather than plain PCM (which files
// written as ".302" hold): the first header parses with zero alignment
// bits and a payload of whole sample frames, and the frames tile the file
// exactly, a shorter last frame of the same layout included. first
// receives the first frame's parameters.
bool isS302MFile(kvx::ByteSource &source, S302MParams &first);

// Samples per channel in a file of frames shaped like first: whole frames,
// plus the tail frame when its header parses with the same layout.
uint64_t s302mFileSamples(kvx::ByteSource &source, const S302MParams &first);

} // namespace advaudio

#endif
