/*
 * Allocates and frees command blocks whose payload length is known only at run time.
 */
#include "mediacmdblock.h"

#include <zedarezadu.h>

#include <algorithm>
#include <cstring>

size_t mediaCmdPayloadAllocation(uint32_t payloadBytes)
{
    // The size word has 32 bits: with a head of 76 bytes, a payload above 4294967219 would wrap
    // it.
    if (payloadBytes > UINT32_MAX - MEDIACMD_HEAD_BYTES)
        return 0;
    return std::max<size_t>(sizeof(MEDIACMD), size_t(MEDIACMD_HEAD_BYTES) + payloadBytes);
}

MEDIACMD *newMediaCmdPayload(uint32_t payloadBytes)
{
    const size_t bytes = mediaCmdPayloadAllocation(payloadBytes);
    if (bytes == 0)
        return nullptr;
    auto *block = static_cast<MEDIACMD *>(KVAlloc(bytes));
    if (!block)
        return nullptr;
    // Only the head takes the defaults; the payload stays as allocated.
    std::memcpy(block, &g_mediaCmdDefault, MEDIACMD_HEAD_BYTES);
    block->size = MEDIACMD_HEAD_BYTES + payloadBytes;
    return block;
}

void freeMediaCmdPayload(MEDIACMD *block)
{
    KVFree(block);
}
