// The library's own log lines, through the utility library's log.
#pragma once

#include <cstdint>

enum class WelborLevel : uint32_t {
    Status = 0x00000000u,
    Caution = 0x40000000u,
    Warning = 0x80000000u,
    Error = 0xC0000000u
};

void welborLog(WelborLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));
