// Clocks and time texts. The test build may fix the wall clock; the
// monotonic clock stays real.
#include "export.h"
#include "internal.h"

#include <atomic>
#include <cstdio>

namespace {

#ifdef VIREMO_TEST_CONTROLS
// Zero means that no time is fixed, so wallNow then reads the real clock; a test therefore cannot
// fix the time at epoch second 0.
std::atomic<int64_t> g_fixedWallClock{0};
#endif

// Date "YYYY-MM-DD" and time "HH:MM:SS" with the flag variations; false
// (both texts "") for a time the calendar cannot hold.
bool formatTime(const timespec &when, char *date, char *time, uint32_t flags)
{
    const time_t seconds = when.tv_sec;
    tm parts{};
    // Both calls return null when the year does not fit the int in tm. Without this check the
    // zeroed parts would be printed as a date in 1900.
    const bool known = (flags & KVOS_DT_UTC) ? gmtime_r(&seconds, &parts) != nullptr
                                             : localtime_r(&seconds, &parts) != nullptr;
    if (!known) {
        ziv::copyOut("", date, KVOS_DATETIME_BYTES);
        ziv::copyOut("", time, KVOS_DATETIME_BYTES);
        return false;
    }
    if (date)
        std::snprintf(date, KVOS_DATETIME_BYTES, "%04d-%02d-%02d", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday);
    if (!time)
        return true;
    // With the file-name flag 14:05:09 becomes 14-05-09.
    const char separator = (flags & KVOS_DT_FILENAME) ? '-' : ':';
    int used = std::snprintf(time, KVOS_DATETIME_BYTES, "%02d%c%02d%c%02d", parts.tm_hour,
                             separator, parts.tm_min, separator, parts.tm_sec);
    // The fraction is appended at time + used, so used must stay inside the buffer or the
    // remaining size would wrap.
    if (used < 0 || used >= KVOS_DATETIME_BYTES)
        return true;
    // Nanoseconds win when both flags are set. Milliseconds are cut, not rounded: 1999999 ns gives
    // ".001".
    if (flags & KVOS_DT_NANO)
        std::snprintf(time + used, KVOS_DATETIME_BYTES - used, ".%09ld", when.tv_nsec);
    else if (flags & KVOS_DT_MILLI)
        std::snprintf(time + used, KVOS_DATETIME_BYTES - used, ".%03ld", when.tv_nsec / 1000000);
    return true;
}

} // namespace

namespace ziv {

timespec wallNow()
{
    timespec now{};
#ifdef VIREMO_TEST_CONTROLS
    const int64_t fixed = g_fixedWallClock.load();
    // A fixed time leaves tv_nsec at 0, so its fraction prints as zeros.
    if (fixed != 0) {
        now.tv_sec = static_cast<time_t>(fixed);
        return now;
    }
#endif
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

#ifdef VIREMO_TEST_CONTROLS
void clockReset()
{
    g_fixedWallClock = 0;
}
#endif

} // namespace ziv

#ifdef VIREMO_TEST_CONTROLS
void ziv::setWallClock(int64_t epochSeconds)
{
    g_fixedWallClock = epochSeconds;
}
#endif

ZIV_EXPORT uint64_t kvOSGetMicro(void)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic time has no calendar meaning; only differences between two calls count. 2 s and
    // 3500 ns give 2000003.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

ZIV_EXPORT uint64_t kvOSGetTimePTPNano(void)
{
    const timespec now = ziv::wallNow();
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

ZIV_EXPORT int kvOSGetDateTimeString(char *date, char *time, uint32_t flags)
{
    // Date and time come from one reading, so the pair cannot straddle midnight.
    return formatTime(ziv::wallNow(), date, time, flags) ? 0 : -1;
}

ZIV_EXPORT int kvOSGetEpochDateTimeString(uint64_t seconds, char *date, char *time,
                                          uint32_t nanoseconds, uint32_t flags)
{
    // A full second or more would overflow the nine-digit fraction; it is refused with both texts
    // left untouched.
    if (nanoseconds > 999999999u)
        return -1;
    timespec when{};
    when.tv_sec = static_cast<time_t>(seconds);
    when.tv_nsec = static_cast<long>(nanoseconds);
    return formatTime(when, date, time, flags) ? 0 : -1;
}
