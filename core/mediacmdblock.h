#pragma once

// The board layer's command block as the program fills it: the default block
// and the value-block builders (mcblock.h, shared with the tools and tests),
// and blocks that carry a payload sized at run time.

#include <mcblock.h>
#include <mcvalues.h>
#include <mediacmd.h>

#include <cstddef>
#include <cstdint>

// Bytes to allocate for a block carrying payloadBytes from byte 76 on:
// never less than a whole MEDIACMD. 0 when the size word cannot hold it.
size_t mediaCmdPayloadAllocation(uint32_t payloadBytes);

// A zeroed block of mediaCmdPayloadAllocation bytes (KVAlloc) with the
// default words and `size` = 76 + payloadBytes; nullptr when it cannot be
// allocated. Release it with freeMediaCmdPayload.
MEDIACMD *newMediaCmdPayload(uint32_t payloadBytes);
void freeMediaCmdPayload(MEDIACMD *block);
