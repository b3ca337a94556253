/*
 * Formats a line once into a fixed buffer, then sends it to the test hook if one is set, else to
 * the utility library's log. The hook is looked at before the level, so it gets trace lines too.
 */
#include "kvxlog.h"

#include "kvxplugin.h"

#include <zivereraz.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

// Defined by each plug-in; absent where a format layer is linked alone.
extern const KvxPlugin kvxThisPlugin __attribute__((weak));

namespace {

// Atomic, so a hook can be swapped while other threads are logging.
std::atomic<KvxLogHook> g_hook{nullptr};

const char *levelText(KvxLevel level)
{
    switch (level) {
    case KvxLevel::Trace:
    case KvxLevel::Status:
        return "STATUS";
    case KvxLevel::Caution:
        return "CAUTION";
    case KvxLevel::Warning:
        return "WARNING";
    case KvxLevel::Error:
        break;
    }
    return "ERROR";
}

const char *logTag()
{
    // The weak record's address is null when no plug-in defines it.
    return &kvxThisPlugin ? kvxThisPlugin.logTag : "gen";
}

} // namespace

void kvxLog(KvxLevel level, const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (KvxLogHook hook = g_hook.load()) {
        hook(level, text);
        return;
    }
    if (level == KvxLevel::Trace) {
        ErrOut("%s", text);
        return;
    }
    // "WARNING(kvx_webp): %s\n\r": the level and the plug-in's tag.
    char lineFormat[64];
    // %%s survives this pass as %s, which ErrFmtOut fills with text.
    std::snprintf(lineFormat, sizeof lineFormat, "%s(%s): %%s\n\r", levelText(level), logTag());
    ErrFmtOut(static_cast<uint32_t>(level), 0, 0, lineFormat, text);
}

void kvxLogCode(uint32_t code, const char *place)
{
    ErrMsgOut(code, place);
}

void kvxSetLogHook(KvxLogHook hook)
{
    g_hook = hook;
}
