/*
 * Computes the byte sizes and record fields for PCM audio. Stored sizes describe the file,
 * delivered sizes the exchange with the library, and applyPcmLayout builds the record on the
 * delivered ones. setExtensible reads the channels and depth already in the record, so it has to
 * run after applyPcmLayout, which resets the tag to plain PCM.
 */
#include "advaudioformat.h"

#include <wavformat.h>

#include <cstring>

uint32_t storedSampleBytes(uint32_t bits)
{
    return bits == 20 || bits == 24 ? 3u : (bits + 7u) / 8u;
}

uint32_t deliveredSampleBytes(uint32_t bits)
{
    // Two channels of 24 bits take 6 bytes stored and 8 delivered.
    const uint32_t stored = storedSampleBytes(bits);
    return stored == 3 ? 4u : stored;
}

uint32_t storedFrameBytes(const HKXAUDIO &audio)
{
    return audio.channels * storedSampleBytes(audio.bitsPerSample);
}

void applyPcmLayout(HKXAUDIO &audio, uint32_t channels, uint32_t sampleRate, uint32_t bits)
{
    audio.formatTag = advaudio::kWaveFormatPcm;
    audio.channels = uint16_t(channels);
    audio.samplesPerSec = sampleRate;
    audio.bitsPerSample = uint16_t(bits);
    audio.blockAlign = uint16_t(channels * deliveredSampleBytes(bits));
    audio.avgBytesPerSec = sampleRate * audio.blockAlign;
    audio.privateBytes = 0;
    audio.scale = audio.blockAlign;
    audio.rate = audio.avgBytesPerSec;
    audio.sampleSize = audio.blockAlign;
}

void setExtensible(HKXAUDIO &audio, uint32_t channelMask)
{
    if (audio.channels <= 2) {
        audio.formatTag = advaudio::kWaveFormatPcm;
        audio.privateBytes = 0;
        return;
    }
    audio.formatTag = advaudio::kWaveFormatExtensible;
    // Two bytes of valid bits, four of mask and sixteen of GUID.
    audio.privateBytes = 22;
    audio.codec.extensible.validBits = audio.bitsPerSample;
    audio.codec.extensible.channelMask = channelMask;
    std::memcpy(audio.codec.extensible.subFormat, advaudio::kSubFormatGuid, sizeof advaudio::kSubFormatGuid);
}
