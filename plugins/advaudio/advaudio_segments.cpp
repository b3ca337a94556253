// Numbered segment files: "<base>_001<suffix>.<ext>" and on, one per
// m_segmentFrames video frames. Writing moves to the next file at each
// segment start; reading switches its handles to the file of a frame.
#include "cmfadvaudio.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

using namespace advaudio;

namespace {

// Names a segment file from m_szFileName and the video frame number divided by m_segmentFrames,
// after dropping any number already there. FindNextSegment keeps the object open: it flushes,
// moves the open handles to the other file and records its path in m_fileName. MakeNewSegment runs
// a full Close and Open instead, so stream holders fetched before the call are gone after it.
constexpr size_t kLongestName = 254;
constexpr uint32_t kCreateNew = 1;

bool endsWithNumber(const char *base, size_t length, size_t digits, char before)
{
    // The length test keeps the index from going below zero. In "take_012" with three digits, the
    // separator is looked for at index 4.
    if (length < digits + 1 || base[length - digits - 1] != before)
        return false;
    for (size_t i = length - digits; i < length; ++i)
        if (!std::isdigit(uint8_t(base[i])))
            return false;
    return true;
}

// Drops a "_ddd" segment number from a base name.
void stripSegmentNumber(char *base)
{
    const size_t length = std::strlen(base);
    if (endsWithNumber(base, length, 3, '_'))
        base[length - 4] = 0;
}

struct PathParts
{
    char drive[KVOS_MAX_DRIVE] = {};
    char dir[KVOS_MAX_DIR] = {};
    char base[KVOS_MAX_FNAME] = {};
    char ext[KVOS_MAX_EXT] = {};
};

} // namespace

void CMFAdvAudio::updateSegmentSamples()
{
    const uint64_t samples = samplesForFrames(m_segmentFrames);
    m_segmentSamples = m_aud.length ? std::min<uint64_t>(samples, m_aud.length) : samples;
}

// Takes a frame number counted over all segments and turns it into one inside its segment. With
// 100 frames per segment, 250 selects "_002" and becomes 50, while 50 selects the name without a
// number and stays 50. Returns 1 once the handles are on that file.
int CMFAdvAudio::FindNextSegment(uint32_t &frameNumber)
{
    if (!frameNumber || !m_segmentFrames)
        return 0;
    PathParts p;
    if (kvOSSplitPath(m_szFileName, p.drive, p.dir, p.base, p.ext) != 0 || !p.base[0])
        return 0;
    stripSegmentNumber(p.base);
    char name[KVOS_MAX_FNAME];
    if (frameNumber < m_segmentFrames) {
        std::snprintf(name, sizeof name, "%s", p.base);
    } else {
        if (std::strlen(p.base) + 4 + 10 > kLongestName)
            return 0;
        std::snprintf(name, sizeof name, "%s_%03u", p.base, frameNumber / m_segmentFrames);
        frameNumber %= m_segmentFrames;
    }
    char path[KVOS_MAX_PATH];
    if (kvOSMakePath(path, p.drive, p.dir, name, p.ext) != 0)
        return 0;
    // The object's own path stays the first segment's; the handles follow
    // the segment being read.
    if (strcasecmp(path, m_fileName) == 0)
        return 1;
    if (!kvOSFileExists(path))
        return 0;
    // Cached samples belong to the file still open, so they go out before the handles move.
    FlushWrite();
    if (!reopenHandles(path))
        return 0;
    std::memcpy(m_fileName, path, sizeof m_fileName);
    return 1;
}

bool CMFAdvAudio::reopenHandles(const char *path)
{
    auto reopen = [&](KVHANDLE &handle, uint32_t access, uint32_t attributes) {
        if (handle == -1)
            return true;
        kvOSCloseFile(handle);
        handle = kvOSCreateFile(path, access, m_dwShare, m_pSecurity, KVOS_OPEN_EXISTING, attributes, nullptr);
        return handle != -1;
    };
    const uint32_t direct = KVOS_FILE_ATTRIBUTE_NORMAL | KVOS_FILE_FLAG_NO_BUFFERING;
    // Compared before anything is reopened: a direct handle may be the buffered one under a second
    // name, and its old value must not be closed twice.
    const bool sameRead = m_directReadHandle == m_readHandle;
    const bool sameWrite = m_directWriteHandle == m_hFile;
    KVHANDLE write = KVHANDLE(m_hFile);
    bool ok = reopen(m_readHandle, m_dwAccess | KVOS_GENERIC_READ, KVOS_FILE_ATTRIBUTE_NORMAL);
    if (sameRead)
        m_directReadHandle = m_readHandle;
    else
        ok = reopen(m_directReadHandle, m_dwAccess | KVOS_GENERIC_READ, direct) && ok;
    // The call stands before "&& ok" so that it runs even after an earlier failure.
    ok = reopen(write, m_dwAccess | KVOS_GENERIC_WRITE, KVOS_FILE_ATTRIBUTE_NORMAL) && ok;
    m_hFile = write;
    if (sameWrite)
        m_directWriteHandle = m_hFile;
    else
        ok = reopen(m_directWriteHandle, m_dwAccess | KVOS_GENERIC_WRITE, direct) && ok;
    resetReadCaches();
    return ok;
}

uint32_t CMFAdvAudio::MakeNewSegment(uint32_t frameNumber)
{
    PathParts p;
    if (!m_segmentFrames || kvOSSplitPath(m_szFileName, p.drive, p.dir, p.base, p.ext) != 0 || !p.base[0])
        return kAdvBadArgument;
    // A ".Ann" ending (dot, A, two digits) stays behind the segment number.
    char suffix[5] = {};
    size_t length = std::strlen(p.base);
    if (length >= 4 && p.base[length - 4] == '.' && (p.base[length - 3] == 'A' || p.base[length - 3] == 'a') &&
        std::isdigit(uint8_t(p.base[length - 2])) && std::isdigit(uint8_t(p.base[length - 1]))) {
        // With segment 3 next, "take_002.A01" is split into "take_002" and ".A01", then reduced to
        // "take", and ends up as "take_003.A01".
        std::memcpy(suffix, p.base + length - 4, 4);
        p.base[length - 4] = 0;
    }
    stripSegmentNumber(p.base);
    if (std::strlen(p.base) + std::strlen(suffix) + 12 > kLongestName)
        return kAdvBadArgument;
    char name[KVOS_MAX_FNAME];
    std::snprintf(name, sizeof name, "%s_%03u%s", p.base, frameNumber / m_segmentFrames, suffix);
    char path[KVOS_MAX_PATH];
    if (kvOSMakePath(path, p.drive, p.dir, name, p.ext) != 0)
        return kAdvBadArgument;

    // Copied before Close, so the new file opens with the old settings whatever Close and Open do
    // to the members.
    const uint32_t access = m_dwAccess, share = m_dwShare, attributes = m_dwAttributes;
    const uint32_t flags = (m_dwOpenFlags & ~0xFFFu) | kSegmentOpenFlag;
    _SECURITY_ATTRIBUTES *security = m_pSecurity;
    const uint32_t closed = Close();
    if (closed != 0)
        return closed;
    const uint32_t opened = Open(path, access, share, security, kCreateNew, attributes, flags);
    if (opened != 0)
        return opened;
    // Set only after a successful Open. Write compares it with the frame number, so the other
    // pairs of this frame do not start yet another segment.
    m_segmentStartFrame = frameNumber;
    HKXAUDIO audio = m_aud;
    HKXSYSTEM sys = m_sys;
    return SetFileInfo(3, &sys, nullptr, &audio, nullptr);
}
