/*
 * Decides from a path or from leading bytes whether an input is one to take. The path checks look
 * at the text alone, and probeTakesPath combines two of them. holdsAStream reads from the source
 * itself, trying the short signatures before the S302M check, while probeTakesBytes judges a
 * buffer already read.
 */
#include "probe.h"

#include "adts.h"
#include "kvxsource.h"
#include "byteio.h"
#include "s302m.h"
#include "wavformat.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace advaudio {

namespace {

// The first 12 bytes of a RIFF, RF64 or BW64 WAVE file.
bool isWaveHeader(const uint8_t *b)
{
    return std::memcmp(b + 8, "WAVE", 4) == 0 &&
           (std::memcmp(b, "RIFF", 4) == 0 || std::memcmp(b, "RF64", 4) == 0 || std::memcmp(b, "BW64", 4) == 0);
}

} // namespace

PathKind pathKind(const char *path)
{
    if (!path)
        return PathKind::Other;
    const char *name = std::strrchr(path, '/');
    // Cutting at the last slash first makes "/a.pcm/take" Other, since its only dot belongs to a
    // folder.
    name = name ? name + 1 : path;
    const char *dot = std::strrchr(name, '.');
    if (!dot)
        return PathKind::Other;
    if (strcasecmp(dot, ".pcm") == 0)
        return PathKind::RawPcm;
    if (strcmp(dot, ".302") == 0)
        return PathKind::S302M;
    if (strcasecmp(dot, ".aac") == 0)
        return PathKind::Aac;
    return PathKind::Other;
}

bool segmentListPath(const char *path)
{
    return path && strncasecmp(path, "tams", 4) == 0;
}

bool probeTakesPath(const char *path)
{
    return pathKind(path) != PathKind::Other || segmentListPath(path);
}

bool holdsAStream(kvx::ByteSource &source)
{
    uint8_t b[12] = {};
    const int64_t got = source.readAt(0, b, sizeof b);
    // A failed read returns -1, which fails this and the next two length tests.
    if (got >= 12 && isWaveHeader(b))
        return true;
    if (got >= 3 && std::memcmp(b, "ID3", 3) == 0)
        return true;
    AACFrameHeader adts;
    if (got >= 7 && read_aac_frame_header(b, size_t(got), adts) && adts.frameLength > 7)
        return true;
    S302MParams params;
    return isS302MFile(source, params);
}

bool probeTakesBytes(const uint8_t *b, size_t length)
{
    // A wave file is told by its first 12 bytes: a recording cut short may
    // hold fewer than kProbeBytes, and its samples are still to be read.
    if (length < 12)
        return false;
    if (isWaveHeader(b)) {
        // The format tag lies in bytes 20 and 21; without it, or with another chunk first, the
        // coding cannot be judged and the file is taken.
        if (length < 22 || std::memcmp(b + 12, "fmt ", 4) != 0)
            return true;
        const uint16_t tag = loadLe16(b + 20);
        return tag == 0 || tag == kWaveFormatPcm || tag == kWaveFormatFloat || tag == kWaveFormatExtensible;
    }
    return length >= kProbeBytes && std::memcmp(b, "ID3", 3) == 0;
}

} // namespace advaudio
