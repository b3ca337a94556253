/*
 * A ByteSource over a file path, for the tools around the plug-in (tests,
 * fuzzer, benchmark); the plug-in itself reads through the utility
 * library's handles.
 */
#ifndef ADVAUDIO_FILESOURCE_H
#define ADVAUDIO_FILESOURCE_H

#include "bytesource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace advaudio {

class FileSource : public ByteSource
{
public:
    explicit FileSource(const char *path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~FileSource() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int64_t size() override
    {
        struct stat st;
        return m_fd >= 0 && fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
    }
    int64_t readAt(uint64_t offset, void *buffer, size_t n) override
    {
        size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(m_fd, static_cast<char *>(buffer) + done, n - done, off_t(offset + done));
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += size_t(got);
        }
        return int64_t(done);
    }

private:
    int m_fd;
};

} // namespace advaudio

#endif
