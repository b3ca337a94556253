// Memory helpers of the OS layer.
#include "export.h"

#include <cstring>

// Clears, copies and atomically swaps memory; clearing and copying do nothing when given a null
// pointer or zero bytes.
ZIV_EXPORT void kvOSZeroMemory(void *destination, uint64_t bytes)
{
    if (destination && bytes)
        std::memset(destination, 0, bytes);
}

// The two ranges may overlap, because memmove is used.
ZIV_EXPORT void kvOSCopyMemory(void *destination, const void *source, uint64_t bytes)
{
    if (destination && source && bytes)
        std::memmove(destination, source, bytes);
}

// Returns the previous pointer; target must not be null.
ZIV_EXPORT void *kvOSInterlockedExchangePointer(void **target, void *value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
