// Log lines of the WebP plug-in: "WARNING(kvx_webp): ..." and
// "CAUTION(kvx_webp): ..." through the utility library's log.
#ifndef WEBPLOG_H
#define WEBPLOG_H

void webpWarning(const char *text);
void webpCaution(const char *text);

#endif
