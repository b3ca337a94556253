/*
 * Bounded reads of big- and little-endian integers from a byte span.
 *
 * Every GXF structure the reader parses goes through one GxfBytes: it keeps
 * the bytes that remain, and a read past them yields zero and marks the
 * cursor failed instead of touching memory beyond the span. A parser checks
 * ok() (or left()) once after a group of reads.
 */
#ifndef GXFBYTES_H
#define GXFBYTES_H

#include "kvxbytes.h"

#include <cstddef>
#include <cstdint>

class GxfBytes
{
public:
    GxfBytes(const uint8_t *data, size_t size) : m_data(data), m_left(size) {}

    size_t left() const { return m_left; }
    bool ok() const { return m_ok; }
    const uint8_t *here() const { return m_data; }

    uint8_t u8() { const uint8_t *p = take(1); return p ? p[0] : 0; }
    uint16_t be16() { const uint8_t *p = take(2); return p ? kvx::loadBe16(p) : 0; }
    uint16_t le16() { const uint8_t *p = take(2); return p ? kvx::loadLe16(p) : 0; }
    uint32_t be32() { const uint8_t *p = take(4); return p ? kvx::loadBe32(p) : 0; }
    uint32_t le32() { const uint8_t *p = take(4); return p ? kvx::loadLe32(p) : 0; }

    // The next n bytes, or nullptr (and failed) when fewer remain.
    const uint8_t *take(size_t n)
    {
        if (n > m_left) {
            m_ok = false;
            m_data += m_left;
            m_left = 0;
            return nullptr;
        }
        const uint8_t *p = m_data;
        m_data += n;
        m_left -= n;
        return p;
    }
    bool skip(size_t n) { return take(n) != nullptr; }

private:
    const uint8_t *m_data;
    size_t m_left;
    bool m_ok = true;
};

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
