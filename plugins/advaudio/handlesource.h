/*
 * A ByteSource over one of the object's read handles, so the format
 * parsers read the file through the utility library's file layer. Every
 * transfer sets the object's busy flag, which keeps the silence thread off
 * the disk meanwhile.
 */
#ifndef HANDLESOURCE_H
#define HANDLESOURCE_H

#include <kvxsource.h>
#include <zivereraz.h>

#include <atomic>

class HandleSource : public kvx::ByteSource
{
public:
    HandleSource(KVHANDLE handle, std::atomic<bool> &busy) : m_handle(handle), m_busy(busy) {}

    int64_t size() const override { return kvOSGetFileSizeEx(m_handle); }
    int64_t readAt(uint64_t offset, void *buffer, size_t n) override
    {
        if (n > 0x7FFFFFFFu)
            n = 0x7FFFFFFFu;
        m_busy = true;
        uint32_t got = 0;
        const bool ok = kvOSSeek(m_handle, int64_t(offset), KVOS_FILE_BEGIN) == int64_t(offset) &&
                        kvOSReadFile(m_handle, buffer, uint32_t(n), &got, nullptr);
        m_busy = false;
        return ok ? int64_t(got) : -1;
    }

private:
    KVHANDLE m_handle;
    std::atomic<bool> &m_busy;
};

#endif
