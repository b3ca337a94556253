// The frame index: the packet indexer, FLT-guided indexing, the frame count
// at open, the MPEG checks and the video pre-charge.
#include "gxfreader.h"

#include "gxfbytes.h"
#include "kvxlog.h"
#include "gxfpacket.h"
#include "kvxsource.h"

#include <welbor.h>
#include <zedarezadu.h>

#include <algorithm>
#include <cmath>

namespace {

const char kReadError[] = "error reading GXF movie file...";
// Frames added by growIndex at a time. An empty index starts with the smaller step below.
constexpr uint32_t kIndexStep = 3600;
constexpr uint32_t kNewIndexStep = 1800;
constexpr size_t kResyncWindow = 4096;
constexpr uint32_t kCadenceHeaders = 128;
constexpr uint32_t kExtraFrameHeaders = 256;

// The ancillary packet's payload: a header, then records of a 28-byte head
// (tag, ..., word count at 24) followed by their 10-bit words as 16-bit
// little-endian values. "pad " records give their padding at 4, beyond a
// 32-byte head. The first words of a record name its caption kind.
constexpr size_t kAncPayloadHeadBytes = 76;
constexpr size_t kAncReadLimit = 65536 + 512;
constexpr size_t kAncRecordHeadBytes = 28;
constexpr size_t kAncRecordWordCount = 24;
constexpr size_t kAncPadLength = 4;
constexpr uint64_t kAncPadHeadBytes = 32;
constexpr uint32_t kAncTagPad = 0x20646170; // "pad "
constexpr uint32_t kAncTagPos = 0x20736F70; // "pos "
constexpr uint16_t kAncWordMask = 0x3FF;
constexpr uint32_t kAncKindWords = 5;
// Word 2 is left out of the match because it varies: indexCaptions takes its low byte as the
// caption's declared length. Index 4 is the highest one tested, hence the five words required by
// kAncKindWords.
constexpr uint16_t kAnc708Words[] = {0x161, 0x101, 0x296, 0x269};  // words 0, 1, 3, 4
constexpr uint16_t kAncOP47Words[] = {0x143, 0x102, 0x151, 0x115}; // words 0, 1, 3, 4
// Low byte of the matching first word, so 0x161 gives 0x61 and 0x143 gives 0x43. It is stored as
// byte 0 of the caption.
constexpr uint8_t kAnc708Did = 0x61;
constexpr uint8_t kAncOP47Did = 0x43;

bool isMpegType(uint8_t t)
{
    return t == GXF_MT_MPEG2_525 || t == GXF_MT_MPEG2_625 || t == GXF_MT_MPEG2_HD || t == GXF_MT_MPEG1_525
           || t == GXF_MT_MPEG1_625;
}

// The preamble carries two big-endian field numbers, one at byte 2 and a timeline one at byte 10.
// The second counts only when bit 0 of byte 14 is set.
uint32_t preambleField(const uint8_t *pre) { return kvx::loadBe32(pre + 2); }
uint32_t preambleTimeline(const uint8_t *pre) { return kvx::loadBe32(pre + 10); }
bool timelineValid(const uint8_t *pre) { return (pre[14] & 1) != 0; }

// Joins two decimal digits held in separate bytes. The mask drops flag bits that share the tens
// nibble: units 5 and tens 6 with mask 0x3 give 25, because the 0x4 bit is not part of the digit.
uint8_t bcd(uint8_t units, uint8_t tens, uint8_t tensMask)
{
    return uint8_t((units & 0x0F) + 10 * (tens & tensMask));
}

// AVC-Intra frame sizes that media type 26 packets may announce.
const uint32_t kAvcIntraSizes[] = {0x38C00, 0x44800, 0x1C600, 0x22400, 0x73400, 0x8AC00, 0x39A00, 0x45600};

} // namespace

bool CGxfReader::isAvcIntraSize(uint32_t frameSize)
{
    return std::find(std::begin(kAvcIntraSizes), std::end(kAvcIntraSizes), frameSize) != std::end(kAvcIntraSizes);
}

bool CGxfReader::isMpeg(uint32_t compression)
{
    return fccIsMpeg(compression) != 0;
}

// Converts the FLT's reach from fields to frames, rounding up so that a trailing odd field still
// gets a frame: 101 entries of one field at two fields per frame give 51. Zero means there is
// nothing to estimate from, and 0xFFFFFFFF marks a result too large for 32 bits, which
// ensureFrameIndexAllocated refuses.
uint32_t CGxfReader::fltFrameIndexEstimate() const
{
    if (m_fltEntries == 0 || m_fieldsPerFrame == 0)
        return 0;
    uint64_t fields = uint64_t(m_fltEntries) * m_fltFieldsPerEntry;
    uint64_t estimate = (fields + m_fieldsPerFrame - 1) / m_fieldsPerFrame;
    return estimate > 0xFFFFFFFFull ? 0xFFFFFFFF : uint32_t(estimate);
}

// Turns a packet's absolute field number into one counted from the clip's first field. For MPEG it
// also records m_firstVideoField, which the pre-charge detection reads later, so callers that
// merely want to look at a number pass mpegVideo as false.
uint32_t CGxfReader::relativeField(const uint8_t *pre, bool mpegVideo)
{
    uint32_t h = preambleField(pre), t = preambleTimeline(pre), g = m_firstField;
    if (g == 0)
        return h;
    if (mpegVideo) {
        if (!timelineValid(pre))
            return h >= g ? h - g : h;
        // MPEG packets numbered before the clip's first field are counted from the lowest such
        // number met so far. With a first field of 100, a packet at 95 becomes field 0 and a
        // following one at 97 becomes field 2.
        if (h < g) {
            if (m_firstVideoField == kGxfUnset || h < m_firstVideoField) {
                m_firstVideoField = h;
                return 0;
            }
            return h - m_firstVideoField;
        }
        return t >= g ? t - g : h - g;
    }
    if (timelineValid(pre) && t >= g)
        return t - g;
    return h >= g ? h - g : h;
}

uint32_t CGxfReader::framesTheFileCanHold() const
{
    // Every frame takes a media packet of at least header and preamble.
    uint64_t most = m_fileSize >= 0 ? uint64_t(m_fileSize) / (kGxfHeaderBytes + kGxfPreambleBytes) + 1 : 0x1000000;
    return uint32_t(std::min<uint64_t>(most, 0x1000000));
}

// Raises the caller's limit by one step and enlarges the index to match, up to what the file can
// hold. True does not promise that the index reached alloc: at the cap only the limit moves, so
// code that stores entries must still check against m_index.size().
bool CGxfReader::growIndex(uint32_t &alloc)
{
    uint32_t step = m_index.empty() ? kNewIndexStep : kIndexStep;
    // Checked before the addition, since a wrapped limit would come out small and stop indexing
    // early.
    if (alloc > 0xFFFFFFFF - step - 15) {
        kvxLog(KvxLevel::Error, "Frame index is too large");
        return false;
    }
    alloc += step;
    if (m_index.size() < alloc && m_index.size() < framesTheFileCanHold()) {
        try {
            m_index.resize(std::min(alloc, framesTheFileCanHold()));
        } catch (...) {
            kvxLog(KvxLevel::Error, m_index.empty() ? "Unable to allocate index frame array" : "Unable to realloc index frame array");
            return false;
        }
    }
    return true;
}

// Makes m_index[frame] addressable, returning 0 on success and -1 if the frame is out of reach or
// memory runs out. It sizes for the largest length known from any source, so that later requests
// seldom need another resize.
int CGxfReader::ensureFrameIndexAllocated(uint32_t frame)
{
    if (!m_index.empty() && frame < m_index.size())
        return 0;
    uint32_t estimate = fltFrameIndexEstimate();
    if (estimate == 0xFFFFFFFF)
        return -1;
    uint64_t size = std::max<uint64_t>({m_frameCount, m_video.length, uint64_t(frame) + 1, m_info.systemTotal, estimate});
    // The product is tested in 64 bits, so an index of 4 GB or more is refused. A frame beyond
    // what the file can hold is refused here too, as the cap applied next would leave it outside
    // the index.
    if (size >= 0xFFFFFFFFull || size * sizeof(GxfFrameIndexEntry) > 0xFFFFFFFFull || frame >= framesTheFileCanHold())
        return -1;
    size = std::min<uint64_t>(size, framesTheFileCanHold());
    try {
        m_index.resize(size_t(size));
    } catch (...) {
        kvxLog(KvxLevel::Error, "Unable to realloc index frame array");
        return -1;
    }
    m_frameCount = std::max(m_frameCount, uint32_t(size));
    // A request beyond the known length lengthens the clip, so the video length and the system
    // total move together.
    if (frame >= m_video.length) {
        m_video.length = uint32_t(size);
        m_info.systemTotal = uint32_t(size);
    }
    return 0;
}

// Records the packet's position just past its header, as the video and audio entries do. The first
// timecode packet that can be read also supplies the clip's start timecode; after a failed read
// m_timecodeRead stays false and the next timecode packet tries again.
void CGxfReader::indexTimecode(uint64_t offset, uint32_t frame)
{
    m_index[frame].timecode = offset + kGxfHeaderBytes;
    if (m_timecodeRead)
        return;
    uint8_t tc[8];
    if (m_source->readAt(offset + kGxfHeaderBytes + kGxfPreambleBytes, tc, sizeof tc) != int64_t(sizeof tc)) {
        kvxLog(KvxLevel::Warning, "error reading tc track...");
        return;
    }
    GxfTimecode &start = m_info.startTimecode;
    start.valid = true;
    // Digits come units first, one per byte, in the low nibbles. The high nibbles carry the user
    // bits gathered below.
    start.frames = bcd(tc[0], tc[1], 0x3);
    start.dropFrame = (tc[1] & 0x4) != 0;
    start.seconds = bcd(tc[2], tc[3], 0x7);
    start.minutes = bcd(tc[4], tc[5], 0x7);
    start.hours = bcd(tc[6], tc[7], 0x3);
    start.userBits = 0;
    // The high nibble of tc[0] lands in bits 28 to 31 and that of tc[7] in bits 0 to 3.
    for (int i = 0; i < 8; ++i)
        start.userBits |= uint32_t(tc[i] >> 4) << (28 - 4 * i);
    m_timecodeRead = true;
    // The pre-charge may become known before or after the timecode. Each path checks for the
    // other's result, and m_timecodeAdjusted keeps the shift from being applied twice.
    if (m_info.preChargeFrames && !m_timecodeAdjusted)
        applyVideoPreChargeTimeCodeOffset();
}

// Derives the pre-charge, the video frames stored ahead of the clip's start, from an audio packet
// lying within two frames of the start on the timeline. The distance from the first video field to
// that packet's field is the pre-charge: video from field 90 and audio at field 100, at two fields
// per frame, give 5 frames. It needs m_firstVideoField, so MPEG video before the first field must
// have been indexed earlier.
void CGxfReader::updateVideoPreChargeFromAudioPreamble(const uint8_t *pre)
{
    uint32_t g = m_firstField;
    if (m_info.preChargeFrames || m_firstVideoField == kGxfUnset || g == 0 || m_fieldsPerFrame == 0 || !timelineValid(pre))
        return;
    uint32_t t = preambleTimeline(pre), h = preambleField(pre);
    if (t < g || t - g > 2 * m_fieldsPerFrame || h <= m_firstVideoField)
        return;
    uint32_t p = (h - m_firstVideoField) / m_fieldsPerFrame;
    // A distance outside 1 to 120 frames is ignored, leaving preChargeFrames at zero so that a
    // later audio packet can still settle it.
    if (p < 1 || p > 120)
        return;
    m_info.preChargeFrames = p;
    m_preChargeField = h;
    if (m_timecodeRead && !m_timecodeAdjusted && h - m_firstVideoField >= m_fieldsPerFrame)
        applyVideoPreChargeTimeCodeOffset();
}

void CGxfReader::applyVideoPreChargeTimeCodeOffset()
{
    m_info.timecodeShift = m_info.preChargeFrames;
    m_timecodeAdjusted = true;
}

// Length of the pre-charge in audio samples, rounded to the nearest: 5 frames at 30000/1001 with
// 48000 Hz audio give 8008. Missing rates, or a result beyond 32 bits, give 0.
uint32_t CGxfReader::preChargeAudioSamples() const
{
    if (!m_info.preChargeFrames || !m_audio.rate || !m_video.rate || !m_video.scale)
        return 0;
    double samples = double(m_info.preChargeFrames) * m_audio.rate * m_video.scale / m_video.rate + 0.5;
    return samples >= 4294967296.0 ? 0 : uint32_t(samples);
}

// Files one audio packet under a block number and a track slot. Without an FLT the block is a
// running counter in next.audio; with one it is worked out from the packet's field, because passes
// may start anywhere in the file.
void CGxfReader::indexAudio(uint64_t offset, const uint8_t *pre, uint32_t field, bool compressed, uint32_t alloc,
                            GxfNextValues &next)
{
    updateVideoPreChargeFromAudioPreamble(pre);
    uint8_t type = pre[0];
    if (!compressed) {
        uint32_t bits = type == GXF_MT_PCM16 ? 16 : 24;
        if (bits != m_audio.bits) {
            m_audio.bits = bits;
            recalcPcm();
        }
    } else {
        m_audio.fourcc = kFccAC3;
    }
    // First and last sample numbers within the block, big-endian.
    uint32_t first = uint32_t(pre[6]) << 8 | pre[7];
    uint32_t last = uint32_t(pre[8]) << 8 | pre[9];
    // The first packet seen in the clip's opening frame fixes where the audio starts inside its
    // block; 0xFFFF means not yet known.
    if (field < m_fieldsPerFrame && m_firstSampleOffset == 0xFFFF)
        m_firstSampleOffset = first;

    uint32_t block = next.audio == kGxfUnset ? 0 : next.audio;
    if (m_fltAtOpen && (!compressed || m_samplesPerFrame > 0)) {
        double frames = double(field) / m_fieldsPerFrame;
        // The offset is left out within the first frame, so those packets round towards block 0.
        // Later packets add it, as their samples lie that much further along the block grid.
        double offsetSamples = frames < 1 || m_firstSampleOffset == 0xFFFF ? 0 : m_firstSampleOffset;
        double b = std::floor((offsetSamples + frames * m_samplesPerFrame) / kGxfAudioBlock + 0.5);
        block = b >= 4294967295.0 ? kGxfUnset : uint32_t(b);
        next.audio = block;
    }
    // Tracks the furthest sample end, measured from the clip's first sample. The comparison with
    // m_firstSampleOffset keeps the unsigned subtraction from wrapping when a packet ends before
    // the start.
    if (m_firstSampleOffset != 0xFFFF && block != kGxfUnset) {
        uint32_t lastCapped = std::min(last, kGxfAudioBlock), firstCapped = std::min(first, kGxfAudioBlock);
        uint64_t end = uint64_t(lastCapped) + uint64_t(block) * kGxfAudioBlock;
        if (lastCapped > firstCapped && end > m_firstSampleOffset)
            m_highestSampleEnd = std::max(m_highestSampleEnd, end - m_firstSampleOffset);
    }
    if (block >= m_index.size())
        return;
    GxfFrameIndexEntry &entry = m_index[block];
    uint32_t track = pre[1];
    // Tracks are numbered from 1, so zero has to be rejected before the subscripts below use track
    // - 1.
    if (track < 1 || track > kGxfAudioSlots)
        return;
    uint64_t position = offset + kGxfHeaderBytes;
    if (compressed) {
        if (block >= alloc)
            return;
        uint64_t &slot = entry.audio[track - 1];
        // With an FLT, passes can cover the same stretch twice, and the position found first is
        // kept. In a sequential pass the latest one is stored.
        if (!m_fltAtOpen || slot == 0)
            slot = position;
        // Clips whose audio is all compressed advance the block counter on
        // their last compressed track.
        if (!m_fltAtOpen && m_pcmTracks == 0 && track - 1 == m_lastCompressedTrack)
            next.audio = block + 1;
        return;
    }
    if (m_compressed[track - 1])
        return;
    // PCM tracks are packed into slots without gaps for compressed ones. If track 1 is compressed
    // and tracks 2 and 3 are PCM, track 2 goes to slot 0 and track 3 to slot 1.
    uint32_t slotNumber = 0;
    for (uint32_t j = 0; j + 1 < track; ++j)
        slotNumber += m_compressed[j] ? 0 : 1;
    uint64_t &slot = entry.audio[slotNumber];
    if (!m_fltAtOpen || slot == 0)
        slot = position;
    uint32_t lastChannel = std::min(std::max(m_audio.channels, 1u), kGxfAudioSlots) - 1;
    // A block counts as complete once its first and last channel slots are filled; the slots
    // between are not looked at.
    bool complete = entry.audio[0] != 0 && entry.audio[lastChannel] != 0;
    if (!m_fltAtOpen) {
        if (complete)
            next.audio = block + 1;
    } else if (!complete) {
        // An unset counter keeps an audio pass in readPacketIndex running until the block's
        // remaining tracks have been met. The sequential path gets the same effect by holding the
        // counter on this block.
        next.audio = kGxfUnset;
    }
}

// Walks the records of an ancillary packet and stores each recognised caption under consecutive
// frames, starting from the packet's own frame with an FLT and from the running caption counter
// without one.
void CGxfReader::indexCaptions(uint64_t offset, uint32_t length, uint32_t frame, GxfNextValues &next)
{
    // Keeps the subtraction below from wrapping on a packet too short to have a payload.
    if (length < kGxfHeaderBytes + kGxfPreambleBytes)
        return;
    size_t want = std::min<size_t>(length - kGxfHeaderBytes - kGxfPreambleBytes, kAncReadLimit);
    std::vector<uint8_t> data(want);
    int64_t got = m_source->readAt(offset + kGxfHeaderBytes + kGxfPreambleBytes, data.data(), want);
    if (got <= 0)
        return;
    // A short read is accepted; the walk is limited to the bytes that arrived.
    data.resize(size_t(got));
    uint32_t captionFrame = m_fltAtOpen ? frame : (next.caption == kGxfUnset ? 0 : next.caption);
    uint32_t lastStored = kGxfUnset;
    uint32_t op47Count = 0;
    size_t pos = kAncPayloadHeadBytes;
    while (pos < data.size() && data.size() - pos >= kAncRecordHeadBytes) {
        uint32_t tag = gxfLE32(data.data(), data.size(), pos);
        if (tag == kAncTagPad) {
            // Summed in 64 bits so that a huge padding length cannot wrap and step backwards. A
            // skip past the data moves to its end, which finishes the loop.
            uint64_t skip = uint64_t(gxfLE32(data.data(), data.size(), pos + kAncPadLength)) + kAncPadHeadBytes;
            pos = skip > data.size() - pos ? data.size() : pos + size_t(skip);
            continue;
        }
        if (tag != kAncTagPos) {
            pos += kAncRecordHeadBytes;
            continue;
        }
        uint32_t count = gxfLE32(data.data(), data.size(), pos + kAncRecordWordCount);
        size_t wordsAvailable = (data.size() - pos - kAncRecordHeadBytes) / 2;
        // The declared count is not relied on alone: it is limited by the words really present and
        // by the caption's capacity.
        uint32_t words = uint32_t(std::min<uint64_t>({count, wordsAvailable, kGxfCaptionBytes}));
        auto word = [&](uint32_t i) {
            const uint8_t *w = data.data() + pos + kAncRecordHeadBytes + 2 * i;
            return uint16_t((w[0] | w[1] << 8) & kAncWordMask);
        };
        auto starts = [&](const uint16_t(&first)[4]) {
            return word(0) == first[0] && word(1) == first[1] && word(3) == first[2] && word(4) == first[3];
        };
        uint32_t kind = 0;
        if (words >= kAncKindWords) {
            if (starts(kAnc708Words))
                kind = kGxfCaption708;
            else if (starts(kAncOP47Words))
                kind = kGxfCaptionOP47;
        }
        if (kind) {
            // Keeps room ahead of the caption counter, which can run in front of the video when
            // one packet holds captions for many frames. Should growth fail, the size check that
            // follows drops the caption.
            if (uint64_t(captionFrame) + 2 >= m_index.size() && !m_fltAtOpen) {
                uint32_t alloc = uint32_t(m_index.size());
                growIndex(alloc);
            }
            if (captionFrame < m_index.size()) {
                GxfCaption &caption = m_captions[captionFrame];
                caption.bytes[0] = kind == kGxfCaption708 ? kAnc708Did : kAncOP47Did;
                uint32_t n = 1;
                for (uint32_t i = 1; i < words && n < kGxfCaptionBytes; ++i)
                    caption.bytes[n++] = uint8_t(word(i));
                uint32_t declared = n > 2 ? caption.bytes[2] : 0;
                // The first three words are a head that does not count towards the length. With 20
                // words present, a declared length of 12 is kept, while one of 30 is cut to 17.
                caption.length = uint16_t(std::min<uint32_t>({declared, words >= 3 ? words - 3 : 0, n}));
                caption.kind = kind;
                lastStored = captionFrame;
                // In a sequential pass over two-field video, two OP47 records share a frame: the
                // first and second of a packet go to one frame, the third and fourth to the next.
                bool everySecond = kind == kGxfCaptionOP47 && !m_fltAtOpen && m_fieldsPerFrame == 2;
                if (!everySecond || (++op47Count % 2) == 0)
                    ++captionFrame;
            }
        }
        uint64_t skip = uint64_t(count) + kAncRecordHeadBytes;
        pos = skip > data.size() - pos ? data.size() : pos + size_t(skip);
    }
    if (m_fltAtOpen) {
        // The first ancillary packet fixes the step, in FLT entries, that caption searches use at
        // least. A walk ending at frame 10, with two fields per frame and four fields per entry,
        // gives 5.
        if (!m_ancillaryIndexed && m_fltFieldsPerEntry) {
            m_captionStep = uint32_t(uint64_t(captionFrame) * m_fieldsPerFrame / m_fltFieldsPerEntry);
            m_ancillaryIndexed = true;
        }
        // Reports the last frame that received a caption, or unset if none did; indexWithFlt
        // steers by this value.
        next.caption = lastStored;
    } else {
        next.caption = captionFrame;
    }
    if (next.caption != kGxfUnset)
        m_captionsPresent = true;
}

// Sends a media packet to the indexer for its type; types not named in the switch are taken as
// video. m_fieldsPerFrame must already be set, which countFramesAndIndex does before its first
// pass. Packets whose frame lies outside the index are dropped.
void CGxfReader::indexMediaPacket(uint64_t offset, uint32_t length, const uint8_t *pre, uint32_t alloc,
                                  uint32_t &videoCount, GxfNextValues &next)
{
    uint8_t type = pre[0];
    uint32_t field = relativeField(pre, isMpegType(type));
    uint32_t frame = field / m_fieldsPerFrame;
    if (frame >= m_index.size())
        return;
    switch (type) {
    case GXF_MT_TIMECODE_525:
    case GXF_MT_TIMECODE_625:
    case GXF_MT_TIMECODE_HD:
        indexTimecode(offset, frame);
        return;
    case GXF_MT_PCM24:
    case GXF_MT_PCM16:
        indexAudio(offset, pre, field, false, alloc, next);
        return;
    case GXF_MT_AC3:
    case GXF_MT_COMPRESSED24:
        indexAudio(offset, pre, field, true, alloc, next);
        return;
    case GXF_MT_ANCILLARY:
        indexCaptions(offset, length, frame, next);
        return;
    default:
        break;
    }
    uint64_t position = offset + kGxfHeaderBytes;
    // With an FLT, video is filed under the frame its field number gives. In a sequential pass
    // packets take the next slot in file order, whatever their field number says.
    if (m_fltAtOpen) {
        m_index[frame].video = position;
        next.video = frame;
    } else {
        uint32_t slot = next.video == kGxfUnset ? 0 : next.video;
        if (slot >= m_index.size())
            return;
        m_index[slot].video = position;
        next.video = slot + 1;
    }
    ++videoCount;
    ++m_videoPackets;
    if (type == GXF_MT_AVC_INTRA) {
        // On a packet shorter than 544 bytes the first difference wraps to a huge value, which
        // matches no listed size.
        for (uint32_t payload : {length - 544, length - 32}) {
            if (isAvcIntraSize(payload)) {
                m_expectedFrameSize = payload;
                m_frameSizeFound = true;
                break;
            }
        }
    }
}

// Walks packets from start and indexes the media ones. It returns 0 for a normal stop, a positive
// value when no usable packet could be read, and -1 when the index could not grow. The counters in
// next, videoCount and alloc are updated in place, and endOffset is left at the packet not yet
// processed, so a later pass can resume there.
int CGxfReader::readPacketIndex(uint64_t start, uint32_t &alloc, uint32_t &videoCount, GxfNextValues &next,
                                uint64_t &endOffset, int mode)
{
    uint64_t pos = start;
    uint8_t bytes[kGxfHeaderBytes + kGxfPreambleBytes];
    std::vector<uint8_t> window;
    uint32_t lastLength = 0;
    for (;;) {
        endOffset = pos;
        // Audio mode watches the audio counter; the other modes, pre-charge included, watch the
        // video counter. An unset counter never stops the pass.
        uint32_t modeNext = mode == GXF_INDEX_AUDIO ? next.audio : next.video;
        if (gdwAbortMediaFileLoad == 1 || (modeNext != kGxfUnset && modeNext >= alloc)
            || (mode == GXF_INDEX_PRECHARGE && m_info.preChargeFrames))
            return 0;
        int64_t got = 0;
        if (!readPacketHead(pos, bytes, sizeof bytes, lastLength, got)) {
            // Once video has been indexed, a failed read is taken as the end of the clip and not
            // as an error.
            if (videoCount)
                return 0;
            kvxLog(KvxLevel::Warning, kReadError);
            return 1;
        }
        GxfPacketHeader header;
        // On a lost header, scan the next 4096 bytes from offset 1, since offset 0 has just
        // failed, and resume at the first hit. Without a hit the positive return lets
        // readPacketIndexNearOffset search further.
        if (!gxfIsSearchHeader(bytes, sizeof bytes, &header)) {
            window.resize(kResyncWindow);
            int64_t n = m_source->readAt(pos, window.data(), window.size());
            int64_t hit = -1;
            for (int64_t f = 1; n > 0 && f + int64_t(kGxfHeaderBytes) <= n; ++f) {
                if (gxfIsSearchHeader(window.data() + f, size_t(n - f))) {
                    hit = f;
                    break;
                }
            }
            if (hit < 0)
                return int(std::max<int64_t>(n, 1));
            pos += uint64_t(hit);
            continue;
        }
        // A packet that runs past the end of the file is not whole: the
        // clip ends before it.
        if (m_fileSize >= 0 && pos + header.length > uint64_t(m_fileSize))
            return videoCount ? 0 : 1;
        auto reached = [alloc](uint32_t v) { return v != kGxfUnset && v >= alloc; };
        // Reached here by the audio or caption counter, as a video counter at the limit has
        // already ended a video pass. The raised alloc goes back to the caller and also extends
        // how far the video may run.
        if (!m_fltAtOpen && (reached(next.video) || reached(next.audio) || reached(next.caption))) {
            if (!growIndex(alloc))
                return -1;
        }
        if (header.type == GXF_PKT_MEDIA)
            indexMediaPacket(pos, header.length, bytes + kGxfHeaderBytes, alloc, videoCount, next);
        else if (header.type == GXF_PKT_EOS)
            return 0;
        lastLength = header.length;
        pos += header.length;
    }
}

// Gives a failed pass one more try from the next packet header after the point of failure, keeping
// the counters gathered so far. FLT offsets have a 1024-byte grain, so a start need not fall on a
// header.
int CGxfReader::readPacketIndexNearOffset(uint64_t start, uint32_t &alloc, uint32_t &videoCount,
                                          GxfNextValues &next, uint64_t &endOffset, int mode)
{
    int result = readPacketIndex(start, alloc, videoCount, next, endOffset, mode);
    if (result <= 0)
        return result;
    int64_t header = findNextPacketHeader(int64_t(endOffset) + 1);
    if (header < 0)
        return result;
    return readPacketIndex(uint64_t(header), alloc, videoCount, next, endOffset, mode);
}

// Chooses where to read for an FLT entry, preferring places where earlier passes stopped over the
// table's offset, so that indexed stretches are not read again.
uint64_t CGxfReader::fltStartFor(uint32_t entry, uint32_t wanted, GxfFltKind kind) const
{
    auto progress = [&](uint32_t i) {
        const GxfFltProgress &p = m_fltProgress[i];
        return kind == GXF_FLT_VIDEO ? p.video : kind == GXF_FLT_AUDIO ? p.audio : p.caption;
    };
    const uint64_t unsetResume = ~uint64_t(0);
    if (m_fltProgress[entry].resume != unsetResume)
        return m_fltProgress[entry].resume;
    uint64_t start;
    // Table values are in units of 1024 bytes. A table starting with 0 lists where entries begin;
    // otherwise an entry begins at the previous entry's value. Entry 2 starts at byte 9216 both in
    // 0, 5, 9 and in 5, 9, 14.
    if (m_fltTable[0] == 0)
        start = uint64_t(m_fltTable[entry]) * 1024;
    else
        start = entry == 0 ? 0 : uint64_t(m_fltTable[entry - 1]) * 1024;
    uint32_t before = wanted ? wanted - 1 : 0;
    // The previous entry's resume point serves only if that pass got at least as far as the item
    // before the wanted one; otherwise packets in between would be missed.
    if (entry >= 1 && m_fltProgress[entry - 1].resume != unsetResume && progress(entry - 1) != kGxfUnset
        && progress(entry - 1) >= before)
        return m_fltProgress[entry - 1].resume;
    if (m_fltFieldsPerEntry == 1 && entry > 1 && m_fltProgress[entry - 2].resume != unsetResume
        && progress(entry - 2) != kGxfUnset && progress(entry - 2) >= before)
        return m_fltProgress[entry - 2].resume;
    return start;
}

// The two unused parameters give the has... tests one signature, so that indexWithFlt can call any
// of them through a member pointer.
bool CGxfReader::hasVideoPosition(uint32_t frame, uint32_t, uint32_t) const
{
    return frame < m_index.size() && m_index[frame].video != 0;
}

bool CGxfReader::hasCaption(uint32_t frame, uint32_t, uint32_t) const
{
    if (frame >= m_index.size())
        return false;
    // Looked up with find, which adds no entry for frames without a caption. A stored caption of
    // zero length counts as absent.
    const auto caption = m_captions.find(frame);
    return caption != m_captions.end() && caption->second.kind != 0 && caption->second.length != 0;
}

// True when all slots from first to last are filled. Slots past kGxfAudioSlots are ignored, so a
// range lying wholly beyond them also passes.
bool CGxfReader::hasAudioSlots(uint32_t block, uint32_t first, uint32_t last) const
{
    if (block >= m_index.size())
        return false;
    for (uint32_t s = first; s <= last && s < kGxfAudioSlots; ++s)
        if (m_index[block].audio[s] == 0)
            return false;
    return true;
}

bool CGxfReader::hasAnyAudioSlot(uint32_t block, uint32_t first, uint32_t last) const
{
    if (block >= m_index.size())
        return false;
    for (uint32_t s = first; s <= last && s < kGxfAudioSlots; ++s)
        if (m_index[block].audio[s] != 0)
            return true;
    return false;
}

// Searches for an item by indexing the stretch at one FLT entry, comparing how far that pass got
// with what is wanted, and stepping to a nearer entry. It ends with true as soon as the done test
// holds, and with false when there is nothing left to steer by. The pass limit ends a search that
// would swing between the same entries.
bool CGxfReader::indexWithFlt(uint32_t wanted, uint32_t entry, GxfFltKind kind, uint32_t minStep, int stopValue,
                              bool (CGxfReader::*done)(uint32_t, uint32_t, uint32_t) const, uint32_t a, uint32_t b)
{
    int mode = kind == GXF_FLT_AUDIO ? GXF_INDEX_AUDIO : GXF_INDEX_VIDEO;
    for (uint32_t pass = 0; pass <= m_fltEntries && m_fltEntries > 0; ++pass) {
        if (entry >= m_fltEntries)
            return false;
        GxfFltProgress &p = m_fltProgress[entry];
        // A reference into m_fltProgress, so the assignments after the pass change the value that
        // the stepping below works from.
        uint32_t &progress = kind == GXF_FLT_VIDEO ? p.video : kind == GXF_FLT_AUDIO ? p.audio : p.caption;
        if (progress == kGxfUnset || progress < wanted) {
            uint64_t start = fltStartFor(entry, wanted, kind);
            GxfNextValues next{p.video, p.audio, p.caption};
            // The pass stops once its counter reaches this limit. A stopValue of 0 ends a video
            // pass when the wanted frame, or a later one, has been stored.
            uint32_t alloc = uint32_t(int64_t(wanted) + stopValue), videoCount = 0;
            uint64_t end = start;
            int result = readPacketIndexNearOffset(start, alloc, videoCount, next, end, mode);
            p.video = next.video;
            p.audio = next.audio;
            p.caption = next.caption;
            p.resume = end;
            if (result < 0 || (kind == GXF_FLT_CAPTION && result != 0))
                return false;
        }
        if ((this->*done)(wanted, a, b))
            return true;
        // Either the pass gave no position to steer by, or it arrived at the wanted number without
        // satisfying the test; another step would not help.
        if (progress == kGxfUnset || progress == wanted)
            return false;
        // A caption stored for a later frame means the pass went through
        // this frame's packets: it has none, and stepping back would index
        // the same stretch again.
        if (kind == GXF_FLT_CAPTION && progress > wanted)
            return false;
        uint64_t distance = progress > wanted ? progress - wanted : wanted - progress;
        // Frames are stepped in fields, audio blocks in entries.
        uint64_t step = kind == GXF_FLT_AUDIO ? distance
                                              : (distance * m_fieldsPerFrame + m_fltFieldsPerEntry - 1) / m_fltFieldsPerEntry;
        step = std::max<uint64_t>({step, minStep, 1});
        if (progress > wanted) {
            if (step > entry)
                return false;
            entry -= uint32_t(step);
        } else {
            if (entry + step >= m_fltEntries)
                return false;
            entry += uint32_t(step);
        }
    }
    return false;
}

int CGxfReader::indexSequentiallyTo(uint32_t frame)
{
    // After the FLT has been given up: index forward from the nearest
    // earlier frame that is indexed (or from the first media packet).
    uint64_t start = m_firstMediaPacket;
    GxfNextValues next;
    // Begins at frame - 1, as the post-decrement runs before the body. Stored positions lie past
    // the packet header, so the header size is taken off again to start on a packet.
    for (uint32_t k = std::min<uint32_t>(frame, uint32_t(m_index.size())); k-- > 0;) {
        if (m_index[k].video) {
            start = m_index[k].video - kGxfHeaderBytes;
            next.video = k;
            break;
        }
    }
    // Makes the pass stop once the wanted frame, or a later one, has been stored.
    uint32_t alloc = frame, videoCount = 0;
    uint64_t end = start;
    readPacketIndexNearOffset(start, alloc, videoCount, next, end, GXF_INDEX_VIDEO);
    return hasVideoPosition(frame, 0, 0) ? 0 : -1;
}

// Makes a frame's video position available, returning 0 on success. Without an FLT at open, the
// index was built in one sweep and a missing frame is final.
int CGxfReader::indexVideoFrame(uint32_t frame)
{
    if (ensureFrameIndexAllocated(frame) < 0)
        return -1;
    if (hasVideoPosition(frame, 0, 0))
        return 0;
    if (!m_fltAtOpen)
        return -1;
    if (m_fltEntries == 0)
        return indexSequentiallyTo(frame);
    // First guess in proportion to the field number, held to the last entry: frame 100 with two
    // fields per frame and four fields per entry starts at entry 50.
    uint32_t entry = uint32_t(std::min<uint64_t>(m_fltEntries - 1, uint64_t(frame) * m_fieldsPerFrame / m_fltFieldsPerEntry));
    if (indexWithFlt(frame, entry, GXF_FLT_VIDEO, 1, 0, &CGxfReader::hasVideoPosition, 0, 0))
        return 0;
    kvxLog(KvxLevel::Warning, "Couldn't find GXF video frame, FLT Entries failed. Fall back on search.\n");
    // Gives up the FLT for good: later frames go straight to the sequential search, and
    // indexCaptionOf returns without searching.
    m_fltEntries = 0;
    return indexSequentiallyTo(frame);
}

// Tries to index the caption of one frame and reports nothing; hasCaption tells afterwards whether
// one was found. It relies on an earlier pass having set m_captionsPresent.
void CGxfReader::indexCaptionOf(uint32_t frame)
{
    if (!m_captionsPresent || m_fltEntries == 0 || m_fltFieldsPerEntry == 0 || hasCaption(frame, 0, 0))
        return;
    uint32_t entry = uint32_t(std::min<uint64_t>(m_fltEntries - 1, uint64_t(frame) * m_fieldsPerFrame / m_fltFieldsPerEntry));
    uint32_t step = m_captionStep == kGxfUnset ? 1 : m_captionStep;
    // Up to the next frame's video packet: a frame's ancillary packet may
    // come before or after its own video packet.
    indexWithFlt(frame, entry, GXF_FLT_CAPTION, step, 1, &CGxfReader::hasCaption, 0, 0);
}

// Returns 2 when MPEG packets advance the field number by one each, so that a packet stands for a
// whole frame, and 1 otherwise. Packets at fields 0, 1, 2, 3 give 2 at the fourth packet, while a
// step from 0 to 2 gives 1 at once. The search is bounded to 128 headers and eight MPEG packets.
int CGxfReader::detectMPEGFramePictureFieldCadence()
{
    uint64_t pos = 0;
    uint32_t mpegPackets = 0, consecutive = 0, previous = 0;
    uint8_t bytes[kGxfHeaderBytes + kGxfPreambleBytes];
    for (uint32_t headers = 0; headers < kCadenceHeaders && mpegPackets < 8; ++headers) {
        int64_t at = findNextPacketHeader(int64_t(pos));
        if (at < 0 || m_source->readAt(uint64_t(at), bytes, sizeof bytes) != int64_t(sizeof bytes))
            break;
        GxfPacketHeader header;
        if (!gxfIsSearchHeader(bytes, sizeof bytes, &header)) {
            pos = uint64_t(at) + 1;
            continue;
        }
        const uint8_t *pre = bytes + kGxfHeaderBytes;
        if (header.type == GXF_PKT_MEDIA && header.length >= sizeof bytes && isMpegType(pre[0])) {
            if ((pre[6] & 0x0C) != 0x0C)
                return 1;
            // Passing false keeps this probe from setting m_firstVideoField before indexing
            // starts.
            uint32_t m = relativeField(pre, false);
            if (mpegPackets > 0) {
                if (m == previous + 1)
                    ++consecutive;
                else if (m == previous + 2)
                    return 1;
                else
                    consecutive = 0;
            }
            previous = m;
            ++mpegPackets;
            if (mpegPackets > 3 && consecutive > 2)
                return 2;
        }
        pos = uint64_t(at) + header.length;
    }
    return 1;
}

// Looks for MPEG video at one exact field near the end of the clip. It starts from the last
// non-zero FLT entry, or the first media packet without one, and gives up after 256 headers.
bool CGxfReader::hasMPEGVideoPacketAtField(uint32_t field)
{
    uint64_t pos = m_firstMediaPacket;
    for (uint32_t i = m_fltEntries; i-- > 0;) {
        if (m_fltTable[i]) {
            pos = uint64_t(m_fltTable[i]) * 1024;
            break;
        }
    }
    uint8_t bytes[kGxfHeaderBytes + kGxfPreambleBytes];
    for (uint32_t headers = 0; headers < kExtraFrameHeaders; ++headers) {
        int64_t at = findNextPacketHeader(int64_t(pos));
        if (at < 0 || m_source->readAt(uint64_t(at), bytes, sizeof bytes) != int64_t(sizeof bytes))
            return false;
        GxfPacketHeader header;
        if (!gxfIsSearchHeader(bytes, sizeof bytes, &header))
            return false;
        const uint8_t *pre = bytes + kGxfHeaderBytes;
        if (header.type == GXF_PKT_MEDIA && isMpegType(pre[0]) && relativeField(pre, false) == field)
            return true;
        pos = uint64_t(at) + header.length;
    }
    return false;
}

// Settles the field layout and the frame count, allocates the index and indexes the clip's
// opening. The order matters: the cadence test may change the fields per frame and the rate, and
// every figure after it is derived from those.
void CGxfReader::countFramesAndIndex()
{
    m_fieldsPerFrame = (m_video.fieldFlags & kGxfFieldMask) ? 2 : 1;
    bool mpeg = isMpeg(m_video.compression);
    bool cadence = false;
    if (mpeg && m_fieldsPerFrame == 2 && detectMPEGFramePictureFieldCadence() == 2) {
        // One number per frame means the clip is handled as having one field per frame. A rate up
        // to 60.1 is doubled to match, so 29.97 becomes 59.94.
        cadence = true;
        m_video.fieldFlags &= ~kGxfFieldMask;
        if (m_video.scale == 0 || double(m_video.rate) / m_video.scale <= 60.1)
            m_video.rate *= 2;
        m_fieldsPerFrame = 1;
    }
    if (m_video.rate && m_video.scale)
        m_samplesPerFrame = double(m_audio.rate) / (double(m_video.rate) / m_video.scale);
    m_video.startFrame = m_firstField / m_fieldsPerFrame;

    uint32_t estimate = fltFrameIndexEstimate();
    // The length is in fields here. If it is missing, the FLT estimate or the existing count
    // stands in, and a longer FLT may raise the result below.
    uint32_t frames = m_video.length / m_fieldsPerFrame;
    if (m_video.length == 0)
        frames = m_fltEntries ? estimate : m_frameCount;
    if (m_fltEntries && m_fltFieldsPerEntry) {
        if (m_fltEntries >= frames && frames < estimate)
            frames = estimate;
        if (frames == 0)
            frames = estimate;
    }
    // Fields count from 0, so a packet numbered m_video.length lies just past the declared end and
    // means one frame more.
    if (mpeg && m_fieldsPerFrame == 2 && m_video.length && hasMPEGVideoPacketAtField(m_video.length)) {
        ++frames;
        m_fieldPackets = true;
    }
    uint32_t entries = std::max(frames, estimate);
    if (mpeg && (cadence || m_fieldsPerFrame == 2) && uint64_t(frames) + 1 == estimate) {
        entries = estimate;
        if (cadence)
            frames = estimate;
    }
    // Both sizes are capped by the file size, so an inflated length in the file cannot force a
    // huge allocation.
    m_frameCount = std::min(frames, framesTheFileCanHold());
    m_index.assign(std::min(entries, framesTheFileCanHold()));
    m_captions.clear();

    GxfNextValues next;
    // Sequential indexing counts from 0. With an FLT the counters stay unset until a packet
    // provides a number.
    if (!m_fltAtOpen)
        next = GxfNextValues{0, 0, 0};
    // A limit of 1 keeps this pass to the start of the clip, where the start timecode and first
    // sample offset can be picked up.
    uint32_t alloc = 1, videoCount = 0;
    uint64_t end = 0;
    readPacketIndex(0, alloc, videoCount, next, end, GXF_INDEX_VIDEO);
    if (m_fltAtOpen && m_audio.present && m_firstVideoField != kGxfUnset && !m_info.preChargeFrames
        && m_index.size() > 1) {
        // The pre-charge shows only in audio packets, which may lie beyond the first pass. This
        // one rereads from the start with fresh counters and ends as soon as the pre-charge is
        // known or video frame 64 is reached.
        GxfNextValues again;
        uint32_t limit = 64;
        videoCount = 0;
        readPacketIndex(0, limit, videoCount, again, end, GXF_INDEX_PRECHARGE);
    }
}

// With an FLT, frames are indexed on demand, so this just derives the audio ratios and checks the
// clip's end. Without one it indexes the clip in a single sweep.
void CGxfReader::indexWholeClip()
{
    if (m_fltAtOpen) {
        if (m_samplesPerFrame > 0) {
            m_framesPerAudioPacket = kGxfAudioBlock / m_samplesPerFrame;
            double framesPerEntry = double(m_fltFieldsPerEntry) / m_fieldsPerFrame;
            m_fltEntriesPerAudioPacket = framesPerEntry > 0 ? uint32_t(m_framesPerAudioPacket / framesPerEntry) : 0;
        }
        findLastWholeFrame();
        return;
    }
    // Entries from the opening pass are cleared because the sweep starts again at slot 0.
    m_index.clearEntries();
    m_captions.clear();
    GxfNextValues next{0, 0, 0};
    uint32_t alloc = m_frameCount, videoCount = 0;
    uint64_t end = 0;
    m_videoPackets = 0;
    readPacketIndex(m_firstMediaPacket, alloc, videoCount, next, end, GXF_INDEX_VIDEO);
    m_frameCount = std::max(m_frameCount, alloc);
    if (m_frameCount > m_index.size())
        m_frameCount = uint32_t(m_index.size());
    // Fewer video packets than promised shorten the clip: 320 packets against a count of 500 leave
    // 320 frames. A single packet is not taken as evidence.
    if (videoCount >= 2 && videoCount < m_frameCount)
        m_frameCount = videoCount;
}

void CGxfReader::findLastWholeFrame()
{
    // A clip cut short ends at its last whole frame: index from the last FLT
    // entry that lies inside the file up to the end of the data.
    if (m_fileSize < 0 || m_frameCount == 0)
        return;
    // From here entry is one past the table index it refers to, so 0 means no entry is left.
    uint32_t entry = m_fltEntries;
    while (entry > 0 && uint64_t(m_fltTable[entry - 1]) * 1024 >= uint64_t(m_fileSize))
        --entry;
    for (uint32_t tries = 0; tries < 4 && entry > 0; ++tries, --entry) {
        // Follows the same table convention as fltStartFor, shifted by one because entry is a
        // count.
        uint64_t start = m_fltTable[0] == 0 ? uint64_t(m_fltTable[entry - 1]) * 1024
                                            : (entry < 2 ? 0 : uint64_t(m_fltTable[entry - 2]) * 1024);
        GxfNextValues next;
        // A limit this high lets the pass run on to the end of the data.
        uint32_t alloc = kGxfUnset - 1, videoCount = 0;
        uint64_t end = start;
        readPacketIndexNearOffset(start, alloc, videoCount, next, end, GXF_INDEX_VIDEO);
        if (videoCount == 0)
            continue;
        uint32_t last = m_frameCount - 1;
        // The last promised frame is present, so the count stands.
        if (hasVideoPosition(last, 0, 0))
            return;
        // Otherwise the clip ends after the highest indexed frame: if frame 419 is the last one
        // with video, the count becomes 420.
        for (uint32_t k = std::min<uint32_t>(last, uint32_t(m_index.size())); k-- > 0;) {
            if (m_index[k].video) {
                m_frameCount = k + 1;
                return;
            }
        }
        return;
    }
}
