/*
 * Formats log lines into a fixed 1024-byte buffer and passes them to the installed sink; longer
 * text is cut at 1023 characters and null callbacks drop the call.
 */
#include "gxflog.h"

#include <cstdarg>
#include <cstdio>

namespace {
GxfLogSink g_sink;
const char kPlace[] = "GXF";
}

void gxfSetLogSink(const GxfLogSink &sink)
{
    g_sink = sink;
}

void gxfLog(uint32_t level, const char *format, ...)
{
    if (!g_sink.message)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_sink.message(level, text);
}

void gxfReportCode(uint32_t code)
{
    if (g_sink.code)
        g_sink.code(code, kPlace);
}
