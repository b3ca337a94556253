/*
 * The one log function of the plug-ins and their format layers. A line goes
 * to the utility library's log as "LEVEL(tag): text\n\r", the tag taken from
 * the record of the plug-in the code is linked into (kvxThisPlugin); where no
 * plug-in record is linked (tests, fuzzers, benchmarks), the tag is "gen". A
 * trace line is written as it is, without level or tag.
 */
#ifndef KVXLOG_H
#define KVXLOG_H

#include <cstdint>

enum class KvxLevel : uint32_t {
    Trace = 0x00000001u, // a plain line, no level or tag
    Status = 0x00000000u,
    Caution = 0x40000000u,
    Warning = 0x80000000u,
    Error = 0xC0000000u
};

void kvxLog(KvxLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));

// An error code with the place that reports it (the utility library's
// message line of the code).
void kvxLogCode(uint32_t code, const char *place);

// Tests: every line (its level and formatted text, before the tag is added)
// goes to hook instead of the log; nullptr restores the log.
using KvxLogHook = void (*)(KvxLevel level, const char *text);
void kvxSetLogHook(KvxLogHook hook);

#endif
