// One file of the utility library's file layer, closed when it goes out of
// scope, and a byte source of its bytes. The exact reads fail on a short read.
#ifndef WEBPFILE_H
#define WEBPFILE_H

#include "kvxsource.h"

#include <zivereraz.h>

#include <cstdint>

class WebPFile : public kvx::ByteSource
{
public:
    WebPFile() = default;
    ~WebPFile() override { close(); }
    WebPFile(const WebPFile &) = delete;
    WebPFile &operator=(const WebPFile &) = delete;
    WebPFile(WebPFile &&other) noexcept;
    WebPFile &operator=(WebPFile &&other) noexcept;

    // Open an existing file for reading (shared read).
    bool openRead(const char *path);
    // Delete any file of that name and create it for reading and writing.
    bool create(const char *path);
    void close();
    bool isOpen() const { return m_handle != KVOS_INVALID_HANDLE; }

    // The 64-bit size, -1 on failure.
    int64_t size() const override;
    // Reads up to len bytes at offset; the count read, -1 on failure.
    int64_t readAt(uint64_t offset, void *buffer, size_t len) override;
    // Moves the file position to offset.
    bool seek(uint64_t offset) const;
    // Reads exactly length bytes at the file position.
    bool readExact(void *buffer, uint32_t length) const;
    // Reads exactly length bytes at offset.
    bool readExactAt(uint64_t offset, void *buffer, uint32_t length);
    // Appends exactly length bytes at the file position.
    bool write(const void *buffer, uint32_t length);

private:
    KVHANDLE m_handle = KVOS_INVALID_HANDLE;
};

#endif
