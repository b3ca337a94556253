/*
 * Reads a byte range through a library handle by one seek followed by reads of at most 1 GiB each,
 * which moves the handle's own position.
 */
#include "gxfkvossource.h"

#include <algorithm>

namespace {
// kvOSReadFile moves at most 32 bits of bytes at a time.
constexpr size_t kLargestRead = 0x40000000;
}

void GxfKvosSource::attach(KVHANDLE file)
{
    m_file = file;
    // The size is taken once here; later growth of the file does not show in size().
    m_size = file == KVOS_INVALID_HANDLE ? -1 : kvOSGetFileSizeEx(file);
}

int64_t GxfKvosSource::readAt(uint64_t offset, void *buffer, size_t len)
{
    if (m_file == KVOS_INVALID_HANDLE || offset > uint64_t(INT64_MAX)
        || kvOSSeek(m_file, int64_t(offset), KVOS_FILE_BEGIN) < 0)
        return -1;
    size_t done = 0;
    while (done < len) {
        uint32_t want = uint32_t(std::min(len - done, kLargestRead));
        uint32_t got = 0;
        if (!kvOSReadFile(m_file, static_cast<uint8_t *>(buffer) + done, want, &got, nullptr))
            return -1;
        done += got;
        // A short read is taken as the end of the file, and the bytes gathered so far are
        // returned.
        if (got < want)
            break;
    }
    return int64_t(done);
}
