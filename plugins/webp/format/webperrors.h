// Result codes of the WebP plug-in's format code (0 is success).
#ifndef WEBPERRORS_H
#define WEBPERRORS_H

#include <welbor.h>

#include <cstdint>

enum WebPResult : uint32_t {
    kWebPOk = 0,
    kWebPNotFound = 0xE8023001u,        // no segment or sidecar beside the clip
    kWebPBadFormat = MF_E_BAD_FORMAT,   // the bytes are not what the format allows
    kWebPNotReady = 0xE8023004u,        // used before a successful open
    kWebPOpenFailed = MF_E_OPEN_FAILED, // a file or the decoder did not open
    kWebPReadFailed = MF_E_READ_FAILED, // a read failed or came short
    kWebPWriteFailed = MF_E_WRITE_FAILED, // a write failed or came short
    kWebPBadArgument = MF_E_BAD_ARGUMENT,
    kWebPHeaderRoom = 0xE8023015u,      // header buffer too small / canvas refused by the writer
    kWebPSizeRange = 0xE8023016u,       // width or height outside 1..16383
    kWebPNoMemory = MF_E_ALLOC,
    kWebPNoFrameMemory = 0xE8022020u,   // frame allocator refused
    kWebPReadBadSegment = 0xE8024003u,  // record outside its segment
    kWebPReadNotOpen = 0xE8024004u,
    kWebPReadFailedRead = 0xE802400Eu,
    kWebPReadBadFrame = 0xE8024014u,    // frame number out of range
    kWebPReadNullBuffer = MF_E_READ_COUNT,
    kWebPReadNoRoom = 0xE8024016u,      // caller's buffer too small
    kWebPReadNullPair = 0xE8024017u,
    kWebPReadBadRecord = MF_E_FRAME_SIZE, // DFRAME missing, too small or of the wrong size
    kWebPReadSeekFailed = 0xE8024022u,
    kWebPWriteNotOpen = 0xE8025004u,
    kWebPWriteBadFrame = 0xE8025014u,
    kWebPWriteBadPair = 0xE8025015u,
    kWebPWriteBadRecord = 0xE8025018u
};

#endif
