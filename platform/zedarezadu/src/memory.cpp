/*
 * Thin wrappers over the C library's memory functions that turn null pointers and zero lengths
 * into no-ops.
 */
#include "zedarezadu.h"

#include <cstdlib>
#include <cstring>

extern "C" {

void *KVAlloc(size_t bytes)
{
    // Zero bytes gives null explicitly, since calloc may return either null or a pointer then.
    return bytes ? std::calloc(1, bytes) : nullptr;
}

void KVFree(void *block)
{
    std::free(block);
}

void CopyMemoryFast(void *destination, const void *source, size_t bytes)
{
    // memmove keeps overlapping ranges correct.
    if (destination && source && bytes)
        std::memmove(destination, source, bytes);
}

void ZeroMemoryFast(void *destination, size_t bytes)
{
    if (destination && bytes)
        std::memset(destination, 0, bytes);
}

void SetMemoryFast(void *destination, size_t bytes, uint8_t fill)
{
    if (destination && bytes)
        std::memset(destination, fill, bytes);
}

} // extern "C"
