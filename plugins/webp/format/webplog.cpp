/*
 * Writes each message as one prefixed log line at its own severity.
 */
#include "webplog.h"

#include <zivereraz.h>

void webpWarning(const char *text)
{
    ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(kvx_webp): %s\n\r", text);
}

void webpCaution(const char *text)
{
    ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "CAUTION(kvx_webp): %s\n\r", text);
}
