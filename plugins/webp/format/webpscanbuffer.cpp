/*
 * Serves small reads from one buffered stretch of a file: Peek answers from the window when it
 * covers the range, else refills it starting at the asked offset, so a forward walk gains most.
 */
#include "webpscanbuffer.h"

#include "webperrors.h"

#include <algorithm>
#include <new>

uint32_t CWebPScanBuffer::Attach(const WebPFile *file, uint64_t size)
{
    Detach();
    if (!m_buffer) {
        m_buffer.reset(new (std::nothrow) uint8_t[kWindowBytes]);
        if (!m_buffer)
            return kWebPNoMemory;
    }
    m_file = file;
    m_fileSize = size;
    return kWebPOk;
}

void CWebPScanBuffer::Detach()
{
    m_file = nullptr;
    m_fileSize = 0;
    m_windowOffset = 0;
    m_windowBytes = 0;
}

const uint8_t *CWebPScanBuffer::Peek(uint64_t offset, uint32_t length)
{
    if (!m_file || !m_buffer || length == 0 || length > kWindowBytes)
        return nullptr;
    if (offset > m_fileSize || length > m_fileSize - offset)
        return nullptr;
    // The first two tests keep the unsigned subtractions from wrapping. With a window at 1000
    // holding 500 bytes, offset 1400 with length 100 is served from memory, while length 101
    // causes a refill.
    if (offset >= m_windowOffset && offset - m_windowOffset <= m_windowBytes &&
        length <= m_windowBytes - (offset - m_windowOffset))
        return m_buffer.get() + (offset - m_windowOffset);

    const auto wanted = uint32_t(std::min<uint64_t>(m_fileSize - offset, kWindowBytes));
    const int64_t got = m_file->readSomeAt(offset, m_buffer.get(), wanted);
    if (got < int64_t(length)) {
        // The read may have overwritten part of the buffer, so the old window must not be served
        // again.
        m_windowBytes = 0;
        return nullptr;
    }
    m_windowOffset = offset;
    m_windowBytes = uint32_t(got);
    return m_buffer.get();
}
