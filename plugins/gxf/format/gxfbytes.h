/*
 * Reads of the GXF structures: every one goes through the plug-ins' bounded
 * reader (kvx::ByteReader), or through the checked fixed-offset reads below.
 */
#ifndef GXFBYTES_H
#define GXFBYTES_H

#include "kvxbytes.h"
#include "kvxreader.h"

#include <cstddef>
#include <cstdint>

// A u32 read from a fixed offset of a checked span: offset + 4 <= size.
inline uint32_t gxfBE32(const uint8_t *data, size_t size, size_t offset)
{
    return offset <= size && size - offset >= 4 ? kvx::loadBe32(data + offset) : 0;
}
inline uint32_t gxfLE32(const uint8_t *data, size_t size, size_t offset)
{
    return offset <= size && size - offset >= 4 ? kvx::loadLe32(data + offset) : 0;
}

#endif
