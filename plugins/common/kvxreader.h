/*
 * The bounded reader of every format layer: big- and little-endian fields
 * read in turn from a byte span (a header, chunk or packet). It keeps the
 * bytes that remain; a read past them yields zero, marks the reader failed
 * and leaves nothing to read, instead of touching memory beyond the span
 * whatever a length in the file claims. A parser checks ok() (or left())
 * once after a group of reads.
 */
#ifndef KVXREADER_H
#define KVXREADER_H

#include "kvxbytes.h"

#include <cstddef>
#include <cstdint>

namespace kvx {

class ByteReader
{
public:
    ByteReader(const uint8_t *data, size_t size) : m_data(data), m_left(size) {}

    size_t left() const { return m_left; }
    bool ok() const { return m_ok; }
    const uint8_t *here() const { return m_data; }

    uint8_t u8() { const uint8_t *p = take(1); return p ? p[0] : 0; }
    uint16_t be16() { const uint8_t *p = take(2); return p ? loadBe16(p) : 0; }
    uint16_t le16() { const uint8_t *p = take(2); return p ? loadLe16(p) : 0; }
    uint32_t be32() { const uint8_t *p = take(4); return p ? loadBe32(p) : 0; }
    uint32_t le32() { const uint8_t *p = take(4); return p ? loadLe32(p) : 0; }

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

} // namespace kvx

#endif
