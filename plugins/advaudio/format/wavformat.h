/*
 * RIFF/WAVE vocabulary shared by the WAV reader and writer: chunk tags,
 * format tags, the sub-format GUIDs and the format description both sides
 * exchange with the media-file object. The fmt chunk's vocabulary and its
 * reading are those every WAV reader here shares (wavfmt.h).
 */
#ifndef ADVAUDIO_WAVFORMAT_H
#define ADVAUDIO_WAVFORMAT_H

#include "wavfmt.h"

#include <cstdint>

namespace advaudio {

using wavfmt::kExtensibleFmtSize;
using wavfmt::kPcmFmtSize;
using wavfmt::kSubFormatGuid;
using wavfmt::kWaveFormatExtensible;
using wavfmt::kWaveFormatFloat;
using wavfmt::kWaveFormatPcm;
using wavfmt::WavFormat;

constexpr uint32_t kMaxWavChannels = wavfmt::kMaxChannels;
constexpr uint32_t kMaxWavSampleRate = wavfmt::kMaxSampleRate;

constexpr uint32_t kBextBodySize = 608;
constexpr uint32_t kBextDescriptionSize = 256;
constexpr uint32_t kBextOriginatorSize = 32;
constexpr uint32_t kBextOriginatorReferenceSize = 32;
constexpr uint32_t kBextTimeReferenceOffset = 338;
constexpr uint32_t kBextVersionOffset = 346;
constexpr uint32_t kBextSamplesPerSecond = 48000;

} // namespace advaudio

#endif
