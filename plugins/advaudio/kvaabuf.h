/*
 * KVAABUF: one audio cache of the advanced-audio object. It holds `count`
 * sample frames of one layout starting at sample `first` (-1 when empty);
 * `fill` is the fill mark (next sample to fill when writing, the first
 * sample when reading) and `end` is first + count. The data starts on a
 * sector boundary so whole caches can go through unbuffered handles.
 */
#ifndef KVAABUF_H
#define KVAABUF_H

#include <cstdint>

struct KVAABUF
{
    uint8_t *data = nullptr; // sector-aligned inside alloc
    uint32_t size = 0;       // bytes usable from data
    int64_t first = -1;
    int64_t fill = -1;
    uint32_t count = 0;
    int64_t end = 0;
    void *alloc = nullptr;
    uint32_t allocSize = 0;
};

// Allocates size bytes plus four sectors and aligns data to the sector size
// (not moved for sectors above 16384). False when the allocation fails; the
// cache is then empty.
bool kvaabufAlloc(KVAABUF &cache, uint32_t size, uint32_t sectorSize);
// Releases the memory and empties the cache.
void kvaabufFree(KVAABUF &cache);
// Empties the cache for reading: first and fill -1, count 0, end 0.
void kvaabufReset(KVAABUF &cache);
// True when the cache holds sample position.
inline bool kvaabufHolds(const KVAABUF &cache, int64_t position)
{
    return cache.data && cache.first >= 0 && position >= cache.first && position < cache.first + cache.count;
}

#endif
