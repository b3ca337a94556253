// The frame allocator: one heap block for the record, one for the data.
#include "triska.h"
#include "testhooks.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace {

// The records this allocator handed out: only these are ever freed, so a
// record that belongs to someone else (a board's playback record) that is
// reported here is left alone.
std::mutex g_lock;
std::unordered_set<DFRAME *> g_records;

uint32_t allocate(uint32_t operation, uint32_t bytes, uint32_t recordSize, DFRAME **frame)
{
    const bool withBuffer = (operation & TRISKA_WITH_BUFFER) != 0;
    if (recordSize != DFRAME_BYTES && recordSize != DFRAME_SHORT_BYTES)
        return 1;
    if (withBuffer && bytes == 0)
        return 1;
    // A short record ends after the data-form fields; its holder never
    // touches the file-name tail of the full form.
    auto *record = static_cast<DFRAME *>(std::calloc(1, recordSize));
    if (!record)
        return 1;
    record->size = recordSize;
    if (withBuffer) {
        record->buffer = static_cast<uint8_t *>(std::calloc(1, bytes));
        if (!record->buffer) {
            std::free(record);
            return 1;
        }
        record->bufferSize = bytes;
    }
    *frame = record;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_records.insert(record);
    }
    triskahooks::frameAllocated();
    return 0;
}

} // namespace

uint32_t DFrameMemTrace(uint32_t operation, uint32_t bytes, uint32_t recordSize, DFRAME **frame,
                        const char *, int)
{
    if (!frame)
        return 1;
    switch (operation & ~TRISKA_WITH_BUFFER) {
    case TRISKA_ALLOCATE:
        *frame = nullptr;
        return allocate(operation, bytes, recordSize, frame);
    case TRISKA_RELEASE:
        if (*frame) {
            {
                std::lock_guard<std::mutex> lock(g_lock);
                if (g_records.erase(*frame) == 0)
                    return 1;
            }
            std::free((*frame)->buffer);
            std::free(*frame);
            *frame = nullptr;
            triskahooks::frameReleased();
        }
        return 0;
    default:
        return 1;
    }
}
