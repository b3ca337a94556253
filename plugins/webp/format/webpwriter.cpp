/*
 * Appends records to numbered segment files and collects their sizes in memory for an index. Open
 * names the files and starts segment 0; WriteFrame and WriteRecord both go through m_append, which
 * puts a header before a raw bitstream, moves to the next segment when the current one is full,
 * writes the bytes and notes the size. The index reaches the disk only in Close, or in an Open
 * that ends an earlier clip.
 */
#include "webpwriter.h"

#include "webpbytes.h"
#include "webpencode.h"
#include "webperrors.h"
#include "webpheaders.h"
#include "kvxlog.h"
#include "webpnames.h"

#include <zivereraz.h>

#include <cstring>
#include <new>
#include <strings.h>

namespace {

constexpr char kDefaultExtension[] = ".sbpxV2";
constexpr char kDefaultBase[] = "frameIndex";
constexpr size_t kFirstIndexSize = 4096;
// Doubling from 4096 reaches this count exactly after 15 steps. At 4 bytes an entry the index file
// is then 536870912 bytes, which still fits the 32-bit length passed to write.
constexpr size_t kMaxIndexEntries = 0x8000000;
constexpr uint32_t kMaxSegmentNameChars = 255;
// The largest frame whose record size still fits 32 bits.
constexpr uint32_t kMaxFrameBytes = UINT32_MAX - kWebPSimpleHeaderBytes - 1;

} // namespace

CWebPWriter::~CWebPWriter()
{
    if (m_segment.isOpen())
        Close();
}

// An empty result means the name is too long, and m_openSegment turns it into kWebPBadArgument.
// The limit covers the file name without its folder.
std::string CWebPWriter::m_segmentPath(uint32_t number) const
{
    const std::string name = webpSegmentName(m_base, number, m_extension);
    return name.size() > kMaxSegmentNameChars ? std::string() : m_folder + name;
}

uint32_t CWebPWriter::Open(const char *path, uint32_t width, uint32_t height,
                           uint32_t framesPerSegment)
{
    if (!path || !*path)
        return kWebPBadArgument;
    if (width == 0 || height == 0 || width > kWebPMaxSide || height > kWebPMaxSide) {
        kvxLog(KvxLevel::Warning, "WebP canvas dimensions are out of range");
        return kWebPHeaderRoom;
    }
    // The earlier clip is finished before the names and m_index change, since m_writeIndexFile
    // uses both. The checks above come first, so a null path or a bad size leaves that clip
    // recording.
    if (m_segment.isOpen()) {
        m_closeSegment();
        m_writeIndexFile();
    }
    m_segmentFrames = 0;
    m_segmentBytes = 0;
    WebPPathParts parts;
    if (!webpSplitPath(path, parts))
        return kWebPBadArgument;
    m_folder = parts.folder;
    m_base = parts.name.empty() ? kDefaultBase : parts.name;
    // The index takes ".dat", so segments must not: "clip.dat" gives the index "clip.dat" and
    // segments ending in ".sbpxV2", while "clip.webp" keeps ".webp" for its segments.
    m_extension = parts.extension.empty() || strcasecmp(parts.extension.c_str(), ".dat") == 0
                      ? kDefaultExtension
                      : parts.extension;
    m_indexPath = m_folder + m_base + ".dat";

    m_width = width;
    m_height = height;
    m_totalFrames = 0;
    m_index.clear();
    m_framesPerSegment = framesPerSegment ? framesPerSegment : kDefaultFramesPerSegment;
    m_nextSegment = 0;
    const uint32_t result = m_openSegment(0);
    if (result == kWebPOk)
        m_nextSegment = 1;
    return result;
}

uint32_t CWebPWriter::m_openSegment(uint32_t number)
{
    // Readers look for segments 0 to 4095 only: a later one would be lost.
    const std::string path = number < kWebPMaxSegments ? m_segmentPath(number) : std::string();
    if (path.empty())
        return kWebPBadArgument;
    if (!m_segment.create(path.c_str())) {
        kvxLog(KvxLevel::Warning, "Unable to create a WebP segment file");
        return kWebPOpenFailed;
    }
    m_segmentFrames = 0;
    m_segmentBytes = 0;
    return kWebPOk;
}

uint32_t CWebPWriter::m_closeSegment()
{
    if (!m_segment.isOpen())
        return kWebPOk;
    m_segment.close();
    return m_pushIndex(0);
}

uint32_t CWebPWriter::m_pushIndex(uint32_t entry)
{
    // Growing by hand just before push_back keeps push_back from allocating, so a lack of memory
    // comes back as a code and not as an exception.
    if (m_index.size() == m_index.capacity()) {
        const size_t grown = m_index.empty() ? kFirstIndexSize : m_index.capacity() * 2;
        if (grown > kMaxIndexEntries)
            return kWebPNoMemory;
        try {
            m_index.reserve(grown);
        } catch (const std::bad_alloc &) {
            return kWebPNoMemory;
        }
    }
    m_index.push_back(entry);
    return kWebPOk;
}

uint32_t CWebPWriter::m_writeIndexFile()
{
    if (m_indexPath.empty() || m_index.empty())
        return kWebPOk;
    WebPFile file;
    if (!file.create(m_indexPath.c_str())) {
        kvxLog(KvxLevel::Warning, "Unable to create the WebP frame index");
        return kWebPOpenFailed;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(m_index.size() * 4);
    } catch (const std::bad_alloc &) {
        return kWebPNoMemory;
    }
    for (size_t i = 0; i < m_index.size(); ++i)
        kvx::storeLe32(&bytes[i * 4], m_index[i]);
    return file.write(bytes.data(), uint32_t(bytes.size())) ? kWebPOk : kWebPWriteFailed;
}

// The text is used for the next record that begins a segment, and it lasts across Open until
// replaced. The old text is cleared first, so a text that is refused leaves none set.
uint32_t CWebPWriter::SetTimecodeXmp(const char *text)
{
    m_xmp.clear();
    m_header.clear();
    if (!text || !*text)
        return kWebPOk;
    const size_t length = std::strlen(text);
    if (length > kMaxXmpBytes)
        return kWebPBadArgument;
    try {
        m_xmp.assign(text, text + length);
        m_header.resize(webpEven(length) + 46);
    } catch (const std::bad_alloc &) {
        m_xmp.clear();
        m_header.clear();
        return kWebPNoMemory;
    }
    return kWebPOk;
}

// The header in front of a frame of size bytes: the extended header with
// the XMP text and a "VP8 " chunk header for a segment's first record when
// XMP is set, else the 20-byte header of a plain lossy still.
uint32_t CWebPWriter::m_buildHeader(uint32_t size, uint32_t &headerBytes)
{
    const uint32_t padded = uint32_t(webpEven(size));
    if (m_segmentFrames == 0 && !m_xmp.empty()) {
        uint32_t length = 0;
        // The length passed here counts the padded bitstream plus its own chunk header, while the
        // chunk header written below holds the unpadded size, as RIFF requires: a 5-byte bitstream
        // gives 6 + 8 = 14 here and 5 there.
        const uint32_t result =
            webpBuildStillHeader(m_header.data(), uint32_t(m_header.size()), m_width, m_height,
                                 false, m_xmp.data(), uint32_t(m_xmp.size()),
                                 padded + kChunkHeaderBytes, &length);
        if (result != kWebPOk)
            return result;
        kvx::storeLe32(&m_header[length], kTagVP8);
        kvx::storeLe32(&m_header[length + 4], size);
        headerBytes = length + kChunkHeaderBytes;
        return kWebPOk;
    }
    if (m_header.size() < kWebPSimpleHeaderBytes)
        m_header.resize(kWebPSimpleHeaderBytes);
    webpBuildSimpleStillHeader(m_header.data(), size);
    headerBytes = kWebPSimpleHeaderBytes;
    return kWebPOk;
}

uint32_t CWebPWriter::WriteFrame(const uint8_t *bytes, uint32_t size)
{
    if (size == 0 || !bytes || size > kMaxFrameBytes)
        return kWebPWriteBadFrame;
    return m_append(bytes, size, true);
}

uint32_t CWebPWriter::WriteRecord(const uint8_t *bytes, uint32_t size)
{
    if (size == 0 || !bytes || size > kMaxFrameBytes || !webpIsWholeFile(bytes, size))
        return kWebPWriteBadFrame;
    return m_append(bytes, size, false);
}

// Appends one record: a VP8 bitstream behind the header built for it, or a
// whole WebP file as it is.
uint32_t CWebPWriter::m_append(const uint8_t *bytes, uint32_t size, bool bitstream)
{
    if (!m_segment.isOpen())
        return kWebPWriteNotOpen;
    uint32_t headerBytes = 0;
    uint32_t result = bitstream ? m_buildHeader(size, headerBytes) : kWebPOk;
    if (result != kWebPOk)
        return result;
    uint64_t recordBytes = uint64_t(headerBytes) + webpEven(size);
    // An empty segment takes a record even above the byte limit, since moving on would only leave
    // an empty file behind. With the default of 250 frames, record 251 starts the next segment.
    const bool fits = m_segmentFrames == 0 || (m_segmentFrames < m_framesPerSegment &&
                                               m_segmentBytes + recordBytes <= kMaxSegmentBytes);
    if (!fits) {
        result = m_closeSegment();
        if (result == kWebPOk)
            result = m_openSegment(m_nextSegment);
        if (result != kWebPOk)
            return result;
        ++m_nextSegment;
        // The new segment has no records yet, so with XMP set the header changes from the plain to
        // the extended form, and the record size must be worked out again.
        result = bitstream ? m_buildHeader(size, headerBytes) : kWebPOk;
        if (result != kWebPOk)
            return result;
        recordBytes = uint64_t(headerBytes) + webpEven(size);
    }
    // The size limit in WriteFrame allows for the plain header only; the longer extended header
    // can still push a record past the 32 bits of an index entry.
    if (recordBytes > UINT32_MAX)
        return kWebPWriteBadFrame;

    static const uint8_t pad = 0;
    if ((headerBytes && !m_segment.write(m_header.data(), headerBytes)) || !m_segment.write(bytes, size) ||
        ((size & 1) && !m_segment.write(&pad, 1)))
        return ErrMsgOut(kWebPWriteFailed, "CWebPWriter::WriteFrame");

    result = m_pushIndex(uint32_t(recordBytes));
    if (result != kWebPOk)
        return result;
    ++m_segmentFrames;
    ++m_totalFrames;
    m_segmentBytes += recordBytes;
    return kWebPOk;
}

uint32_t CWebPWriter::Close()
{
    uint32_t result = kWebPOk;
    if (m_segment.isOpen()) {
        const uint32_t closed = m_closeSegment();
        // The index is written even when noting the final 0 failed, and that earlier error is the
        // one returned. A second Close finds no open segment and returns kWebPOk.
        result = m_writeIndexFile();
        if (closed != kWebPOk)
            result = closed;
    }
    m_segmentFrames = 0;
    m_segmentBytes = 0;
    return result;
}

// Paths are rebuilt from the segment number, so they can still be asked for after Close. A number
// not yet opened gives null and an empty out; a path too long for out is cut to outSize - 1
// characters.
const char *CWebPWriter::SegmentPath(uint32_t segment, char *out, uint64_t outSize) const
{
    if (!out || outSize == 0)
        return nullptr;
    out[0] = '\0';
    if (segment >= m_nextSegment)
        return nullptr;
    const std::string path = m_segmentPath(segment);
    const size_t copied = std::min<uint64_t>(path.size(), outSize - 1);
    std::memcpy(out, path.data(), copied);
    out[copied] = '\0';
    return out;
}
