// The file probe: which files the WebP plug-in takes.
#include "webpbytes.h"
#include "webpheaders.h"
#include "webpfile.h"

#include <zivereraz.h>

#include <strings.h>

namespace {

// Probe flag: take the file without looking at it.
constexpr uint32_t kProbeUnseen = 0x40000000;
// An index file's first entry is at least the smallest record.
constexpr uint32_t kSmallestRecord = 20;

bool indexLooksValid(const char *path)
{
    WebPFile file;
    if (!file.openRead(path))
        return false;
    uint8_t first[4];
    const int64_t size = file.size();
    return file.readExactAt(0, first, sizeof first) && size >= 4 && size % 4 == 0 &&
           kvx::loadLe32(first) >= kSmallestRecord;
}

bool riffWebPAtStart(const char *path)
{
    WebPFile file;
    uint8_t head[kRiffHeaderBytes];
    return file.openRead(path) && file.readExactAt(0, head, sizeof head) &&
           webpParseRiffHeader(head, sizeof head, nullptr);
}

} // namespace

int32_t mfPlugInCheckFile(const char *path, uint32_t flags)
{
    if (!path || !*path || (flags & kProbeUnseen))
        return 0;
    char extension[KVOS_MAX_EXT];
    if (kvOSSplitPath(path, nullptr, nullptr, nullptr, extension) != 0)
        return -1;
    const bool taken = strcasecmp(extension, ".dat") == 0 ? indexLooksValid(path)
                                                           : riffWebPAtStart(path);
    return taken ? 0 : -1;
}
