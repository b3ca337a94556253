/*
 * Where the GXF reader gets its bytes: positional reads on one open file.
 * The plug-in object supplies a source over its own file handle; tests and
 * tools use GxfFileSource. A source is used by one thread at a time (the
 * reader's caller holds the object's lock).
 */
#ifndef GXFSOURCE_H
#define GXFSOURCE_H

#include <cstddef>
#include <cstdint>
#include <string>

class GxfSource
{
public:
    virtual ~GxfSource() = default;
    // The file size in bytes, or -1 when unknown.
    virtual int64_t size() const = 0;
    // Reads up to len bytes at offset; the bytes read (short at the end of
    // the file), or -1 on a read error.
    virtual int64_t readAt(uint64_t offset, void *buffer, size_t len) = 0;
};

class GxfFileSource : public GxfSource
{
public:
    GxfFileSource() = default;
    ~GxfFileSource() override;
    GxfFileSource(const GxfFileSource &) = delete;
    GxfFileSource &operator=(const GxfFileSource &) = delete;

    bool open(const std::string &path);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    int64_t size() const override { return m_size; }
    int64_t readAt(uint64_t offset, void *buffer, size_t len) override;

private:
    int m_fd = -1;
    int64_t m_size = -1;
};

// A source over bytes in memory (fuzzing, fixtures built in tests).
class GxfMemorySource : public GxfSource
{
public:
    GxfMemorySource(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    int64_t size() const override { return int64_t(m_size); }
    int64_t readAt(uint64_t offset, void *buffer, size_t len) override;

private:
    const uint8_t *m_data;
    size_t m_size;
};

#endif
