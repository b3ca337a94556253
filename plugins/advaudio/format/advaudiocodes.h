/*
 * Result codes and log levels of the advanced-audio plug-in.
 *
 * The format parsers never log themselves: they hand back a Status with the
 * code, the level and the fixed text of the one line to log, and the media
 * file object writes it with its tag. That keeps the parsers free of the
 * utility library, so tests and the fuzzer run them alone.
 */
#ifndef ADVAUDIO_ADVAUDIOCODES_H
#define ADVAUDIO_ADVAUDIOCODES_H

#include <welbor.h>

#include <cstdint>

namespace advaudio {

enum AdvAudioResult : uint32_t {
    kAdvOk = 0,
    kAdvNoWriteHandle = 0xE8020003,
    kAdvAllocFailed = MF_E_ALLOC,
    kAdvBadArgument = 0xE8023004,
    kAdvOpenFailed = MF_E_OPEN_FAILED,
    kAdvNoStream = MF_E_READ_FAILED,
    kAdvHeaderWriteFailed = MF_E_WRITE_FAILED,
    kAdvHeaderSeekFailed = 0xE8023022,
    kAdvNoDataChunk = 0xE8023024,
    kAdvDeclined = 0xE8023025,
    kAdvBadFormat = 0xE8023028,
    kAdvUnsupportedLayout = 0xE8023029,
    kAdvReadEof = 0xE802400D,
    kAdvBadRecordSize = MF_E_FRAME_SIZE,
};

enum LogLevel : uint32_t {
    kLogStatus = 0x00000000u,
    kLogCaution = 0x40000000u,
    kLogWarning = 0x80000000u,
    kLogError = 0xC0000000u,
};

// How a parse went: a code and, when something is worth a line, its level
// and text (a constant string, never owned).
struct Status
{
    uint32_t code = kAdvOk;
    uint32_t level = kLogStatus;
    const char *text = nullptr;

    bool ok() const { return code == kAdvOk; }
    static Status fail(uint32_t code, uint32_t level, const char *text) { return {code, level, text}; }
};

} // namespace advaudio

#endif
