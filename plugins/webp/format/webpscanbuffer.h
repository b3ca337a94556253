// CWebPScanBuffer: a 256 KiB read window over one open file, so that walking
// many small chunks or records costs one read per window, not one per item.
#ifndef WEBPSCANBUFFER_H
#define WEBPSCANBUFFER_H

#include "webpfile.h"

#include <cstdint>
#include <memory>

class CWebPScanBuffer
{
public:
    static constexpr uint32_t kWindowBytes = 0x40000;

    // Starts reading file, whose size is size; empties the window. 0 or
    // 0xE8022007 when the window cannot be allocated.
    uint32_t Attach(const WebPFile *file, uint64_t size);
    // Forgets the file; the window's memory is kept for the next file.
    void Detach();
    // length bytes of the file at offset, or null when the range is not
    // inside the file, is empty or larger than the window, or the read fails.
    // The pointer is valid until the next Peek.
    const uint8_t *Peek(uint64_t offset, uint32_t length);

private:
    const WebPFile *m_file = nullptr;
    uint64_t m_fileSize = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_windowOffset = 0;
    uint32_t m_windowBytes = 0;
};

#endif
