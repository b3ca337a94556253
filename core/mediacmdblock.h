#pragma once

// The board layer's command block as the program fills it: the one default
// block every sender copies before writing its own words, and blocks that
// carry a payload sized at run time.

#include <mcvalues.h>
#include <mediacmd.h>

#include <cstddef>
#include <cstdint>

inline constexpr MEDIACMD g_mediaCmdDefault = {
    {0},             // reserved
    MEDIACMD_TAG,    // tag
    MEDIACMD_BYTES,  // size
    -1,              // aux
    MCMD_DEFAULT,    // command
    0,               // validMask
    0x7FFFFFFF,      // extra1
    -1,              // extra2
    -1,              // extra3
    -1,              // index
    0,               // valueId
    -1,              // value
    -1,              // value2
    -1,              // value3
    {0},             // text
};

// Bytes to allocate for a block carrying payloadBytes from byte 76 on:
// never less than a whole MEDIACMD. 0 when the size word cannot hold it.
size_t mediaCmdPayloadAllocation(uint32_t payloadBytes);

// A zeroed block of mediaCmdPayloadAllocation bytes (KVAlloc) with the
// default words and `size` = 76 + payloadBytes; nullptr when it cannot be
// allocated. Release it with freeMediaCmdPayload.
MEDIACMD *newMediaCmdPayload(uint32_t payloadBytes);
void freeMediaCmdPayload(MEDIACMD *block);
