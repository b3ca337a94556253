/*
 * Wraps one file handle that a single object owns at a time. Opening or creating closes the handle
 * held before, and the read and write calls report success only for the full length.
 */
#include "webpfile.h"

#include "kvxhandlesource.h"

#include <utility>

namespace {

constexpr uint32_t kShareRead = 1;
constexpr uint32_t kAttributesNormal = 0x80;

} // namespace

WebPFile::WebPFile(WebPFile &&other) noexcept : m_handle(std::exchange(other.m_handle, KVOS_INVALID_HANDLE))
{
}

WebPFile &WebPFile::operator=(WebPFile &&other) noexcept
{
    if (this != &other) {
        close();
        // The source is left with the invalid handle, so its destructor does not close the file a
        // second time.
        m_handle = std::exchange(other.m_handle, KVOS_INVALID_HANDLE);
    }
    return *this;
}

bool WebPFile::openRead(const char *path)
{
    close();
    m_handle = kvOSCreateFile(path, KVOS_GENERIC_READ, kShareRead, nullptr, KVOS_OPEN_EXISTING,
                              kAttributesNormal, nullptr);
    return isOpen();
}

bool WebPFile::create(const char *path)
{
    close();
    kvOSDeleteFile(path);
    m_handle = kvOSCreateFile(path, KVOS_GENERIC_READ | KVOS_GENERIC_WRITE, kShareRead, nullptr,
                              KVOS_CREATE_ALWAYS, kAttributesNormal, nullptr);
    return isOpen();
}

void WebPFile::close()
{
    if (isOpen())
        kvOSCloseFile(m_handle);
    m_handle = KVOS_INVALID_HANDLE;
}

int64_t WebPFile::size() const
{
    return isOpen() ? kvOSGetFileSizeEx(m_handle) : -1;
}

bool WebPFile::seek(uint64_t offset) const
{
    // Larger offsets would turn negative in the signed call. Success means the position returned
    // is the one asked for.
    return isOpen() && offset <= uint64_t(INT64_MAX) &&
           kvOSSeek(m_handle, int64_t(offset), KVOS_FILE_BEGIN) == int64_t(offset);
}

int64_t WebPFile::readAt(uint64_t offset, void *buffer, size_t len)
{
    return kvx::HandleSource(m_handle).readAt(offset, buffer, len);
}

bool WebPFile::readExact(void *buffer, uint32_t length) const
{
    uint32_t got = 0;
    // The call can succeed with fewer bytes, as at the end of the file, so the count is compared
    // too.
    return isOpen() && kvOSReadFile(m_handle, buffer, length, &got, nullptr) && got == length;
}

bool WebPFile::readExactAt(uint64_t offset, void *buffer, uint32_t length)
{
    // A failed read gives -1, which equals no 32-bit length.
    return readAt(offset, buffer, length) == int64_t(length);
}

bool WebPFile::write(const void *buffer, uint32_t length)
{
    uint32_t written = 0;
    return isOpen() && kvOSWriteFile(m_handle, buffer, length, &written, nullptr) &&
           written == length;
}
