// Frame headers of the compressed audio formats the wrapper frames itself.
#pragma once

#include <cstdint>

namespace kvaudio {

constexpr uint32_t kAdtsHeaderBytes = 7;            // without CRC
constexpr uint32_t kAdtsHeaderWithCrcBytes = 9;
constexpr uint32_t kAdtsMaxFrameBytes = 0x1FFF;     // 13-bit frame length

// ADTS header length (7 or 9) when data starts with an ADTS sync and holds
// at least the header, else 0.
uint32_t adtsHeaderLength(const uint8_t *data, uint32_t size);
// Frame length from an ADTS header, 0 when data holds no header.
uint32_t adtsFrameLength(const uint8_t *data, uint32_t size);
// Sample rate of an ADTS sampling-frequency index; 0 for the indexes 13-15.
uint32_t adtsSampleRate(uint32_t index);
// Sampling-frequency index of a rate in the ADTS table, -1 when not there.
int adtsRateIndex(uint32_t sampleRate);
// Writes a 7-byte ADTS header for one AAC-LC raw data block of payload bytes.
void writeAdtsHeader(uint8_t *header, int rateIndex, uint32_t channels, uint32_t payload);

// Offset of the first AC-3 or E-AC-3 sync word in data, size when none.
uint32_t ac3SyncOffset(const uint8_t *data, uint32_t size);
// Frame length from an AC-3 or E-AC-3 sync frame header, 0 when invalid.
uint32_t ac3FrameLength(const uint8_t *data, uint32_t size);

} // namespace kvaudio
