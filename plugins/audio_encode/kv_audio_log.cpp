/*
 * Formats the wrapper's log lines: warnings use the replaceable format, while trace text is cut to
 * its buffer and logged through "%s", keeping percent signs literal.
 */
#include "kv_audio_log.h"

#include "zivereraz.h"

#include <cstdarg>
#include <cstdio>

__attribute__((weak)) extern const char kvAudioWarningFormat[] = "WARNING(gen): %s\n\r";

namespace kvaudio {
void warning(const char *text) { ErrFmtOut(ERRLEVEL_WARNING, 0, 0, kvAudioWarningFormat, text); }

void trace(const char *format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ErrOut("%s", line);
}

} // namespace kvaudio
