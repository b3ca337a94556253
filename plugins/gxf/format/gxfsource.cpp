/*
 * Serves positional reads from a file descriptor or from a block of memory. Both return a short
 * count at the end of the data, and only the file version can return -1.
 */
#include "gxfsource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

GxfFileSource::~GxfFileSource()
{
    close();
}

bool GxfFileSource::open(const std::string &path)
{
    close();
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat st;
    // A failed fstat leaves the file open with size -1, and open still succeeds.
    m_size = fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
    return true;
}

void GxfFileSource::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = -1;
}

int64_t GxfFileSource::readAt(uint64_t offset, void *buffer, size_t len)
{
    if (m_fd < 0 || offset > uint64_t(INT64_MAX))
        return -1;
    size_t done = 0;
    // pread may deliver less than asked, so the loop runs until len bytes, the end of the file or
    // an error.
    while (done < len) {
        ssize_t n = pread(m_fd, static_cast<uint8_t *>(buffer) + done, len - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

int64_t GxfMemorySource::readAt(uint64_t offset, void *buffer, size_t len)
{
    if (offset >= m_size)
        return 0;
    // With size 100, offset 90 and len 32 this gives 10; the check above keeps the subtraction
    // from wrapping.
    size_t n = len < m_size - offset ? len : size_t(m_size - offset);
    memcpy(buffer, m_data + offset, n);
    return int64_t(n);
}
