/*
 * Audio of GXF clips: every channel is a mono track; PCM tracks hold 16- or
 * 24-bit samples, compressed tracks carry AC-3 or E-AC-3 as SMPTE 337 data
 * bursts split across the two tracks of a pair. Each pair decodes into a
 * window of 16-bit stereo samples that only moves forward.
 */
#ifndef GXFAUDIO_H
#define GXFAUDIO_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Decodes one AC-3 or E-AC-3 sync frame into interleaved 16-bit samples.
class GxfAC3Decoder
{
public:
    virtual ~GxfAC3Decoder() = default;
    // Appends the decoded samples to out and gives their channel count;
    // false when the frame does not decode.
    virtual bool decode(const uint8_t *frame, size_t length, std::vector<int16_t> &out, int &channels) = 0;
    virtual void reset() = 0;
};
using GxfAC3DecoderFactory = std::unique_ptr<GxfAC3Decoder> (*)();

struct GxfAC3Pair {
    std::unique_ptr<GxfAC3Decoder> decoder;
    std::vector<int16_t> held; // stereo frames
    uint64_t firstHeld = 0;
    uint32_t nextBlock = 0xFFFFFFFF;
    bool noBursts = false;
    bool taggedPcm = false;
    bool decoderFailed = false;

    uint64_t heldFrames() const { return held.size() / 2; }
};

constexpr uint32_t kGxfBurstPayloadMax = 131072;

// Length of the AC-3 or E-AC-3 sync frame at the start of bytes, or 0.
size_t gxfAC3FrameBytes(const uint8_t *bytes, size_t length);

#endif
