/*
 * Log lines and error codes of the GXF reader. The plug-in routes them to the
 * utility library's log; tests install a sink that records them. Without a
 * sink they are dropped.
 */
#ifndef GXFLOG_H
#define GXFLOG_H

#include <cstdint>

enum GxfLogLevel : uint32_t {
    GXF_LOG_TRACE = 0,
    GXF_LOG_WARNING = 0x80000000u,
    GXF_LOG_ERROR = 0xC0000000u
};

struct GxfLogSink {
    // A message at a level (GXF_LOG_TRACE: a plain trace line).
    void (*message)(uint32_t level, const char *text) = nullptr;
    // An error code with the place that reports it.
    void (*code)(uint32_t code, const char *place) = nullptr;
};

void gxfSetLogSink(const GxfLogSink &sink);
void gxfLog(uint32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void gxfReportCode(uint32_t code);

#endif
