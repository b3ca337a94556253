/*
 * gxfArchiveRestore: makes readable, before a GXF file on an archive tier is
 * opened, the byte ranges the reader will touch: the head of the file, every
 * packet header, the header packets, time-code and ancillary packets, and a
 * sliding window around the walk. Video and audio payloads are skipped by
 * their length, never restored or read. A damaged stretch is crossed with a
 * bounded packet search that restores the windows it reads.
 */
#include "gxfexports.h"
#include "kvxbytes.h"
#include "gxfmap.h"
#include "gxfpacket.h"
#include "kvxsource.h"

#include <zivereraz.h>

#include <algorithm>

namespace {

constexpr uint64_t kHeadBytes = 32768;
constexpr uint64_t kWindowAlign = 16384;
constexpr uint64_t kWindowBytes = 0xC000;
constexpr uint64_t kAncillaryReach = 0x14020;
constexpr uint32_t kShortestMediaPacket = kGxfHeaderBytes + kGxfPreambleBytes;
constexpr uint32_t kShareReadWrite = KVOS_FILE_SHARE_READ | KVOS_FILE_SHARE_WRITE;

// The file as the packet search reads it: every range is restored before
// it is read, so the search crosses a damaged stretch with the reader's own
// rule and window.
class ArchivedFile : public kvx::ByteSource
{
public:
    ArchivedFile(KVHANDLE file, uint64_t size) : m_file(file), m_size(size) {}

    int64_t size() const override { return int64_t(m_size); }
    uint64_t bytes() const { return m_size; }

    int64_t readAt(uint64_t offset, void *buffer, size_t len) override
    {
        if (len == 0 || offset >= m_size)
            return 0;
        const uint32_t length = uint32_t(std::min<uint64_t>({len, m_size - offset, 0x7FFFFFFF}));
        if (!restore(offset, offset + length - 1)) {
            m_refused = true;
            return -1;
        }
        return read(offset, buffer, length) ? int64_t(length) : -1;
    }

    // Restores first..last, the end clipped to the file.
    bool restore(uint64_t first, uint64_t last) const
    {
        return kvOSColdCacheRange(m_file, first, std::min(last, m_size - 1)) != 0;
    }

    // The window the reader works in around position p.
    bool restoreAround(uint64_t p) const
    {
        if (p < kWindowAlign)
            return restore(0, std::min(kHeadBytes, m_size) - 1);
        const uint64_t w = p / kWindowAlign * kWindowAlign - kWindowAlign;
        return w >= m_size || restore(w, w + kWindowBytes - 1);
    }

    bool read(uint64_t offset, void *buffer, uint32_t bytes) const
    {
        uint32_t got = 0;
        return kvOSSeek(m_file, int64_t(offset), KVOS_FILE_BEGIN) >= 0
               && kvOSReadFile(m_file, buffer, bytes, &got, nullptr) && got == bytes;
    }

    enum class Search { Found, NotFound, Refused };

    // The next valid packet header from start on: the reader's search.
    Search findNextPacketHeader(uint64_t start, uint64_t &found)
    {
        m_refused = false;
        const int64_t at = gxfFindNextPacketHeader(*this, int64_t(std::min<uint64_t>(start, INT64_MAX)));
        if (at >= 0) {
            found = uint64_t(at);
            return Search::Found;
        }
        return m_refused ? Search::Refused : Search::NotFound;
    }

private:
    KVHANDLE m_file;
    uint64_t m_size;
    bool m_refused = false; // a restore the last search asked for was refused
};

enum class Step { Next, Search, Done, Failed };

bool isTimecode(uint8_t mediaType)
{
    return mediaType == GXF_MT_TIMECODE_525 || mediaType == GXF_MT_TIMECODE_625 || mediaType == GXF_MT_TIMECODE_HD;
}

// Restores what the reader needs of the packet at p and moves p past it.
Step restorePacket(ArchivedFile &file, uint64_t &p)
{
    uint8_t bytes[kGxfHeaderBytes];
    if (!file.restoreAround(p))
        return Step::Search;
    if (file.bytes() - p < kGxfHeaderBytes || !file.read(p, bytes, sizeof bytes) || !gxfIsProbeHeader(bytes, sizeof bytes))
        return Step::Search;
    const uint8_t type = bytes[5];
    const uint64_t length = kvx::loadBe32(bytes + 6);
    if (type == GXF_PKT_EOS)
        return file.restore(p, p + kGxfHeaderBytes - 1) ? Step::Done : Step::Failed;
    const bool known = type == GXF_PKT_MAP || type == GXF_PKT_MEDIA || type == GXF_PKT_FLT || type == GXF_PKT_UMF
                       || type == GXF_PKT_OTHER_FA || type == GXF_PKT_OTHER_FE || type == GXF_PKT_OTHER_FF;
    if (!known || length < kGxfHeaderBytes || length > file.bytes() - p)
        return Step::Search;
    bool restored = true;
    switch (type) {
    case GXF_PKT_MAP:
        // The packet and the header after it.
        restored = file.restore(p, p + length + kGxfHeaderBytes - 1);
        break;
    case GXF_PKT_MEDIA: {
        if (!file.restoreAround(p))
            return Step::Failed;
        if (length < kShortestMediaPacket)
            break;
        uint8_t preamble[kGxfPreambleBytes];
        if (!file.read(p + kGxfHeaderBytes, preamble, sizeof preamble))
            return Step::Failed;
        if (isTimecode(preamble[0]))
            restored = file.restore(p, p + length - 1);
        else if (preamble[0] == GXF_MT_ANCILLARY)
            restored = file.restore(p, p + std::max(length, kAncillaryReach) - 1);
        break;
    }
    case GXF_PKT_FLT:
    case GXF_PKT_UMF:
        restored = file.restore(p, p + length - 1);
        break;
    default:
        restored = file.restore(p, p + kGxfHeaderBytes - 1);
        break;
    }
    if (!restored)
        return Step::Failed;
    p += length;
    return Step::Next;
}

int restoreFile(ArchivedFile &file)
{
    if (!file.restore(0, std::min(kHeadBytes, file.bytes()) - 1))
        return -1;
    uint64_t p = 0;
    while (p < file.bytes()) {
        switch (restorePacket(file, p)) {
        case Step::Next:
            break;
        case Step::Done:
            return 0;
        case Step::Failed:
            return -1;
        case Step::Search:
            // Nothing more to find ends the walk; a refused restore is a
            // failure, not the end of the file.
            switch (file.findNextPacketHeader(p + 1, p)) {
            case ArchivedFile::Search::Found:
                break;
            case ArchivedFile::Search::NotFound:
                return 0;
            case ArchivedFile::Search::Refused:
                return -1;
            }
            break;
        }
    }
    return 0;
}

} // namespace

extern "C" GXF_EXPORT int gxfArchiveRestore(const char *path)
{
    if (!path || !*path)
        return -1;
    if (!kvOSIsGlacierFile(path, 1) && !kvOSPfrFakeArchive())
        return 0;
    const KVHANDLE handle = kvOSCreateFile(path, KVOS_GENERIC_READ, kShareReadWrite, nullptr, KVOS_OPEN_EXISTING,
                                           KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == KVOS_INVALID_HANDLE || handle == 0)
        return -1;
    const int64_t size = kvOSGetFileSizeEx(handle);
    ArchivedFile file(handle, uint64_t(size));
    const int result = size > 0 ? restoreFile(file) : -1;
    kvOSCloseFile(handle);
    return result;
}
