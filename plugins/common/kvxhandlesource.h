/*
 * A byte source over a file handle of the utility library's file layer: how
 * the plug-in objects read their files. The handle stays the caller's. While
 * a transfer runs, an optional busy flag is set (the advanced-audio object's
 * silence thread keeps off the disk meanwhile).
 */
#ifndef KVXHANDLESOURCE_H
#define KVXHANDLESOURCE_H

#include "kvxsource.h"

#include <zivereraz.h>

#include <algorithm>
#include <atomic>

namespace kvx {

class HandleSource : public ByteSource
{
public:
    HandleSource() = default;
    explicit HandleSource(KVHANDLE handle, std::atomic<bool> *busy = nullptr) : m_handle(handle), m_busy(busy) {}

    // KVOS_INVALID_HANDLE makes every read fail.
    void attach(KVHANDLE handle) { m_handle = handle; }

    int64_t size() const override
    {
        return m_handle == KVOS_INVALID_HANDLE ? -1 : kvOSGetFileSizeEx(m_handle);
    }
    int64_t readAt(uint64_t offset, void *buffer, size_t len) override
    {
        if (m_handle == KVOS_INVALID_HANDLE || offset > uint64_t(INT64_MAX))
            return -1;
        Busy busy(m_busy);
        if (kvOSSeek(m_handle, int64_t(offset), KVOS_FILE_BEGIN) != int64_t(offset))
            return -1;
        size_t done = 0;
        while (done < len) {
            // A read moves at most 32 bits of bytes.
            const auto want = uint32_t(std::min<size_t>(len - done, kLargestRead));
            uint32_t got = 0;
            if (!kvOSReadFile(m_handle, static_cast<uint8_t *>(buffer) + done, want, &got, nullptr))
                return -1;
            done += got;
            if (got < want)
                break;
        }
        return int64_t(done);
    }

private:
    static constexpr size_t kLargestRead = 0x40000000;

    struct Busy {
        explicit Busy(std::atomic<bool> *flag) : m_flag(flag)
        {
            if (m_flag)
                *m_flag = true;
        }
        ~Busy()
        {
            if (m_flag)
                *m_flag = false;
        }
        std::atomic<bool> *m_flag;
    };

    KVHANDLE m_handle = KVOS_INVALID_HANDLE;
    std::atomic<bool> *m_busy = nullptr;
};

} // namespace kvx

#endif
