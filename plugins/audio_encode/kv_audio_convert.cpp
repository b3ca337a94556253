// Decoder sample formats to interleaved signed 16-bit, and the exported
// channel-pair widening of interleaved PCM.
//
// Float samples are scaled by 32767, truncated toward zero and saturated:
// decoders overshoot full scale slightly, and wrapping would turn such a
// peak into a full-scale click. Unsigned 8-bit samples lose their 128 offset.
#include "kv_audio_convert.h"
#include "kv_audio_encode.h"

#include <algorithm>

namespace kvaudio {
namespace {

constexpr float kFloatScale = 32767.0f;
constexpr double kDoubleScale = 32767.0;
constexpr uint32_t kMaxCopyChannels = 8;

// Flipping the top bit removes the offset before the shift: 0 becomes -32768, 128 becomes 0 and
// 255 becomes 32512.
inline int16_t toS16(uint8_t x) { return static_cast<int16_t>((x ^ 0x80u) << 8); }
inline int16_t toS16(int16_t x) { return x; }
// Keeps the upper 16 bits, which rounds down rather than toward zero: -1 stays -1.
inline int16_t toS16(int32_t x) { return static_cast<int16_t>(x >> 16); }

// Both range tests come before the integer cast because casting an out-of-range float is
// undefined. A sample of 1.5 scales to 49150.5 and gives 32767; -0.5 scales to -16383.5 and gives
// -16383. NaN fails both comparisons and reaches the last line.
template <typename F>
inline int16_t saturate(F scaled)
{
    if (scaled >= F(32767))
        return 32767;
    if (scaled > F(-32768))
        return static_cast<int16_t>(static_cast<int32_t>(scaled));
    return scaled == scaled ? -32768 : 0; // NaN becomes silence
}
inline int16_t toS16(float x) { return saturate(x * kFloatScale); }
inline int16_t toS16(double x) { return saturate(x * kDoubleScale); }

template <typename T>
void convertTyped(int16_t *out, uint32_t outChannels, const void *const *src, uint32_t stride, uint32_t frames)
{
    // The common stereo case writes both channels in one contiguous pass.
    if (outChannels == 2 && stride == 1 && src[0] && src[1]) {
        const T *l = static_cast<const T *>(src[0]);
        const T *r = static_cast<const T *>(src[1]);
        for (uint32_t i = 0; i < frames; ++i) {
            out[2 * i] = toS16(l[i]);
            out[2 * i + 1] = toS16(r[i]);
        }
        return;
    }
    // Also serves stereo when a source is NULL or the samples are interleaved.
    for (uint32_t c = 0; c < outChannels; ++c) {
        if (!src[c])
            continue;
        const T *s = static_cast<const T *>(src[c]);
        int16_t *o = out + c;
        for (uint32_t i = 0; i < frames; ++i)
            o[size_t(i) * outChannels] = toS16(s[size_t(i) * stride]);
    }
}

} // namespace

uint32_t bytesPerSample(uint32_t format)
{
    static const uint8_t bytes[kSampleFormatCount] = {1, 2, 4, 4, 8, 1, 2, 4, 4, 8};
    return format < kSampleFormatCount ? bytes[format] : 0;
}

bool convertFrames(int16_t *out, uint32_t outChannels, const void *const *src, uint32_t format, uint32_t stride,
                   uint32_t frames)
{
    // The remainder folds a planar format onto its interleaved twin, since only the stride tells
    // the two apart: 8 and 3 both select float. An unknown number is mapped to 10, which no case
    // takes.
    switch (format < kSampleFormatCount ? format % kFirstPlanarFormat : kSampleFormatCount) {
    case 0: convertTyped<uint8_t>(out, outChannels, src, stride, frames); return true;
    case 1: convertTyped<int16_t>(out, outChannels, src, stride, frames); return true;
    case 2: convertTyped<int32_t>(out, outChannels, src, stride, frames); return true;
    case 3: convertTyped<float>(out, outChannels, src, stride, frames); return true;
    case 4: convertTyped<double>(out, outChannels, src, stride, frames); return true;
    default: return false;
    }
}

} // namespace kvaudio

using kvaudio::convertFrames;
using kvaudio::isPlanarFormat;

// The right pointer comes before the left in the parameters, and src puts them back in order. room
// is in bytes and a stereo frame takes 4, so room 4099 allows 1024 frames and a result of 4096.
uint32_t CopyAudioType(uint16_t *out, void *right, void *left, uint32_t format, uint32_t samples, uint32_t room,
                       uint32_t stride)
{
    if (!out || !right || !left || stride == 0)
        return 0;
    const uint32_t frames = std::min(samples, room / 4);
    const void *src[2] = {left, right};
    if (!convertFrames(reinterpret_cast<int16_t *>(out), 2, src, format, isPlanarFormat(format) ? 1 : stride, frames))
        return 0;
    return frames * 4;
}

// The pointers arrive in swapped pairs, odd channel first, and src restores channel order. With 6
// channels a frame takes 12 bytes, so room 4096 holds 341 frames and the call returns 4092. A NULL
// channel inside the count keeps its old output slots, though its bytes are counted in the result.
uint32_t CopyAudioType(uint16_t *out, void *ch1, void *ch0, void *ch3, void *ch2, void *ch5, void *ch4, void *ch7,
                       void *ch6, uint32_t format, uint32_t samples, uint32_t room, uint32_t channels)
{
    if (!out || channels < 1 || channels > kvaudio::kMaxCopyChannels)
        return 0;
    const uint32_t frames = std::min(samples, room / (2 * channels));
    const void *src[kvaudio::kMaxCopyChannels] = {ch0, ch1, ch2, ch3, ch4, ch5, ch6, ch7};
    std::fill(src + channels, src + kvaudio::kMaxCopyChannels, nullptr);
    if (!convertFrames(reinterpret_cast<int16_t *>(out), channels, src, format,
                       isPlanarFormat(format) ? 1 : channels, frames))
        return 0;
    return frames * channels * 2;
}

uint32_t AudioDeinterleave16nchanto32stereo(uint8_t *in, uint32_t *out, uint32_t firstChannel, uint32_t channels,
                                            uint32_t samples, uint32_t littleEndian)
{
    if (samples == 0)
        return 0;
    // channels < 2 is tested first, because channels - 2 would otherwise wrap to a huge unsigned
    // value and let a bad firstChannel through.
    if (!in || !out || channels < 2 || firstChannel > channels - 2)
        return static_cast<uint32_t>(kvAudioErrArgument);
    const size_t frameBytes = size_t(channels) * 2;
    const uint8_t *p = in + size_t(firstChannel) * 2;
    for (uint32_t i = 0; i < samples; ++i, p += frameBytes, out += 2) {
        for (int c = 0; c < 2; ++c) {
            const uint32_t b0 = p[2 * c], b1 = p[2 * c + 1];
            // The 16-bit sample lands in bits 8 to 23 of the output word in either byte order:
            // little-endian bytes 34 12 give 0x00123400.
            out[c] = littleEndian ? (b0 << 8 | b1 << 16) : (b0 << 16 | b1 << 8);
        }
    }
    return 0;
}

int KVAudioDeinterleaveBWF24nchanto32stereo(uint8_t *in, uint32_t *out, uint32_t firstChannel, uint32_t channels,
                                           uint32_t samples, int littleEndian)
{
    if (samples == 0)
        return 0;
    if (!in || !out || channels < 2 || firstChannel > channels - 2)
        return kvAudioErrArgument;
    const size_t frameBytes = size_t(channels) * 3;
    const uint8_t *p = in + size_t(firstChannel) * 3;
    for (uint32_t i = 0; i < samples; ++i, p += frameBytes, out += 2) {
        for (int c = 0; c < 2; ++c) {
            const uint32_t b0 = p[3 * c], b1 = p[3 * c + 1], b2 = p[3 * c + 2];
            // Here the sample fills bits 8 to 31 and the low byte is zero: little-endian bytes 56
            // 34 12 give 0x12345600.
            out[c] = littleEndian ? (b0 << 8 | b1 << 16 | b2 << 24) : (b2 << 8 | b1 << 16 | b0 << 24);
        }
    }
    return 0;
}
