// Result codes of the WebP plug-in's format code (0 is success).
#ifndef WEBPERRORS_H
#define WEBPERRORS_H

#include <cstdint>

enum WebPResult : uint32_t {
    kWebPOk = 0,
    kWebPNotFound = 0xE8023001u,        // no segment or sidecar beside the clip
    kWebPBadFormat = 0xE8023003u,       // the bytes are not what the format allows
    kWebPNotReady = 0xE8023004u,        // used before a successful open
    kWebPOpenFailed = 0xE802300Cu,      // a file or the decoder did not open
    kWebPReadFailed = 0xE802300Eu,      // a read failed or came short
    kWebPWriteFailed = 0xE802300Fu,     // a write failed or came short
    kWebPBadArgument = 0xE8023014u,
    kWebPHeaderRoom = 0xE8023015u,      // header buffer too small / canvas refused by the writer
    kWebPSizeRange = 0xE8023016u,       // width or height outside 1..16383
    kWebPNoMemory = 0xE8022007u,
    kWebPNoFrameMemory = 0xE8022020u,   // frame allocator refused
    kWebPReadBadSegment = 0xE8024003u,  // record outside its segment
    kWebPReadNotOpen = 0xE8024004u,
    kWebPReadFailedRead = 0xE802400Eu,
    kWebPReadBadFrame = 0xE8024014u,    // frame number out of range
    kWebPReadNullBuffer = 0xE8024015u,
    kWebPReadNoRoom = 0xE8024016u,      // caller's buffer too small
    kWebPReadNullPair = 0xE8024017u,
    kWebPReadBadRecord = 0xE8024018u,   // DFRAME missing, too small or of the wrong size
    kWebPReadSeekFailed = 0xE8024022u,
    kWebPWriteNotOpen = 0xE8025004u,
    kWebPWriteBadFrame = 0xE8025014u,
    kWebPWriteBadPair = 0xE8025015u,
    kWebPWriteBadRecord = 0xE8025018u
};

#endif
