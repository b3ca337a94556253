// A growable FIFO of bytes: appended at the back, taken from the front.
// Allocation failures are results, not exceptions; its size never passes
// 0xFFFFFFFF bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kvaudio {

class ByteQueue
{
public:
    ByteQueue() = default;
    ~ByteQueue() { free(m_data); }
    ByteQueue(const ByteQueue &) = delete;
    ByteQueue &operator=(const ByteQueue &) = delete;

    uint8_t *data() { return m_data; }
    uint32_t size() const { return m_size; }
    bool allocated() const { return m_data != nullptr; }

    // Makes room for bytes in all; false when that cannot be had.
    bool reserve(uint64_t bytes)
    {
        if (bytes > 0xFFFFFFFFu)
            return false;
        if (m_data && bytes <= m_capacity)
            return true;
        const uint64_t grown = bytes < uint64_t(m_capacity) * 2 ? uint64_t(m_capacity) * 2 : bytes;
        const uint64_t size = grown > 0xFFFFFFFFu ? bytes : grown;
        uint8_t *data = static_cast<uint8_t *>(realloc(m_data, size_t(size ? size : 1)));
        if (!data)
            return false;
        m_data = data;
        m_capacity = uint32_t(size);
        return true;
    }
    // Appends bytes (zeros when data is NULL); false and unchanged when it
    // cannot grow.
    bool append(const uint8_t *data, uint64_t bytes)
    {
        if (!reserve(uint64_t(m_size) + bytes))
            return false;
        if (data)
            memcpy(m_data + m_size, data, size_t(bytes));
        else
            memset(m_data + m_size, 0, size_t(bytes));
        m_size += uint32_t(bytes);
        return true;
    }
    void dropFront(uint32_t bytes)
    {
        if (bytes >= m_size) {
            m_size = 0;
            return;
        }
        memmove(m_data, m_data + bytes, m_size - bytes);
        m_size -= bytes;
    }
    void dropBack(uint32_t bytes) { m_size = bytes >= m_size ? 0 : m_size - bytes; }
    void release()
    {
        free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    uint8_t *m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

} // namespace kvaudio
