/*
 * Positioned reads from whatever holds a file: the media-file object reads
 * through the utility library's file handles (or a segment list), tests and
 * the fuzzer through a file or a buffer. A parser asks for a range and gets
 * the bytes that exist; it never assumes more than came back.
 */
#ifndef ADVAUDIO_BYTESOURCE_H
#define ADVAUDIO_BYTESOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace advaudio {

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Size of the file in bytes; -1 when unknown.
    virtual int64_t size() = 0;
    // Reads up to n bytes at offset; returns the count read (0 at the end),
    // -1 on a read error.
    virtual int64_t readAt(uint64_t offset, void *buffer, size_t n) = 0;
};

// A source over bytes in memory (tests, fuzzer, a header block).
class MemorySource : public ByteSource
{
public:
    MemorySource(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    int64_t size() override { return int64_t(m_size); }
    int64_t readAt(uint64_t offset, void *buffer, size_t n) override
    {
        if (n == 0 || offset >= m_size)
            return 0;
        size_t take = n < m_size - offset ? n : size_t(m_size - offset);
        std::memcpy(buffer, m_data + offset, take);
        return int64_t(take);
    }

private:
    const uint8_t *m_data;
    size_t m_size;
};

} // namespace advaudio

#endif
