// Log lines of the codec wrapper.
#pragma once

namespace kvaudio {

// A warning through the plug-in's WARNING format (kvAudioWarningFormat).
void warning(const char *text);
// A plain trace line through the utility library's log.
void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace kvaudio

// The WARNING format of the plug-in the wrapper is compiled into, for example
// "WARNING(kvx_webp): %s\n\r". A plug-in defines it (with external linkage)
// to replace the wrapper's own "WARNING(gen): %s\n\r".
extern const char kvAudioWarningFormat[];
