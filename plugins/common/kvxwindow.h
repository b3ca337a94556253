/*
 * A read window over a byte source, so that walking many small chunks,
 * records or packet headers costs one read per window, not one per item.
 * Every range asked for is checked against the end the caller gives; the
 * bytes come back only when all of them are there.
 */
#ifndef KVXWINDOW_H
#define KVXWINDOW_H

#include "kvxsource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace kvx {

class ByteWindow
{
public:
    static constexpr size_t kDefaultBytes = 0x40000;

    explicit ByteWindow(size_t capacity = kDefaultBytes) : m_capacity(capacity) {}

    // Starts reading source up to end (its size, or less); empties the
    // window. false when the window's memory cannot be had.
    bool attach(ByteSource &source, uint64_t end)
    {
        detach();
        if (!m_buffer) {
            m_buffer.reset(new (std::nothrow) uint8_t[m_capacity]);
            if (!m_buffer)
                return false;
        }
        m_source = &source;
        m_end = end;
        return true;
    }
    // Forgets the source; the window's memory is kept for the next one.
    void detach()
    {
        m_source = nullptr;
        m_end = 0;
        m_offset = 0;
        m_bytes = 0;
    }
    // length bytes at offset, or nullptr when the range is empty, not inside
    // the end, larger than the window or the read fails. A range outside the
    // window reads ahead as much as the window holds, or only `ahead` bytes
    // (at least length) where the caller knows little more will be wanted
    // nearby. The pointer is valid until the next peek.
    const uint8_t *peek(uint64_t offset, size_t length, size_t ahead = SIZE_MAX)
    {
        if (!m_source || length == 0 || length > m_capacity)
            return nullptr;
        if (offset > m_end || length > m_end - offset)
            return nullptr;
        if (offset >= m_offset && offset - m_offset <= m_bytes && length <= m_bytes - (offset - m_offset))
            return m_buffer.get() + (offset - m_offset);
        const auto wanted = size_t(std::min<uint64_t>({m_end - offset, m_capacity, std::max(ahead, length)}));
        const int64_t got = m_source->readAt(offset, m_buffer.get(), wanted);
        if (got < int64_t(length)) {
            m_bytes = 0;
            return nullptr;
        }
        m_offset = offset;
        m_bytes = size_t(got);
        return m_buffer.get();
    }

private:
    size_t m_capacity;
    ByteSource *m_source = nullptr;
    uint64_t m_end = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_offset = 0;
    size_t m_bytes = 0;
};

} // namespace kvx

#endif
