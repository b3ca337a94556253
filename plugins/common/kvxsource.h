/*
 * Positioned reads from whatever holds a media file: the one byte source of
 * every format layer. The plug-in objects open their files through the
 * utility library's file handles and mostly read through them (a handle
 * source); the GXF object, whose walk makes tens of thousands of small reads,
 * reads through a file source of its own, one positioned read instead of a
 * seek and a read. Tests, fuzzers, benchmarks and tools read a file by its
 * path or bytes in memory. A parser asks for a range and gets the bytes
 * that exist; it never assumes more than came back. A source is used by one
 * thread at a time.
 */
#ifndef KVXSOURCE_H
#define KVXSOURCE_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvx {

class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // The size of the file in bytes; -1 when unknown.
    virtual int64_t size() const = 0;
    // Reads up to len bytes at offset; the count read (short or 0 at the
    // end), -1 on a read error.
    virtual int64_t readAt(uint64_t offset, void *buffer, size_t len) = 0;
};

// Bytes in memory (tests, fuzzers, a header block).
class MemorySource : public ByteSource
{
public:
    MemorySource(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    int64_t size() const override { return int64_t(m_size); }
    int64_t readAt(uint64_t offset, void *buffer, size_t len) override
    {
        if (len == 0 || offset >= m_size)
            return 0;
        const size_t take = len < m_size - offset ? len : size_t(m_size - offset);
        std::memcpy(buffer, m_data + offset, take);
        return int64_t(take);
    }

private:
    const uint8_t *m_data;
    size_t m_size;
};

// A file by its path, for the tools around the plug-ins and the GXF
// object's reads. Its size is asked anew each time, so a file that grows is
// read further.
class FileSource : public ByteSource
{
public:
    FileSource() = default;
    explicit FileSource(const std::string &path) { open(path); }
    ~FileSource() override { close(); }
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    bool open(const std::string &path)
    {
        close();
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        return m_fd >= 0;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    bool isOpen() const { return m_fd >= 0; }

    int64_t size() const override
    {
        struct stat st;
        return m_fd >= 0 && fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
    }
    int64_t readAt(uint64_t offset, void *buffer, size_t len) override
    {
        if (m_fd < 0 || offset > uint64_t(INT64_MAX))
            return -1;
        size_t done = 0;
        while (done < len) {
            const ssize_t n = pread(m_fd, static_cast<uint8_t *>(buffer) + done, len - done, off_t(offset + done));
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

private:
    int m_fd = -1;
};

} // namespace kvx

#endif
