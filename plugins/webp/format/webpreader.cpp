/*
 * Opens a WebP file, or a run of still records spread over numbered segment files, and turns it
 * into one table of frames that ReadStill copies out as standalone stills. Open looks at the first
 * chunk to choose between a single still, an animation and a still stream; each path adds segments
 * first, then appends frames that refer to them by number and byte offset. m_finishIndex runs
 * last, since it derives the rate, the largest record and missing picture sizes from the complete
 * table.
 */
#include "webpreader.h"

#include "webpbytes.h"
#include "webperrors.h"
#include "webpheaders.h"
#include "kvxlog.h"
#include "webpnames.h"

#include <algorithm>
#include <new>
#include <strings.h>

namespace {

// More than the 30 bytes stillSizeFromHead needs, so one read serves both the choice of kind and
// the picture size.
constexpr uint32_t kHeadBytes = 32;         // read at open to tell the kinds apart
constexpr uint32_t kSmallestHead = 20;      // RIFF header and one chunk header
constexpr uint32_t kSmallestRecord = 20;    // a record smaller than this is no still
// Bounds the memory an index can take: 16,777,216 entries of four bytes.
constexpr uint64_t kMaxIndexBytes = 0x4000000;
// Keeps frame numbers within 32 bits; m_growFrames refuses a larger table.
constexpr uint64_t kMaxFrames = 0x80000000;
constexpr uint32_t kFirstFrameTableSize = 1024;
constexpr uint32_t kVP8XMinPayload = 10;
constexpr uint32_t kANIMMinPayload = 6;
constexpr uint32_t kVP8XAlphaFlag = 0x10;
// The ANMF header plus one chunk header, so m_readAnmf can read the first tag without a further
// check.
constexpr uint32_t kANMFMinPayload = 24;
constexpr uint32_t kMaxPathChars = 4095;
constexpr uint32_t kMaxExtensionChars = 254;
// The bytes of an ANMF payload looked at: its header, the first chunk's
// header and the lossless signature and size word.
constexpr uint32_t kAnmfLookBytes = kAnmfHeaderBytes + kChunkHeaderBytes + 5;

bool sameNoCase(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

// "<base>_frames_<digits>" gives base; anything else gives "".
std::string streamBase(const std::string &name)
{
    static const std::string marker = "_frames_";
    // The last marker counts, so "a_frames_b_frames_12" gives "a_frames_b".
    const size_t at = name.rfind(marker);
    if (at == std::string::npos)
        return {};
    const std::string digits = name.substr(at + marker.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return name.substr(0, at);
}

// The size of a lossy key frame's picture from the first bytes of a file
// that starts with "VP8 " (the RIFF header, the chunk header, the payload).
bool stillSizeFromHead(const uint8_t *head, uint32_t length, uint32_t &width, uint32_t &height)
{
    constexpr uint32_t kPayloadAt = kRiffHeaderBytes + kChunkHeaderBytes;
    bool key = false;
    // Thirty bytes are 20 of headers and the 10 of payload that hold a key frame's start code and
    // size.
    return length >= 30 &&
           webpParseVP8Header(head + kPayloadAt, length - kPayloadAt, &width, &height, &key) && key;
}

} // namespace

// Puts the reader back to its empty state. Open calls it before it starts and again when a path
// fails. Pointers handed out by Frame and SegmentPath must not be used afterwards.
uint32_t CWebPReader::Close()
{
    m_segments.clear();
    m_frames.clear();
    // clear alone would keep the table's memory, which can be large after a long clip.
    m_frames.shrink_to_fit();
    m_mode = kWebPClosed;
    m_canvasWidth = m_canvasHeight = 0;
    m_backgroundColour = m_loopCount = m_vp8xFlags = 0;
    m_xmpOffset = 0;
    m_xmpSize = 0;
    m_sawPicture = false;
    m_extendedStillBytes = 0;
    m_totalDuration = 0;
    m_largestRecord = 0;
    m_needsCompose = false;
    m_segmentExtension.clear();
    m_indexPath.clear();
    m_scan.detach();
    return kWebPOk;
}

// A null or empty path is refused before Close, so whatever was open stays open. Any other failure
// leaves the reader closed.
uint32_t CWebPReader::Open(const char *path)
{
    if (!path || !*path)
        return kWebPBadArgument;
    Close();
    WebPPathParts parts;
    if (!webpSplitPath(path, parts))
        return kWebPBadArgument;

    uint32_t result = kWebPOk;
    if (sameNoCase(parts.extension, ".dat")) {
        result = m_openStillStream(path);
    } else {
        WebPFile file;
        if (!file.openRead(path))
            return kWebPOpenFailed;
        const int64_t fileSize = file.size();
        uint8_t head[kHeadBytes];
        const int64_t got = file.readAt(0, head, sizeof head);
        // A short read is accepted from 20 bytes on; the size parsing further down checks got
        // again before it looks past them.
        if (fileSize < 0 || got < int64_t(kSmallestHead))
            return kWebPReadFailed;
        uint32_t riffSize = 0;
        if (!webpParseRiffHeader(head, uint32_t(got), &riffSize))
            return kWebPBadFormat;

        const uint32_t firstChunk = kvx::loadLe32(head + kRiffHeaderBytes);
        // The RIFF size leaves out its own first eight bytes: a size field of 992 puts the end of
        // the record at 1000. The sum is made in 64 bits so that it cannot wrap.
        const uint64_t recordEnd = uint64_t(riffSize) + 8;
        if (firstChunk == kTagVP8 || firstChunk == kTagVP8L) {
            uint8_t next[kRiffHeaderBytes];
            // A second RIFF header right behind the first record marks a stream of stills instead
            // of one picture. With recordEnd at 1000, the file must have at least 1020 bytes
            // before that place is read.
            if (uint64_t(fileSize) >= recordEnd + kSmallestRecord &&
                file.readExactAt(recordEnd, next, sizeof next) &&
                webpParseRiffHeader(next, sizeof next, nullptr)) {
                file.close();
                result = m_openStillStream(path);
            } else {
                file.close();
                // Bytes behind the record are left out, and a file cut short counts only what it
                // has: 900 bytes on disk with recordEnd at 1000 give 900.
                const uint64_t stored = std::min<uint64_t>(uint64_t(fileSize), recordEnd);
                result = stored > UINT32_MAX ? kWebPBadFormat : m_addSegment(path);
                if (result == kWebPOk) {
                    WEBPFRAME still;
                    still.size = uint32_t(stored);
                    still.kind = kWebPRecord;
                    still.keyFrame = 1;
                    result = m_appendFrame(still);
                }
                if (result == kWebPOk) {
                    bool alpha = false;
                    // The size is optional here: the still opens even when its header gives none.
                    // The lossless case needs 25 bytes, 20 of headers and 5 for the signature and
                    // size word.
                    if (firstChunk == kTagVP8)
                        stillSizeFromHead(head, uint32_t(got), m_canvasWidth, m_canvasHeight);
                    else if (got >= 25)
                        webpParseVP8LHeader(head + kSmallestHead, uint32_t(got) - kSmallestHead,
                                            &m_canvasWidth, &m_canvasHeight, &alpha);
                    m_mode = kWebPSingleStill;
                }
            }
        } else if (firstChunk == kTagVP8X) {
            file.close();
            result = m_openAnimation(path);
        } else {
            result = kWebPBadFormat;
        }
    }
    if (result != kWebPOk) {
        Close();
        return result;
    }
    m_finishIndex();
    return kWebPOk;
}

// Indexes a file that starts with a VP8X chunk. The walk yields ANMF frames or, when there are
// none, the byte count of an extended still; with neither, the file is refused.
uint32_t CWebPReader::m_openAnimation(const char *path)
{
    m_sawPicture = false;
    m_extendedStillBytes = 0;
    uint32_t result = m_addSegment(path);
    if (result == kWebPOk)
        result = m_indexAnimation();
    if (result != kWebPOk)
        return result;
    if (m_frames.empty() && m_extendedStillBytes) {
        // An extended still (alpha, colour profile or metadata beside one
        // picture): the whole file is its one record, as libwebp decodes it.
        WEBPFRAME still;
        still.size = m_extendedStillBytes;
        still.kind = kWebPRecord;
        still.keyFrame = 1;
        still.width = m_canvasWidth;
        still.height = m_canvasHeight;
        still.hasAlpha = (m_vp8xFlags & kVP8XAlphaFlag) != 0;
        result = m_appendFrame(still);
        if (result != kWebPOk)
            return result;
    }
    if (m_frames.empty())
        return kWebPBadFormat;
    // An animation of one frame counts as a still, but its duration still reaches the rate
    // derivation in m_finishIndex.
    m_mode = m_frames.size() == 1 ? kWebPSingleStill : kWebPAnimation;
    return kWebPOk;
}

// Opens the file and keeps it for later reads. The segment joins the list only once its size is
// known, so a failure leaves the list as it was. Its position in the list is the number that
// frames store.
uint32_t CWebPReader::m_addSegment(const std::string &path)
{
    if (path.empty() || path.size() > kMaxPathChars)
        return kWebPBadArgument;
    if (m_segments.size() >= kWebPMaxSegments)
        return kWebPBadFormat;
    Segment segment;
    segment.path = path;
    if (!segment.file.openRead(path.c_str()))
        return kWebPOpenFailed;
    const int64_t size = segment.file.size();
    if (size < 0)
        return kWebPOpenFailed;
    segment.size = uint64_t(size);
    if (m_segments.empty())
        m_segments.reserve(16);
    m_segments.push_back(std::move(segment));
    return kWebPOk;
}

// Reserves by doubling from 1024, so that appending stays cheap: a count of 1025 raises the
// capacity to 2048. Running out of memory becomes an error code here.
uint32_t CWebPReader::m_growFrames(uint64_t count)
{
    if (count > kMaxFrames)
        return kWebPNoMemory;
    if (count <= m_frames.capacity())
        return kWebPOk;
    uint64_t capacity = std::max<uint64_t>(m_frames.capacity(), kFirstFrameTableSize);
    while (capacity < count)
        capacity *= 2;
    try {
        // count is at most kMaxFrames at this point, so the capped capacity still holds it.
        m_frames.reserve(size_t(std::min(capacity, kMaxFrames)));
    } catch (const std::bad_alloc &) {
        return kWebPNoMemory;
    }
    return kWebPOk;
}

// The room is made first, so push_back does not have to allocate and a lack of memory comes back
// as a code.
uint32_t CWebPReader::m_appendFrame(const WEBPFRAME &record)
{
    const uint32_t result = m_growFrames(uint64_t(m_frames.size()) + 1);
    if (result == kWebPOk)
        m_frames.push_back(record);
    return result;
}

// Walks the top-level chunks of the one segment through m_scan and hands each to
// m_readAnimationChunk. A damaged tail ends the walk without an error, so the frames found before
// it remain usable.
uint32_t CWebPReader::m_indexAnimation()
{
    Segment &segment = m_segments.front();
    uint32_t result = m_scan.attach(segment.file, segment.size) ? kWebPOk : kWebPNoMemory;
    if (result != kWebPOk)
        return result;

    // The walk ends at the smaller of the file size and the RIFF size, so bytes appended after the
    // container are not taken for chunks. A RIFF size of 0 leaves the file size as the limit.
    uint64_t walkEnd = segment.size;
    uint32_t riffSize = 0;
    if (const uint8_t *head = m_scan.peek(0, kRiffHeaderBytes)) {
        if (webpParseRiffHeader(head, kRiffHeaderBytes, &riffSize) && riffSize != 0)
            walkEnd = std::min<uint64_t>(walkEnd, uint64_t(riffSize) + 8);
    }
    uint64_t offset = kRiffHeaderBytes;
    while (result == kWebPOk && offset + kChunkHeaderBytes <= walkEnd) {
        const uint8_t *header = m_scan.peek(offset, kChunkHeaderBytes);
        if (!header)
            break;
        const uint32_t tag = kvx::loadLe32(header);
        const uint32_t payloadSize = kvx::loadLe32(header + 4);
        const uint64_t payloadOffset = offset + kChunkHeaderBytes;
        if (payloadOffset + payloadSize > walkEnd) {
            kvxLog(KvxLevel::Warning, "WebP chunk runs past the end of the file");
            break;
        }
        result = m_readAnimationChunk(tag, payloadOffset, payloadSize);
        // Chunks are padded to even lengths: a payload of 7 bytes at offset 20 puts the next chunk
        // header at 28.
        offset = payloadOffset + webpEven(payloadSize);
    }
    // A picture chunk outside any frame makes the file an extended still.
    if (result == kWebPOk && m_frames.empty() && m_sawPicture && walkEnd <= UINT32_MAX)
        m_extendedStillBytes = uint32_t(walkEnd);
    m_scan.detach();
    // The marks depend on the canvas size and on neighbouring frames, so they wait until the walk
    // is complete.
    if (result == kWebPOk && !m_frames.empty())
        m_markKeyFrames();
    return result;
}

// Takes one chunk into the reader's state. Unknown tags and chunks too short for their fixed
// fields are passed over with kWebPOk, so only a failed append stops the walk.
uint32_t CWebPReader::m_readAnimationChunk(uint32_t tag, uint64_t payloadOffset,
                                           uint32_t payloadSize)
{
    switch (tag) {
    case kTagVP8X:
        if (payloadSize >= kVP8XMinPayload) {
            if (const uint8_t *p = m_scan.peek(payloadOffset, kVP8XMinPayload)) {
                m_vp8xFlags = p[0];
                // Sides are stored less one in 24 bits: 639 means 640 pixels.
                m_canvasWidth = kvx::loadLe24(p + 4) + 1;
                m_canvasHeight = kvx::loadLe24(p + 7) + 1;
            }
        }
        return kWebPOk;
    case kTagANIM:
        if (payloadSize >= kANIMMinPayload) {
            if (const uint8_t *p = m_scan.peek(payloadOffset, kANIMMinPayload)) {
                m_backgroundColour = kvx::loadLe32(p);
                m_loopCount = kvx::loadLe16(p + 4);
            }
        }
        return kWebPOk;
    case kTagVP8:
    case kTagVP8L:
        // The walk steps over an ANMF payload as a whole, so a picture inside a frame does not
        // reach this case.
        m_sawPicture = true;
        return kWebPOk;
    case kTagXMP:
        // Only the place and size are kept, not the metadata itself. When several such chunks
        // occur, the last one counts.
        m_xmpOffset = payloadOffset;
        m_xmpSize = payloadSize;
        return kWebPOk;
    case kTagANMF:
        if (payloadSize < kANMFMinPayload) {
            kvxLog(KvxLevel::Warning, "WebP ANMF chunk is too short to hold a frame");
            return kWebPOk;
        }
        return m_readAnmf(payloadOffset, payloadSize);
    default:
        return kWebPOk;
    }
}

// Appends one frame from an ANMF payload. The stored range begins after the frame header, because
// ReadStill puts a still header in front of those chunks instead. A payload that cannot be peeked
// drops the frame without an error.
uint32_t CWebPReader::m_readAnmf(uint64_t payloadOffset, uint32_t payloadSize)
{
    // The caller has ensured 24 bytes, enough for the frame header and the first tag. The lossless
    // alpha hint is read only when all 29 are there.
    const uint32_t look = std::min(payloadSize, kAnmfLookBytes);
    const uint8_t *p = m_scan.peek(payloadOffset, look);
    if (!p)
        return kWebPOk;
    WEBPFRAME frame;
    // Positions are stored halved and sides less one: a stored x of 50 means pixel 100, and a
    // stored width of 99 means 100 pixels.
    frame.x = kvx::loadLe24(p) * 2;
    frame.y = kvx::loadLe24(p + 3) * 2;
    frame.width = kvx::loadLe24(p + 6) + 1;
    frame.height = kvx::loadLe24(p + 9) + 1;
    frame.duration = kvx::loadLe24(p + 12);
    // Bit 1 set means the frame replaces pixels instead of blending; bit 0 asks for its area to be
    // cleared after it was shown.
    frame.noBlend = (p[15] >> 1) & 1;
    frame.dispose = p[15] & 1;
    const uint8_t *firstChunk = p + kAnmfHeaderBytes;
    const uint32_t firstTag = kvx::loadLe32(firstChunk);
    // A lossless bitstream carries its alpha itself: its header's alpha hint
    // says whether the frame has any.
    bool losslessAlpha = false;
    if (firstTag == kTagVP8L && look == kAnmfLookBytes)
        webpParseVP8LHeader(firstChunk + kChunkHeaderBytes, 5, nullptr, nullptr, &losslessAlpha);
    // A lossy frame with alpha has its ALPH chunk before the picture, so the first tag settles
    // that case.
    frame.hasAlpha = firstTag == kTagALPH || losslessAlpha;
    frame.segment = 0;
    frame.offset = payloadOffset + kAnmfHeaderBytes;
    frame.size = payloadSize - kAnmfHeaderBytes;
    frame.kind = kWebPAnmfChunks;
    // Start times are the running sum of the durations: after frames of 40 and 60 ms, the next one
    // starts at 100.
    frame.startTime = m_frames.empty() ? 0 : m_frames.back().startTime + m_frames.back().duration;
    return m_appendFrame(frame);
}

// A key frame is drawn on a cleared canvas without blending. That holds for
// the first frame; for a frame that covers the canvas and replaces every
// pixel (no alpha, or no blending); and for a frame after one that covered
// the canvas or was a key frame itself and was then disposed, since the
// canvas is then clear again.
void CWebPReader::m_markKeyFrames()
{
    if (m_frames.empty())
        return;
    // Without a canvas size from the header, the first frame's size stands in, so that the tests
    // below have something to compare with.
    if (m_canvasWidth == 0 || m_canvasHeight == 0) {
        m_canvasWidth = m_frames.front().width;
        m_canvasHeight = m_frames.front().height;
    }
    auto coversCanvas = [this](const WEBPFRAME &f) {
        return f.x == 0 && f.y == 0 && f.width == m_canvasWidth && f.height == m_canvasHeight;
    };
    m_needsCompose = false;
    // The order matters: each frame's test reads the finished keyFrame mark of the one before it.
    for (size_t i = 0; i < m_frames.size(); ++i) {
        WEBPFRAME &frame = m_frames[i];
        const bool full = coversCanvas(frame);
        if (i == 0) {
            frame.keyFrame = 1;
        } else {
            const WEBPFRAME &before = m_frames[i - 1];
            // On a 640 x 480 canvas, a full frame with dispose set makes a 100 x 100 frame after
            // it a key frame. If that small frame is disposed too, the next is also a key frame,
            // because before.keyFrame carries the clear canvas on.
            frame.keyFrame = (full && (!frame.hasAlpha || frame.noBlend)) ||
                             (before.dispose && (coversCanvas(before) || before.keyFrame));
        }
        // Frames that are not whole pictures by themselves need the canvas.
        if (!frame.keyFrame || !full)
            m_needsCompose = true;
    }
}

// Finds records without an index by stepping from one RIFF header to the next. The first place
// without a valid header, or with a record that runs past the segment, ends the walk; the records
// before it stay and the result is still kWebPOk.
uint32_t CWebPReader::m_scanStillStream(uint32_t segmentIndex)
{
    if (segmentIndex >= m_segments.size())
        return kWebPBadArgument;
    Segment &segment = m_segments[segmentIndex];
    uint32_t result = m_scan.attach(segment.file, segment.size) ? kWebPOk : kWebPNoMemory;
    uint64_t offset = 0;
    // A record is accepted only when it fits, so offset does not pass segment.size and the
    // subtraction cannot wrap.
    while (result == kWebPOk && segment.size - offset >= kRiffHeaderBytes) {
        const uint8_t *head = m_scan.peek(offset, kRiffHeaderBytes);
        uint32_t riffSize = 0;
        if (!head || !webpParseRiffHeader(head, kRiffHeaderBytes, &riffSize) ||
            riffSize < kRiffHeaderBytes || offset + riffSize + 8 > segment.size)
            break;
        WEBPFRAME record;
        record.segment = segmentIndex;
        record.offset = offset;
        record.size = riffSize + 8;
        record.kind = kWebPRecord;
        record.keyFrame = 1;
        result = m_appendFrame(record);
        offset += uint64_t(riffSize) + 8;
    }
    m_scan.detach();
    return result;
}

// The index is a list of 32-bit little-endian record sizes in which 0 moves on to the next
// segment; offsets are summed up, not stored. The entries 1000, 2000, 0, 1500 give records at 0
// and 1000 in segment 0 and at 0 in segment 1. Segments must be open already, since entries are
// checked against their sizes. After an error some frames may be in the table, and the caller
// clears them.
uint32_t CWebPReader::m_readIndexFile(const std::string &path)
{
    WebPFile file;
    if (!file.openRead(path.c_str()))
        return kWebPOpenFailed;
    const int64_t size = file.size();
    if (size < 4 || uint64_t(size) > kMaxIndexBytes || size % 4 != 0)
        return kWebPBadFormat;
    std::vector<uint8_t> entries;
    try {
        entries.resize(size_t(size));
    } catch (const std::bad_alloc &) {
        return kWebPNoMemory;
    }
    if (!file.readExactAt(0, entries.data(), uint32_t(size)))
        return kWebPReadFailed;

    uint32_t segment = 0;
    uint64_t offset = 0;
    for (size_t at = 0; at < entries.size(); at += 4) {
        const uint32_t entry = kvx::loadLe32(&entries[at]);
        if (entry == 0) {
            ++segment;
            offset = 0;
            continue;
        }
        // Missing segments at the end cost only their own frames; the records read so far are
        // kept.
        if (segment >= m_segments.size()) {
            kvxLog(KvxLevel::Warning, "WebP index describes more segments than exist on disk");
            return kWebPOk;
        }
        if (entry < kSmallestRecord || offset + entry > m_segments[segment].size) {
            kvxLog(KvxLevel::Warning, "WebP index entry does not fit its segment");
            return kWebPBadFormat;
        }
        WEBPFRAME record;
        record.segment = segment;
        record.offset = offset;
        record.size = entry;
        record.kind = kWebPRecord;
        record.keyFrame = 1;
        const uint32_t result = m_appendFrame(record);
        if (result != kWebPOk)
            return result;
        offset += entry;
    }
    return kWebPOk;
}

// Opens segments 0, 1, 2 and on until a number is missing: with 0, 1 and 3 on disk, only 0 and 1
// are opened. Finding none still returns kWebPOk, so callers test m_segments.
uint32_t CWebPReader::m_openSegments(const std::string &folder, const std::string &base,
                                     const std::string &extension)
{
    // One object serves the whole loop, so the folder is listed at most once.
    WebPFolder names(folder);
    for (uint32_t n = 0; n < kWebPMaxSegments; ++n) {
        const std::string path = names.find(webpSegmentName(base, n, extension));
        if (path.empty())
            break;
        const uint32_t result = m_addSegment(path);
        if (result != kWebPOk)
            return result;
    }
    return kWebPOk;
}

// Opens a stream from its index or from one of its segments. Segments are opened first, then the
// index is read against them; if it is absent or unusable, each segment is walked instead. Given
// clip_frames_3.webp, it starts at segment 0 of clip, not at the named file.
uint32_t CWebPReader::m_openStillStream(const char *path)
{
    WebPPathParts parts;
    if (!webpSplitPath(path, parts))
        return kWebPBadArgument;
    uint32_t result = kWebPOk;
    if (sameNoCase(parts.extension, ".dat")) {
        m_indexPath = path;
        // The first extension with at least one segment wins; the two are not mixed.
        for (const char *extension : {".sbpxv2", ".webp"}) {
            m_segmentExtension = extension;
            result = m_openSegments(parts.folder, parts.name, m_segmentExtension);
            if (result != kWebPOk || !m_segments.empty())
                break;
        }
        if (result == kWebPOk && m_segments.empty()) {
            kvxLog(KvxLevel::Warning, "WebP index file has no segments beside it");
            return kWebPNotFound;
        }
    } else {
        if (parts.extension.size() > kMaxExtensionChars)
            return kWebPBadArgument;
        m_segmentExtension = webpLowerCase(parts.extension);
        const std::string base = streamBase(parts.name);
        if (!base.empty()) {
            WebPFolder names(parts.folder);
            m_indexPath = names.find(base + ".dat");
            result = m_openSegments(parts.folder, base, m_segmentExtension);
        }
        // Without a base, or without a segment 0, the named file is opened alone. An index found
        // beside it describes the numbered series, so its path is dropped and the file is walked.
        if (result == kWebPOk && m_segments.empty()) {
            m_indexPath.clear();
            result = m_addSegment(path);
        }
    }
    if (result != kWebPOk)
        return result;

    if (!m_indexPath.empty()) {
        result = m_readIndexFile(m_indexPath);
        // The table is emptied so that entries from a partly read index do not mix with walked
        // records. The index error is not returned; the walk sets a new result.
        if (result != kWebPOk || m_frames.empty()) {
            kvxLog(KvxLevel::Warning, "WebP index unusable, falling back to a record walk");
            m_frames.clear();
            m_indexPath.clear();
        }
    }
    if (m_frames.empty()) {
        for (uint32_t segment = 0; segment < m_segments.size(); ++segment) {
            result = m_scanStillStream(segment);
            if (result != kWebPOk)
                return result;
        }
        if (m_frames.empty())
            return kWebPBadFormat;
    }
    m_findCanvasOfStream();
    m_mode = kWebPStillStream;
    m_needsCompose = false;
    return kWebPOk;
}

// Takes the stream's canvas from its first record only, so m_frames must not be empty. When the
// read or the parsing fails, the canvas keeps the 0 x 0 that Close gave it.
void CWebPReader::m_findCanvasOfStream()
{
    const WEBPFRAME &first = m_frames.front();
    // Twenty bytes of headers and ten of payload: enough for a lossy key frame's size and for the
    // VP8X canvas fields.
    uint8_t head[30];
    uint32_t width = 0, height = 0;
    if (!m_segments[first.segment].file.readExactAt(first.offset, head, sizeof head))
        return;
    // The first record's picture: a plain lossy or lossless still, or an
    // extended one whose header names the canvas.
    constexpr uint32_t kPayloadAt = kRiffHeaderBytes + kChunkHeaderBytes;
    bool found = false;
    bool alpha = false;
    switch (kvx::loadLe32(head + kRiffHeaderBytes)) {
    case kTagVP8:
        found = stillSizeFromHead(head, sizeof head, width, height);
        break;
    case kTagVP8L:
        found = webpParseVP8LHeader(head + kPayloadAt, sizeof head - kPayloadAt, &width, &height, &alpha);
        break;
    case kTagVP8X:
        width = kvx::loadLe24(head + kPayloadAt + 4) + 1;
        height = kvx::loadLe24(head + kPayloadAt + 7) + 1;
        found = true;
        break;
    default:
        break;
    }
    if (found) {
        m_canvasWidth = width;
        m_canvasHeight = height;
    }
}

void CWebPReader::m_finishIndex()
{
    m_totalDuration = 0;
    m_largestRecord = 0;
    for (const WEBPFRAME &frame : m_frames) {
        m_totalDuration += frame.duration;
        // ReadStill puts a built header before ANMF chunks, so 5000 stored bytes count as 5030
        // here. Below the 32-bit cap, a buffer of m_largestRecord bytes therefore has room for
        // each frame.
        const uint64_t stored =
            uint64_t(frame.size) + (frame.kind == kWebPAnmfChunks ? kWebPExtendedHeaderBytes : 0);
        m_largestRecord = uint32_t(std::min<uint64_t>(std::max<uint64_t>(m_largestRecord, stored),
                                                      UINT32_MAX));
    }
    m_scale = kWebPDefaultScale;
    m_rate = kWebPDefaultRate;
    // Records of a still stream get no durations and keep the default rate; a timed file gets its
    // rate from the frame count and the total time.
    if ((m_mode == kWebPAnimation || m_mode == kWebPSingleStill) && m_totalDuration > 0)
        webpDeriveFrameRate(frameCount(), m_totalDuration, &m_scale, &m_rate);
    if ((m_canvasWidth == 0 || m_canvasHeight == 0) && !m_frames.empty() &&
        m_frames.front().width != 0) {
        m_canvasWidth = m_frames.front().width;
        m_canvasHeight = m_frames.front().height;
    }
    for (WEBPFRAME &frame : m_frames) {
        // A width of 0 marks a record whose size was not read. ANMF frames are at least 1 wide and
        // keep their own size.
        if (frame.width == 0) {
            frame.width = m_canvasWidth;
            frame.height = m_canvasHeight;
        }
    }
}

// Walks back to the nearest key frame at or before the wanted one, the place from which a composed
// picture can be built up. A number past the end counts as the last frame. i is unsigned, so the
// test for 0 has to come before the next decrement.
uint32_t CWebPReader::FindSyncPoint(uint32_t frame) const
{
    if (m_frames.empty())
        return 0;
    for (uint32_t i = std::min<uint32_t>(frame, frameCount() - 1);; --i) {
        if (m_frames[i].keyFrame)
            return i;
        if (i == 0)
            return 0;
    }
}

// The pointer leads into m_frames and is valid until the next Close or Open; an index past the end
// gives null.
const WEBPFRAME *CWebPReader::Frame(uint32_t index) const
{
    return index < m_frames.size() ? &m_frames[index] : nullptr;
}

const char *CWebPReader::SegmentPath(uint32_t index) const
{
    return index < m_segments.size() ? m_segments[index].path.c_str() : nullptr;
}

// Writes one frame to buffer as a standalone WebP file: a record is copied as stored, ANMF chunks
// get a built header first. With both pointers given, *bytes is 0 after a failure, though buffer
// may already be partly written.
uint32_t CWebPReader::ReadStill(uint32_t index, uint8_t *buffer, uint32_t bufferSize,
                                uint32_t *bytes)
{
    if (!buffer || !bytes)
        return kWebPReadNullBuffer;
    *bytes = 0;
    if (index >= m_frames.size())
        return kWebPReadBadFrame;
    const WEBPFRAME &frame = m_frames[index];
    if (frame.segment >= m_segments.size())
        return kWebPReadBadSegment;
    const Segment &segment = m_segments[frame.segment];

    uint32_t header = 0;
    if (frame.kind == kWebPAnmfChunks) {
        uint8_t built[kWebPExtendedHeaderBytes];
        const uint32_t result = webpBuildStillHeader(built, sizeof built, frame.width,
                                                     frame.height, frame.hasAlpha, nullptr, 0,
                                                     frame.size, &header);
        if (result != kWebPOk)
            return result;
        if (header > bufferSize)
            return kWebPReadNoRoom;
        std::copy(built, built + header, buffer);
    }
    // header is known to fit by now, or is 0 for a record, so the subtraction cannot wrap.
    if (bufferSize - header < frame.size)
        return kWebPReadNoRoom;
    // Comparing by subtraction keeps a large offset plus size from wrapping past the check.
    if (frame.offset > segment.size || frame.size > segment.size - frame.offset)
        return kWebPReadBadSegment;
    if (!segment.file.seek(frame.offset))
        return kWebPReadSeekFailed;
    if (!segment.file.readExact(buffer + header, frame.size))
        return kWebPReadFailedRead;
    *bytes = header + frame.size;
    return kWebPOk;
}
