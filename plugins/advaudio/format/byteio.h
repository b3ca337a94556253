/*
 * Bounded byte readers and writers shared by every format parser of the
 * advanced-audio plug-in.
 *
 * A ByteReader carries the bytes that remain of its buffer, chunk or packet.
 * Each read checks its length against them first: a read that does not fit
 * fails, leaves the reader where it was and marks it bad, so a parser may
 * read a run of fields and test ok() once at the end. Nothing is ever read
 * past the bound, whatever a length in the file claims.
 *
 * A ByteWriter does the same for building headers into a fixed buffer.
 */
#ifndef ADVAUDIO_BYTEIO_H
#define ADVAUDIO_BYTEIO_H

#include "kvxbytes.h"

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

class ByteReader
{
public:
    ByteReader(const uint8_t *data, size_t size) : m_data(data), m_left(size) {}

    size_t remaining() const { return m_left; }
    const uint8_t *current() const { return m_data; }
    bool ok() const { return m_ok; }

    bool skip(size_t n) { return take(n) != nullptr; }
    bool bytes(void *out, size_t n)
    {
        const uint8_t *p = take(n);
        if (p)
            std::memcpy(out, p, n);
        return p != nullptr;
    }
    // True when the next four bytes are the tag; consumes them then.
    bool tag(const char *fourcc)
    {
        if (m_left < 4 || std::memcmp(m_data, fourcc, 4) != 0)
            return false;
        return skip(4);
    }

    bool le16(uint16_t &v) { return get(v, loadLe16); }
    bool le32(uint32_t &v) { return get(v, loadLe32); }
    bool le64(uint64_t &v) { return get(v, loadLe64); }
    bool be16(uint16_t &v) { return get(v, loadBe16); }
    bool be32(uint32_t &v) { return get(v, loadBe32); }
    bool be64(uint64_t &v) { return get(v, loadBe64); }

private:
    const uint8_t *take(size_t n)
    {
        if (!m_ok || n > m_left) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t *p = m_data;
        m_data += n;
        m_left -= n;
        return p;
    }
    template <typename T> bool get(T &v, T (*load)(const uint8_t *))
    {
        const uint8_t *p = take(sizeof(T));
        if (p)
            v = load(p);
        return p != nullptr;
    }

    const uint8_t *m_data;
    size_t m_left;
    bool m_ok = true;
};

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
