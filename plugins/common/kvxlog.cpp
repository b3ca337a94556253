#include "kvxplugin.h"

#include <zivereraz.h>

#include <cstdio>

namespace {

constexpr char kShowFileKey[] = "Orvanta\\Advanced";
constexpr char kShowFileValue[] = "ShowFilePlugin";

const char *levelText(KvxLevel level)
{
    switch (level) {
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

} // namespace

void kvxLog(KvxLevel level, const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // "WARNING(kvx_webp): %s\n\r": the level and the plug-in's tag.
    char lineFormat[64];
    std::snprintf(lineFormat, sizeof lineFormat, "%s(%s): %%s\n\r", levelText(level),
                  kvxThisPlugin.logTag);
    ErrFmtOut(static_cast<uint32_t>(level), 0, 0, lineFormat, text);
}

uint32_t kvxShowFilePlugin()
{
    uint32_t show = 1;
    if (kvCFGValueDword(KVCFG_SHARED, kShowFileKey, kShowFileValue, &show, KVCFG_READ) != 0)
        kvCFGValueDword(KVCFG_SHARED, kShowFileKey, kShowFileValue, &show, KVCFG_WRITE);
    return show;
}

uint32_t kvxOpenFinished(CAMediaFile *object, const char *fileName, uint32_t result)
{
    if (result != 0) {
        if (kvxThisPlugin.readsShowFileOnFailedOpen)
            kvxShowFilePlugin();
        return result;
    }
    mfSetMediaInfo(fileName, object);
    if (kvxShowFilePlugin())
        ErrOut("\n%s(%s)  ", kvxThisPlugin.traceName, fileName);
    return 0;
}
