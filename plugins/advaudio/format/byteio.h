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

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace advaudio {

inline uint16_t loadLe16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t loadLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t loadLe64(const uint8_t *p) { return loadLe32(p) | uint64_t(loadLe32(p + 4)) << 32; }
inline uint16_t loadBe16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t loadBe32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t loadBe64(const uint8_t *p) { return uint64_t(loadBe32(p)) << 32 | loadBe32(p + 4); }

inline void storeLe16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void storeLe32(uint8_t *p, uint32_t v)
{
    storeLe16(p, uint16_t(v));
    storeLe16(p + 2, uint16_t(v >> 16));
}
inline void storeLe64(uint8_t *p, uint64_t v)
{
    storeLe32(p, uint32_t(v));
    storeLe32(p + 4, uint32_t(v >> 32));
}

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
