#include "probe.h"

#include "byteio.h"
#include "wavformat.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace advaudio {

bool probeTakesPath(const char *path)
{
    if (!path)
        return false;
    for (const char *ext : {".pcm", ".PCM", ".Pcm", ".302", ".aac"})
        if (std::strstr(path, ext))
            return true;
    return strncasecmp(path, "tams", 4) == 0;
}

bool probeTakesBytes(const uint8_t *b, size_t length)
{
    if (length < kProbeBytes)
        return false;
    if (std::memcmp(b, "ID3", 3) == 0)
        return true;
    if (std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return false;
    if (std::memcmp(b + 12, "fmt ", 4) != 0)
        return true;
    const uint16_t tag = loadLe16(b + 20);
    return tag == 0 || tag == kWaveFormatPcm || tag == kWaveFormatFloat || tag == kWaveFormatExtensible;
}

} // namespace advaudio
