/*
 * Gives a cache zeroed memory with data rounded up to a sector boundary, while alloc keeps the
 * address that must be freed.
 */
#include "kvaabuf.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t kLargestAlignedSector = 16384;
constexpr uint32_t kSpareSectors = 4;
}

bool kvaabufAlloc(KVAABUF &cache, uint32_t size, uint32_t sectorSize)
{
    kvaabufFree(cache);
    // Summed in 64 bits so that an oversized request is refused instead of wrapping.
    const uint64_t total = uint64_t(size) + uint64_t(kSpareSectors) * sectorSize;
    if (size == 0 || total > 0xFFFFFFFFu)
        return false;
    void *block = std::calloc(1, size_t(total));
    if (!block)
        return false;
    cache.alloc = block;
    cache.allocSize = uint32_t(total);
    uintptr_t at = reinterpret_cast<uintptr_t>(block);
    // With 512-byte sectors, 0x1010 becomes 0x1200; the spare sectors absorb the shift.
    if (sectorSize && sectorSize <= kLargestAlignedSector)
        at = (at + sectorSize - 1) / sectorSize * sectorSize;
    cache.data = reinterpret_cast<uint8_t *>(at);
    cache.size = size;
    kvaabufReset(cache);
    return true;
}

void kvaabufFree(KVAABUF &cache)
{
    std::free(cache.alloc);
    cache = KVAABUF();
}

void kvaabufReset(KVAABUF &cache)
{
    cache.first = -1;
    cache.fill = -1;
    cache.count = 0;
    cache.end = 0;
}
