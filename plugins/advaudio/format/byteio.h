/*
 * The byte loads of the advanced-audio format parsers (fields are read with
 * the plug-ins' bounded kvx::ByteReader), and a bounded writer for building
 * headers into a fixed buffer: a write that does not fit fails, leaves the
 * writer where it was and marks it bad, so a builder may write a run of
 * fields and test ok() once at the end.
 */
#ifndef ADVAUDIO_BYTEIO_H
#define ADVAUDIO_BYTEIO_H

#include "kvxbytes.h"
#include "kvxreader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace advaudio {

using kvx::loadBe16;
using kvx::loadBe32;
using kvx::loadBe64;
using kvx::loadLe16;
using kvx::loadLe32;
using kvx::loadLe64;
using kvx::storeLe16;
using kvx::storeLe32;
using kvx::storeLe64;

class ByteWriter
{
public:
    ByteWriter(uint8_t *data, size_t size) : m_begin(data), m_data(data), m_left(size) {}

    size_t written() const { return size_t(m_data - m_begin); }
    bool ok() const { return m_ok; }
    uint8_t *current() { return m_data; }

    bool bytes(const void *in, size_t n)
    {
        uint8_t *p = take(n);
        if (p)
            std::memcpy(p, in, n);
        return p != nullptr;
    }
    bool zeros(size_t n)
    {
        uint8_t *p = take(n);
        if (p)
            std::memset(p, 0, n);
        return p != nullptr;
    }
    bool tag(const char *fourcc) { return bytes(fourcc, 4); }
    bool le16(uint16_t v) { return put(v, storeLe16); }
    bool le32(uint32_t v) { return put(v, storeLe32); }
    bool le64(uint64_t v) { return put(v, storeLe64); }

private:
    uint8_t *take(size_t n)
    {
        if (!m_ok || n > m_left) {
            m_ok = false;
            return nullptr;
        }
        uint8_t *p = m_data;
        m_data += n;
        m_left -= n;
        return p;
    }
    template <typename T> bool put(T v, void (*store)(uint8_t *, T))
    {
        uint8_t *p = take(sizeof(T));
        if (p)
            store(p, v);
        return p != nullptr;
    }

    uint8_t *m_begin;
    uint8_t *m_data;
    size_t m_left;
    bool m_ok = true;
};

} // namespace advaudio

#endif
