/*
 * Formats a message into a fixed buffer and hands it to the utility library's log with the error
 * level and prefix that match its WelborLevel.
 */
#include "welborlog.h"

#include <zivereraz.h>

#include <cstdarg>
#include <cstdio>

void welborLog(WelborLevel level, const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Cuts longer messages to 1023 characters and always terminates them.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    switch (level) {
    case WelborLevel::Status:
        ErrFmtOut(ERRLEVEL_STATUS, 0, 0, "STATUS(welbor): %s\n\r", text);
        break;
    case WelborLevel::Caution:
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "CAUTION(welbor): %s\n\r", text);
        break;
    case WelborLevel::Warning:
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(welbor): %s\n\r", text);
        break;
    case WelborLevel::Error:
        ErrFmtOut(ERRLEVEL_ERROR, 0, 0, "ERROR(welbor): %s\n\r", text);
        break;
    }
}
