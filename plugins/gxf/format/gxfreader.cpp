// Open (the header walk and the frame count), video reads and key frames.
#include "gxfreader.h"

#include "gxfbytes.h"
#include "kvxlog.h"
#include "gxfpacket.h"
#include "kvxsource.h"

#include <welbor.h>
#include <zedarezadu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char kReadError[] = "error reading GXF movie file...";
const char kInvalidPacket[] = "unable to process invalid GXF packet...";
constexpr uint32_t kMaxAudioChannels = 16;

// True for the compressions whose frame size locateVideoFrame takes from m_expectedFrameSize
// instead of from the packet.
bool isDvOrAvcIntra(uint32_t c)
{
    static const uint32_t kinds[] = {kFccDv25, kFccDv50, kFccDvsd, kFccDvhd,
                                     gxfFourcc("ai12"), gxfFourcc("ai13"), gxfFourcc("ai15"), gxfFourcc("ai16"),
                                     gxfFourcc("ai1p"), gxfFourcc("ai1q"), gxfFourcc("ai52"), gxfFourcc("ai53"),
                                     gxfFourcc("ai55"), gxfFourcc("ai56"), gxfFourcc("ai5p"), gxfFourcc("ai5q")};
    return std::find(std::begin(kinds), std::end(kinds), c) != std::end(kinds);
}

uint32_t pictureFlags(uint32_t flags, uint32_t pictureType)
{
    flags &= kGxfPictureKeep;
    return flags | (pictureType == 2 ? kGxfFlagPPicture : pictureType == 3 ? kGxfFlagBPicture : kGxfFlagIPicture);
}

} // namespace

// The picture type of the first MPEG picture header in the essence bytes.
bool gxfApplyMPEGPictureInfoFromEssence(uint32_t &flags, uint64_t &reorderOut, const uint8_t *bytes, size_t count,
                                        uint64_t reorder)
{
    if (!bytes || count < 6)
        return false;
    for (size_t i = 0; i + 5 < count; ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0) {
            // The coding type follows the 10-bit temporal reference, in bits 5 to 3 of the second
            // byte after the start code. A byte of 0x10 gives 2, a P picture.
            uint32_t type = (bytes[i + 5] >> 3) & 7;
            // The first picture header decides. With a type outside 1 to 3 the search stops, and
            // the caller's flags and reorder value stay as they were.
            if (type < 1 || type > 3)
                return false;
            flags = pictureFlags(flags, type);
            reorderOut = type == 3 ? 0 : reorder;
            return true;
        }
    }
    return false;
}

CGxfReader::CGxfReader()
{
    std::fill(std::begin(m_pairPosition), std::end(m_pairPosition), kGxfUnset);
    std::fill(std::begin(m_channelPosition), std::end(m_channelPosition), kGxfUnset);
}

CGxfReader::~CGxfReader() = default;

int64_t CGxfReader::findNextPacketHeader(int64_t start)
{
    return m_source ? gxfFindNextPacketHeader(*m_source, start) : -1;
}

void CGxfReader::resetOpenState()
{
    // Assigning a fresh base resets all its members at once. The AC-3 pairs belong to the derived
    // class and have to be reset one by one below.
    static_cast<GxfReaderOpenState &>(*this) = GxfReaderOpenState();
    resetAudioReadState();
    for (GxfAC3Pair &pair : m_pairs) {
        pair.decoder.reset();
        pair.held.clear();
        pair.firstHeld = 0;
        pair.nextBlock = kGxfUnset;
        pair.noBursts = false;
        pair.taggedPcm = false;
        pair.decoderFailed = false;
    }
}

bool CGxfReader::readPacketHead(uint64_t pos, uint8_t *bytes, size_t count, uint32_t lastLength, int64_t &got)
{
    // Small packets share one read of the window; a large one's head is read
    // alone, so the walk never reads the essence of large packets.
    const size_t ahead = lastLength <= kGxfSmallPacket ? SIZE_MAX : count;
    if (const uint8_t *head = m_headers.peek(pos, count, ahead)) {
        std::memcpy(bytes, head, count);
        got = int64_t(count);
        return true;
    }
    // When the window cannot supply the bytes, a direct read tells the caller whether the source
    // failed (negative) or just ended (short).
    got = m_source->readAt(pos, bytes, count);
    return got == int64_t(count);
}

void CGxfReader::walkHeaders()
{
    uint8_t bytes[kGxfHeaderBytes];
    uint32_t lastLength = 0;
    while (m_walkRun && gdwAbortMediaFileLoad != 1) {
        int64_t got = 0;
        if (!readPacketHead(m_walkPosition, bytes, sizeof bytes, lastLength, got)) {
            // A short read is the plain end of the file and ends the walk without a log entry.
            if (got < 0)
                kvxLog(KvxLevel::Warning, kReadError);
            return;
        }
        GxfPacketHeader header;
        // A length below 16 could never move the walk forward.
        if (!gxfReadWalkHeader(bytes, sizeof bytes, header) || header.length < kGxfHeaderBytes) {
            kvxLog(KvxLevel::Warning, kInvalidPacket);
            return;
        }
        uint64_t packet = m_walkPosition;
        lastLength = header.length;
        // The map, FLT and UMF readers get the position by reference, just past the header. These
        // cases do not move it themselves, so the walk relies on the readers to leave it at the
        // next packet.
        m_walkPosition += kGxfHeaderBytes;
        switch (header.type) {
        case GXF_PKT_EOS:
            return;
        case GXF_PKT_MAP:
            if (readMapPacket(header.length, m_walkPosition) < 0)
                return;
            break;
        case GXF_PKT_FLT:
            if (readFLTPacket(header.length, m_walkPosition) < 0)
                return;
            m_fltAtOpen = m_fltEntries > 0;
            break;
        case GXF_PKT_UMF: {
            int64_t fields = -1;
            int descriptor = readUMFPacket(header.length, m_walkPosition, fields);
            if (descriptor < 0)
                return;
            // The value -1 means that the packet gave no count. Counts from several UMF packets
            // add up.
            if (fields != -1)
                m_frameCount += uint32_t(fields);
            if (m_fltEntries && (descriptor == 2 || descriptor == 3))
                return;
            break;
        }
        case GXF_PKT_MEDIA:
            if (!m_firstMediaPacketSeen) {
                m_firstMediaPacket = packet;
                m_firstMediaPacketSeen = true;
            }
            // The length includes the header, so the step is taken from the packet's start and not
            // from the position already moved past it.
            m_walkPosition = packet + header.length;
            break;
        default:
            kvxLog(KvxLevel::Warning, kInvalidPacket);
            return;
        }
    }
}

// Replaces a general MPEG code by one specific to width, rate and scan. Widths other than 1920 and
// 1280 keep their code.
void CGxfReader::finishVideoFormat()
{
    if (isMpeg(m_video.compression)) {
        uint32_t r = m_video.rate;
        // The rate is a fraction: 60000/1001 gives 59.94 and passes. A scale of 0 counts as
        // passing, which avoids the division.
        bool upTo60 = m_video.scale == 0 || double(r) / m_video.scale <= 60.1;
        uint32_t fourcc = 0;
        if (m_video.width == 1920) {
            if (r == 25 || r == 50)
                fourcc = (m_video.fieldFlags & kGxfFieldMask) ? gxfFourcc("xd5c") : gxfFourcc("xd5e");
            else if (r == 24000 || r == 2398 || r == 23 || r == 24)
                fourcc = gxfFourcc("xd5d");
            else
                fourcc = gxfFourcc("xd5f");
            m_video.xdcamClass = (r == 25 || r == 50) ? 12 : 15;
        } else if (m_video.width == 1280) {
            if (upTo60)
                fourcc = (r == 25 || r == 50) ? gxfFourcc("xd5a") : gxfFourcc("xd59");
            m_video.xdcamClass = 12;
        }
        if (m_video.width == 1920 || m_video.width == 1280) {
            m_video.xdcamBitRate = 50000;
            m_video.reorder = 2;
        }
        if (fourcc) {
            m_video.compression = fourcc;
            m_video.handler = fourcc;
        }
    }
    if (m_video.handler == 0)
        m_video.handler = m_video.compression;
}

uint32_t CGxfReader::defaultFrameSize() const
{
    const uint32_t c = m_video.compression;
    if (c == gxfFourcc("ai52") || c == gxfFourcc("ai55"))
        return 0x44800;
    if (c == gxfFourcc("ai12") || c == gxfFourcc("ai15"))
        return 0x8AC00;
    if (c == gxfFourcc("ai13") || c == gxfFourcc("ai16"))
        return 0x73400;
    if (c == gxfFourcc("ai53") || c == gxfFourcc("ai56"))
        return 0x38C00;
    if (c == gxfFourcc("ai1p"))
        return 0x39A00;
    if (c == gxfFourcc("ai1q"))
        return 0x45600;
    if (c == gxfFourcc("ai5p"))
        return 0x1C600;
    if (c == gxfFourcc("ai5q"))
        return 0x22400;
    if (c == kFccDv50)
        return m_video.height < 576 ? 240000 : 288000;
    if (c == kFccDv25 || c == kFccDvsd)
        return m_video.height < 576 ? 120000 : 144000;
    if (c == kFccDvhd) {
        const bool pal = m_video.rate == 25 || m_video.rate == 50;
        return m_video.height < 1080 ? (pal ? 288000 : 240000) : (pal ? 576000 : 480000);
    }
    return 0x8CA00;
}

void CGxfReader::chooseFrameSize()
{
    // An AVC-Intra size already in place is kept; anything else, such as the initial 144000, gives
    // way to the default for the compression.
    if (!isAvcIntraSize(m_expectedFrameSize))
        m_expectedFrameSize = defaultFrameSize();
    // A size that is only a default must not rewrite the raster the header packets gave.
    if (!m_frameSizeFound)
        return;
    // The AVC-Intra class of the frames found decides the raster: its width
    // and fourcc for 1080 lines (interlaced, progressive) and for 720.
    struct Raster {
        uint32_t frameSize;
        uint32_t width1080;
        uint32_t interlaced1080, progressive1080;
        uint32_t width720, fourcc720;
    };
    static const Raster rasters[] = {
        {0x38C00, 1440, gxfFourcc("ai56"), gxfFourcc("ai53"), 1280, gxfFourcc("ai1p")},
        {0x44800, 1440, gxfFourcc("ai55"), gxfFourcc("ai52"), 1280, gxfFourcc("ai1p")},
        {0x1C600, 1920, gxfFourcc("ai16"), gxfFourcc("ai13"), 960, gxfFourcc("ai5p")},
        {0x22400, 1920, gxfFourcc("ai16"), gxfFourcc("ai13"), 960, gxfFourcc("ai5q")},
        {0x73400, 1920, gxfFourcc("ai16"), gxfFourcc("ai13"), 1280, gxfFourcc("ai1p")},
        {0x8AC00, 1920, gxfFourcc("ai15"), gxfFourcc("ai12"), 1280, gxfFourcc("ai1p")},
        {0x39A00, 1920, gxfFourcc("ai16"), gxfFourcc("ai13"), 1280, gxfFourcc("ai1p")},
        {0x45600, 1920, gxfFourcc("ai16"), gxfFourcc("ai13"), 1280, gxfFourcc("ai1q")},
    };
    for (const Raster &r : rasters) {
        if (r.frameSize != m_expectedFrameSize)
            continue;
        uint32_t fourcc = 0;
        // For example, 0x8AC00 with 1080 interlaced lines gives width 1920 and ai15, while 0x1C600
        // with 720 lines gives width 960 and ai5p. Below 720 lines width and fourcc stay
        // unchanged.
        if (m_video.height >= 1080) {
            m_video.width = r.width1080;
            fourcc = (m_video.fieldFlags & kGxfFieldMask) ? r.interlaced1080 : r.progressive1080;
        } else if (m_video.height >= 720) {
            m_video.width = r.width720;
            fourcc = r.fourcc720;
        }
        if (fourcc) {
            m_video.compression = fourcc;
            m_video.handler = fourcc;
        }
        return;
    }
}

int CGxfReader::open(kvx::ByteSource &source, const std::string &path)
{
    // Must come before the new source is stored, because close() sets m_source to null.
    close();
    m_source = &source;
    m_path = path;
    m_fileSize = source.size();
    resetOpenState();
    if (!m_headers.attach(source, UINT64_MAX))
        return -1;

    walkHeaders();

    if (m_audio.channelMask) {
        m_audio.channels = std::min(m_audio.channels, kMaxAudioChannels);
        m_audio.rate = 48000;
        recalcPcm();
        // One bit per channel: 4 channels give 0xF. Shifting a 32-bit 1 by 32 would be undefined,
        // hence the separate case.
        m_audio.channelMask = m_audio.channels >= 32 ? 0xFFFFFFFF : (1u << m_audio.channels) - 1;
    }
    countFramesAndIndex();
    if (m_video.present)
        finishVideoFormat();
    if (!m_video.present && !m_audio.channelMask) {
        close();
        return -1;
    }
    indexWholeClip();
    // Runs after the indexing because it depends on m_frameSizeFound, which reflects what the
    // packets held.
    if (m_video.present)
        chooseFrameSize();
    m_video.length = m_frameCount;
    m_info.systemTotal = m_frameCount;

    // The UMF time code only stands in when none was read from the packets. Its last part counts
    // fields, so 24 with two fields per frame becomes frame 12.
    if (!m_timecodeRead && m_umfTimecode.valid) {
        m_info.startTimecode = m_umfTimecode;
        m_info.startTimecode.frames = uint8_t(m_umfTimecode.frames / m_fieldsPerFrame);
    }

    if (m_audio.channelMask && m_video.rate && m_video.scale) {
        // Duration times sample rate, rounded to nearest: 250 frames at 25/1 last 10 seconds and
        // give 480000 samples. The next line keeps values near 2^64 from overflowing the
        // conversion.
        double samples = double(m_frameCount) / (double(m_video.rate) / m_video.scale) * m_audio.rate + 0.5;
        uint64_t length = samples >= 1.8e19 ? 0 : uint64_t(samples);
        if (m_fltEntries && m_compressedTracks == 0 && m_highestSampleEnd && m_audio.channels) {
            uint32_t frames = m_frameCount;
            uint64_t fso = m_firstSampleOffset == 0xFFFF ? 0 : m_firstSampleOffset;
            // Rounds up to whole blocks, and the last block's index is one less. With 480000
            // samples and no offset this gives 15, so block 14 is indexed. An offset of 0xFFFF
            // means that none was found.
            uint64_t lastBlock = (length + 32767 + fso) / kGxfAudioBlock;
            if (lastBlock > 0 && lastBlock - 1 < 0xFFFFFFFF)
                ensureAudioFrameIndexed(uint32_t(lastBlock - 1), 0, std::min(m_audio.channels, kGxfAudioSlots) - 1);
            // Puts back the count saved above, so that indexing audio cannot change the clip
            // length already stored in m_video and m_info.
            m_frameCount = frames;
        }
        // The sample end found in the packets can only lengthen the audio, never shorten it, and
        // is ignored beyond 32 bits.
        if (m_highestSampleEnd <= 0xFFFFFFFF && m_highestSampleEnd > length)
            length = m_highestSampleEnd;
        m_audio.length = length;
    }
    return 0;
}

// Drops the index, captions and buffers and lets go of the source without destroying it. The
// format and clip information stay until the next open resets them.
void CGxfReader::close()
{
    m_index.release();
    m_captions.clear();
    m_frameCount = 0;
    m_umfMedia.clear();
    m_tracks.clear();
    m_track[0].clear();
    m_track[1].clear();
    for (GxfAC3Pair &pair : m_pairs) {
        pair.decoder.reset();
        pair.held.clear();
        pair.nextBlock = kGxfUnset;
    }
    m_headers.detach();
    m_source = nullptr;
}

// Returns the essence bytes a media packet can hold, or -1. The header is read again from the 16
// bytes before the preamble and must pass the search test. A length of 1000 leaves 968 after
// header and preamble.
int64_t CGxfReader::packetPayload(uint64_t preambleOffset)
{
    uint8_t bytes[kGxfHeaderBytes];
    if (preambleOffset < kGxfHeaderBytes
        || m_source->readAt(preambleOffset - kGxfHeaderBytes, bytes, sizeof bytes) != int64_t(sizeof bytes))
        return -1;
    GxfPacketHeader header;
    if (!gxfIsSearchHeader(bytes, sizeof bytes, &header) || header.length < kGxfHeaderBytes + kGxfPreambleBytes)
        return -1;
    return int64_t(header.length) - kGxfHeaderBytes - kGxfPreambleBytes;
}

int CGxfReader::locateVideoFrame(uint32_t frame, GxfVideoFrame &out)
{
    // The flags are input as well as output, so they survive the clearing. All other fields start
    // empty, and a failed call leaves no values of an earlier frame.
    const uint32_t flags = out.flags;
    out = GxfVideoFrame();
    out.flags = flags;
    if (!m_source || frame >= m_frameCount)
        return -1;
    // Indexing may grow the index, so the size is checked afterwards. An offset of 0 means that no
    // packet was found; a real one is at least 16, as a header precedes it.
    if (indexVideoFrame(frame) < 0 || frame >= m_index.size() || !m_index[frame].video) {
        kvxLogCode(MF_E_READ_FAILED, "GXF");
        return -1;
    }
    indexCaptionOf(frame);
    uint64_t position = m_index[frame].video;
    int64_t payload = packetPayload(position);
    uint8_t pre[kGxfPreambleBytes];
    if (payload < 0 || m_source->readAt(position, pre, sizeof pre) != int64_t(sizeof pre)) {
        kvxLog(KvxLevel::Warning, kReadError);
        return -1;
    }
    uint64_t size;
    uint32_t c = m_video.compression;
    if (isDvOrAvcIntra(c)) {
        size = m_expectedFrameSize;
        // Each frame of these formats is a key frame. The mask removes the old key and picture
        // bits at the top before the key flag is set.
        out.flags = (out.flags & 0x4FFFFFFF) | kGxfFlagKey;
    } else if (isMpeg(c)) {
        // The size is a 24-bit big-endian number: bytes 00 C3 50 give 50000. The low two bits of
        // byte 6 hold the picture type.
        size = uint32_t(pre[7]) << 16 | uint32_t(pre[8]) << 8 | pre[9];
        uint32_t type = pre[6] & 3;
        out.flags = pictureFlags(out.flags, type);
        out.reorder = type == 3 ? 0 : mpegReorder();
    } else {
        // The packet holds the essence whole; byte 6 is not reliable here.
        size = uint64_t(payload);
        out.flags = (out.flags & 0x4FFFFFFF) | kGxfFlagKey;
    }
    out.essenceOffset = position + kGxfPreambleBytes;
    // Whatever size was assumed or read, the essence may not reach past its own packet.
    out.essenceSize = uint32_t(std::min<uint64_t>(size, uint64_t(payload)));
    const auto stored = m_captions.find(frame);
    if (m_captionsPresent && stored != m_captions.end() && stored->second.kind && stored->second.length) {
        const GxfCaption &caption = stored->second;
        out.captionKind = caption.kind;
        out.captionLength = caption.length;
        // The stored bytes begin with DID, SDID and count, hence the 3 extra: a length of 10
        // copies 13 bytes, capped at the size of the store.
        out.caption.assign(caption.bytes, caption.bytes + std::min<uint32_t>(caption.length + 3, kGxfCaptionBytes));
    }
    return 0;
}

int CGxfReader::readVideoFrame(uint32_t frame, uint8_t *buffer, size_t capacity, GxfVideoFrame &out)
{
    if (locateVideoFrame(frame, out) < 0)
        return -1;
    // Checked before the read, so a frame that does not fit leaves the buffer untouched.
    if (!buffer || out.essenceSize > capacity) {
        kvxLog(KvxLevel::Error, "Video frame to large for DFrame buffer");
        return -1;
    }
    if (m_source->readAt(out.essenceOffset, buffer, out.essenceSize) != int64_t(out.essenceSize)) {
        kvxLog(KvxLevel::Warning, kReadError);
        return -1;
    }
    // The picture header in the essence overrides the type from the preamble. If none is found,
    // the preamble's type stands.
    if (isMpeg(m_video.compression))
        gxfApplyMPEGPictureInfoFromEssence(out.flags, out.reorder, buffer, out.essenceSize, mpegReorder());
    // The masks used while locating keep this bit, so it has to be cleared here. A caller of
    // locateVideoFrame alone still sees it.
    out.flags &= ~0x40000000u;
    return 0;
}

uint64_t CGxfReader::mpegReorder() const
{
    uint32_t v = m_video.reorder;
    // A reorder setting of 2 gives 3. Zero and values above 15 also give 3.
    return v >= 1 && v <= 15 ? v + 1 : 3;
}

void CGxfReader::refinePictureType(GxfVideoFrame &frame)
{
    if (!m_source || !isMpeg(m_video.compression) || frame.essenceSize == 0)
        return;
    // Only the first 4096 essence bytes are searched. With no picture header there, the flags from
    // locateVideoFrame remain.
    uint8_t bytes[4096];
    int64_t got = m_source->readAt(frame.essenceOffset, bytes, std::min<size_t>(sizeof bytes, frame.essenceSize));
    if (got > 0)
        gxfApplyMPEGPictureInfoFromEssence(frame.flags, frame.reorder, bytes, size_t(got), mpegReorder());
}

uint32_t CGxfReader::FindKeyFrame(uint32_t frame, uint32_t request, uint32_t direction)
{
    if ((request & 0xFF) != 1 || !m_source || !isMpeg(m_video.compression))
        return frame;
    uint32_t limit = m_fltEntries ? uint32_t(m_index.size()) : m_frameCount;
    // Adding uint32_t(-1) steps back by one. Below frame 0 the counter wraps to 0xFFFFFFFF, which
    // fails the limit test and ends the backward search.
    for (uint32_t f = frame; f < limit && gdwAbortMediaFileLoad != 1; f += direction == 1 ? 1 : uint32_t(-1)) {
        if (indexVideoFrame(f) < 0 || f >= m_index.size() || !m_index[f].video)
            return frame;
        uint8_t pre[kGxfPreambleBytes];
        if (m_source->readAt(m_index[f].video, pre, sizeof pre) != int64_t(sizeof pre)) {
            kvxLog(KvxLevel::Warning, kReadError);
            break;
        }
        if ((pre[6] & 3) == 1)
            return f;
    }
    return frame;
}
