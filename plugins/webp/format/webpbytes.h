// Bounded little-endian reads over WebP bytes and the container's tags.
// Every read of a length, count or offset from a file goes through these.
#ifndef WEBPBYTES_H
#define WEBPBYTES_H

#include "kvxbytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Chunk and container tags as 32-bit words of their four bytes in file order.
constexpr uint32_t webpTag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

enum WebPTag : uint32_t {
    kTagRIFF = webpTag("RIFF"),
    kTagWEBP = webpTag("WEBP"),
    kTagVP8 = webpTag("VP8 "),
    kTagVP8L = webpTag("VP8L"),
    kTagVP8X = webpTag("VP8X"),
    kTagANIM = webpTag("ANIM"),
    kTagANMF = webpTag("ANMF"),
    kTagALPH = webpTag("ALPH"),
    kTagXMP = webpTag("XMP ")
};

constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kAnmfHeaderBytes = 16;
constexpr uint8_t kVP8LSignature = 0x2F;

// Chunk payloads and records are padded to an even size.
constexpr uint64_t webpEven(uint64_t size)
{
    return size + (size & 1);
}

// The VP8 key-frame start code at bytes 3-5 of a "VP8 " payload.
inline bool webpHasVP8StartCode(const uint8_t *payload)
{
    return payload[3] == 0x9D && payload[4] == 0x01 && payload[5] == 0x2A;
}

#endif
