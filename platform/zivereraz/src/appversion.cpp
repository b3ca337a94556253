// The update query. There is no update service on this platform, so the
// answer is always "current" and nothing touches the network.
#include "export.h"

namespace {
char g_noVersion[] = "";
char g_currentMessage[] = "You are running the latest version.";
} // namespace

ZIV_EXPORT int kvOSGetAppVersion(const char *, uint32_t, uint32_t, uint32_t, char **newVersion,
                                 char **downloadUrl, char **message)
{
    if (newVersion)
        *newVersion = g_noVersion;
    if (downloadUrl)
        *downloadUrl = g_noVersion;
    if (message)
        *message = g_currentMessage;
    return 0;
}
