// The header packets: map, field locator table (FLT) and UMF.
#include "gxfreader.h"

#include "gxfbytes.h"
#include "kvxlog.h"
#include "gxfpacket.h"
#include "kvxsource.h"

#include <welbor.h>

#include <algorithm>
#include <cstring>

namespace {

const char kReadError[] = "error reading GXF movie file...";
const char kOutOfSpace[] = "error ran out of space reading gxf...";
const char kCorruptMap[] = "corrupted map packet...";

// Stands for a field that was absent or too short. A stored value of all ones reads as absent too.
constexpr uint32_t kUnsetField = 0xFFFFFFFF;

// Offsets in the UMF payload description, the material description and each
// media description.
constexpr uint32_t kUmfTrackCount = 8;
constexpr uint32_t kUmfMediaCount = 20;
constexpr uint32_t kUmfMaterialFlags = 0;
constexpr uint32_t kUmfLongest = 4;
constexpr uint32_t kUmfMarkIn = 12;
constexpr uint32_t kUmfMarkOut = 16;
constexpr uint32_t kUmfMarkInTimecode = 20;
constexpr uint32_t kUmfAudioTracks = 48; // 16 bits, little-endian
// Offsets in a media description count from its leading length field, which belongs to the
// description.
constexpr uint32_t kUmfMediaLength = 8;
constexpr uint32_t kUmfMediaTrackType = 112;
constexpr uint32_t kUmfMediaSampleRate = 116;
constexpr uint32_t kUmfMediaBitsPerSample = 120;

// Track types of a UMF media description: audio, and the video kinds
// (Motion JPEG, MPEG-2, DV, MPEG-2 HD and others with pictures).
constexpr uint32_t kUmfTrackAudio = 2;
bool isUmfVideoTrack(uint32_t type)
{
    return type == 1 || type == 4 || type == 5 || type == 6 || type == 7 || type == 9;
}

struct MediaTypeText {
    uint8_t type;
    const char *text;
};

const MediaTypeText kMediaTypeTexts[] = {
    {3, "Motion JPEG 525 A video track encoded using JPEG(ITU - R T.81 or ISO / IEC 10918 - 1) for 525 line material(see clause 7.4.2.4)."},
    {4, "Motion JPEG 625 A video track encoded using JPEG(ITU - R T.81 or ISO / IEC 10918 - 1) for 625 line material(see clause 7.4.2.4)."},
    {7, "Time code 525 SMPTE 12M - 1 time code tracks(see clause 7.1.3.3 and clause 7.4.2.2)."},
    {8, "Time code 625 SMPTE 12M - 1 time code tracks(see clause 7.1.3.3 and clause 7.4.2.2)."},
    {9, "Audio PCM 24 A mono 24 - bit PCM audio track(see clause 7.4.2.3.2)."},
    {10, "Audio PCM 16 A mono 16 - bit PCM audio track(see clause 7.4.2.3.1)."},
    {11, "MPEG - 2 525 A 525 video track encoded using ISO / IEC 13818 - 2 (MPEG - 2. See clause 7.4.2.5)."},
    {12, "MPEG - 2 625 A 625 video track encoded using ISO / IEC 13818 - 2 (MPEG - 2. See clause 7.4.2.5)."},
    {13, "DV - based 25 Mb / s structure, 525 A video track encoded using SMPTE 314M or ISO / IEC 61834 - 2 DV encoded at 25 Mb / s for 525 / 60i (see clause 7.4.2.8)."},
    {14, "DV - based 25 Mb / s structure, 625 A video track encoded using SMPTE 314M or ISO / IEC 61834 - 2 DV encoding at 25 Mb / s for 625 / 50i (see clause 7.4.2.8)."},
    {15, "DV - based 50 Mb / s structure, 525 A video track encoded using SMPTE 314M DV encoding at 50 Mb / s for 525 / 50i (see clause 7.4.2.8)."},
    {16, "DV - based 50 Mb / s structure, 625 A video track encoded using SMPTE 314M DV encoding at 50 Mb / s for 625 / 50i (see clause 7.4.2.8)."},
    {17, "AC - 3 16 - bit audio An AC - 3 audio track(see clause 7.4.2.3.3 for details)."},
    {18, "Compressed 24 - bit audio A non - PCM AES data track(see clause 7.4.2.3.4 for details)."},
    {19, "Reserved A receiver shall ignore this media type."},
    {20, "MPEG - 2 HD A video track encoded using ISO / IEC 13818 - 2 (MPEG - 2) main profile at main level or high level, or 4:2 : 2 profile at main level or high level(see clause 7.4.2.7)."},
    {21, "Reserved A receiver shall ignore this media type."},
    {22, "MPEG - 1 525 A 525 video track encoded using ISO / IEC 11172 - 2 (MPEG - 1) (see clause 7.4.2.6)."},
    {23, "MPEG - 1 625 A 625 video track encoded using ISO / IEC 11172 - 2 (MPEG - 1) (see clause 7.4.2.6)."},
    {24, "Time Code HD SMPTE 12M - 1 time codes for HD material(see clause 7.1.3.3 and clause 7.4.2.2)."},
};

// Frame rate codes of track tag 0x50, from 1.
const uint32_t kRateCodes[][2] = {
    {60, 1}, {60000, 1001}, {50, 1}, {30, 1}, {30000, 1001}, {25, 1}, {24, 1}, {24000, 1001},
};

// The lines tag stores its code directly in m_videoStandard, so these values must stay equal to
// the codes in the file.
enum VideoStandard : uint32_t { GXF_STD_525 = 1, GXF_STD_625 = 2, GXF_STD_1080 = 4, GXF_STD_720 = 6 };

// Reads the first four bytes as big-endian and ignores any after them; a value of 0 to 3 bytes
// gives kUnsetField. The bytes 00 00 00 05 give 5.
uint32_t numberFromValue(const uint8_t *value, uint32_t length)
{
    return length > 3 ? kvx::loadBe32(value) : kUnsetField;
}

// Polled once per tag or track in the map loops, so that a long map can be given up halfway.
bool aborted()
{
    return gdwAbortMediaFileLoad == 1;
}

// Lets readMapTracks find the next tag when a description holds bytes that belong to none.
bool isTrackTag(uint8_t b)
{
    return b >= GXF_TRACK_TAG_FIRST && b <= GXF_TRACK_TAG_LAST;
}

} // namespace

// The length counts the packet header, while position is already past it. A payload that runs past
// the end of the file is cut and still returns true, so a caller that needs all of it must compare
// sizes. False means a length below the header size or a failed read, both with an empty payload.
bool CGxfReader::readPayload(uint64_t position, uint32_t length, std::vector<uint8_t> &payload)
{
    payload.clear();
    if (length < kGxfHeaderBytes)
        return false;
    // Cannot wrap, as shorter lengths were refused above.
    uint64_t want = length - kGxfHeaderBytes;
    // Clipping before the resize keeps a damaged length from asking for memory the file could
    // never fill. In a file of 1000 bytes, a request for 500 at 900 becomes 100, and one at 1000
    // or beyond becomes 0. A negative file size skips the clipping.
    if (m_fileSize >= 0)
        want = std::min<uint64_t>(want, position < uint64_t(m_fileSize) ? uint64_t(m_fileSize) - position : 0);
    payload.resize(size_t(want));
    int64_t got = m_source->readAt(position, payload.data(), payload.size());
    if (got < 0) {
        payload.clear();
        return false;
    }
    // The source may deliver less than was asked for; the size must tell what was really read.
    payload.resize(size_t(got));
    return true;
}

// Derives the picture size from m_videoStandard. An unknown standard returns -1 and leaves the
// size alone. An m_mpegLines of 1 to 19 selects the raster with 32 more lines: 480 becomes 512 and
// 576 becomes 608.
int CGxfReader::gxfSetSize()
{
    switch (m_videoStandard) {
    case GXF_STD_525:
        // A 525-line picture that already has 486 or 480 lines keeps both its height and its
        // width; any other size is replaced.
        if (m_video.height != 486 && m_video.height != 480) {
            m_video.width = 720;
            m_video.height = m_mpegLines >= 1 && m_mpegLines <= 19 ? 512 : 480;
        }
        return 0;
    case GXF_STD_625:
        m_video.width = 720;
        m_video.height = m_mpegLines >= 1 && m_mpegLines <= 19 ? 608 : 576;
        return 0;
    case GXF_STD_1080:
        m_video.width = 1920;
        m_video.height = 1080;
        return 0;
    case GXF_STD_720:
        m_video.width = 1280;
        m_video.height = 720;
        return 0;
    default:
        return -1;
    }
}

// Rounds the bit depth up to whole bytes: 16 bits give (16 + 7) / 8 = 2 and 20 bits give 27 / 8 =
// 3.
void CGxfReader::recalcPcm()
{
    // The base recomputes block align and rate from channels and bits.
    m_audio.bytesPerSample = m_audio.bits == 24 ? 3 : (m_audio.bits + 7) / 8;
}

// Names a track once per pair of media type and track id. The pair is packed into 16 bits, so type
// 4 with id 0xC1 is remembered as 0x04C1. A type without a text is neither logged nor remembered.
void CGxfReader::logMediaType(uint8_t mediaType, uint8_t trackId)
{
    // Writers repeat the map packet all through the file: a clip walked
    // without an FLT would name its tracks hundreds of times.
    const uint16_t track = uint16_t(mediaType << 8 | trackId);
    if (std::find(m_loggedTracks.begin(), m_loggedTracks.end(), track) != m_loggedTracks.end())
        return;
    for (const MediaTypeText &t : kMediaTypeTexts) {
        if (t.type == mediaType) {
            m_loggedTracks.push_back(track);
            kvxLog(KvxLevel::Trace, "%s", t.text);
            break;
        }
    }
}

// Takes the defaults a media type implies. Video types set the standard and, through it, the size;
// audio types set the sample format. audioOrdinal is the track's place among the audio tracks of
// the map, from 0, and ordinals of kGxfAudioSlots or more get no slot.
void CGxfReader::applyMediaType(uint8_t mediaType, uint32_t audioOrdinal)
{
    switch (mediaType) {
    case GXF_MT_MJPEG_525: case GXF_MT_MPEG2_525: case GXF_MT_DV25_525: case GXF_MT_DV50_525: case GXF_MT_MPEG1_525:
        m_videoStandard = GXF_STD_525;
        gxfSetSize();
        break;
    case GXF_MT_MJPEG_625: case GXF_MT_MPEG2_625: case GXF_MT_DV25_625: case GXF_MT_DV50_625: case GXF_MT_MPEG1_625:
        m_videoStandard = GXF_STD_625;
        gxfSetSize();
        break;
    case GXF_MT_PCM24:
    case GXF_MT_PCM16:
        if (audioOrdinal < kGxfAudioSlots)
            m_compressed[audioOrdinal] = false;
        // The first PCM track decides the format; later ones, also those of repeated map packets,
        // leave it alone.
        if (!m_audio.present) {
            m_audio.rate = 48000;
            m_audio.bits = mediaType == GXF_MT_PCM24 ? 24 : 16;
            m_audio.bytesPerSample = mediaType == GXF_MT_PCM24 ? 3 : 2;
            m_audio.present = true;
        }
        break;
    case GXF_MT_AC3:
    case GXF_MT_COMPRESSED24:
        if (audioOrdinal < kGxfAudioSlots) {
            m_compressed[audioOrdinal] = true;
            ++m_compressedTracks;
            if (m_firstCompressedTrack == kGxfUnset)
                m_firstCompressedTrack = audioOrdinal;
        }
        // These are stand-by values only: present stays false, so that a PCM track later in the
        // map or an audio entry in the UMF can still set the real format.
        if (!m_audio.present) {
            m_audio.rate = 48000;
            m_audio.bits = 16;
            m_audio.bytesPerSample = 2;
        }
        break;
    default:
        break;
    }
}

// Refines what applyMediaType set for the same track. numberFromValue yields kUnsetField for short
// values, which the range checks below turn into no change.
void CGxfReader::applyTrackTag(uint8_t tag, const uint8_t *value, uint32_t length)
{
    switch (tag) {
    case GXF_TRACK_TAG_MPEG_AUX: {
        // The value has no terminating zero, which strtoul needs, so it is copied into a string
        // first.
        std::string text(reinterpret_cast<const char *>(value), length);
        size_t at = text.find("sl ");
        if (at != std::string::npos) {
            // Parsing stops at the first character that is no digit: "sl 7.0" gives 7, and "sl "
            // with no number after it gives 0.
            m_mpegLines = uint32_t(strtoul(text.c_str() + at + 3, nullptr, 10));
            // The media type has usually sized the picture before its tags are read, so the stored
            // height is raised here. gxfSetSize looks at m_mpegLines itself when it runs later.
            if (m_mpegLines >= 1 && m_mpegLines <= 18) {
                if (m_video.height == 576)
                    m_video.height = 608;
                else if (m_video.height == 480)
                    m_video.height = 512;
            }
        }
        break;
    }
    case GXF_TRACK_TAG_FRAME_RATE: {
        uint32_t code = numberFromValue(value, length);
        // Codes start at 1 and the table at 0: code 5 picks row 4, which is 30000/1001.
        if (code >= 1 && code <= 8) {
            m_video.rate = kRateCodes[code - 1][0];
            m_video.scale = kRateCodes[code - 1][1];
        }
        break;
    }
    case GXF_TRACK_TAG_LINES: {
        uint32_t code = numberFromValue(value, length);
        // A code gxfSetSize does not know is still stored, but the picture size then stays as it
        // was.
        if (length > 3 && code <= 0xFFFFFFFD) {
            m_videoStandard = code;
            gxfSetSize();
        }
        break;
    }
    case GXF_TRACK_TAG_FIELDS: {
        uint32_t fields = numberFromValue(value, length);
        // Only the bits under kGxfFieldMask change, so other flags survive. A count other than 1
        // or 2 changes nothing.
        if (fields == 2)
            m_video.fieldFlags = (m_video.fieldFlags & ~kGxfFieldMask) | kGxfTwoFields;
        else if (fields == 1)
            m_video.fieldFlags &= ~kGxfFieldMask;
        break;
    }
    default:
        break;
    }
}

// Reads the material section and then the track section of a map. position moves past the payload
// only on success. A failure can still leave members changed, because values are applied while the
// sections are walked.
int CGxfReader::readMapPacket(uint32_t length, uint64_t &position)
{
    // The four bytes are the two skipped below and the material section's length, which
    // readMapMaterial reads without a check of its own.
    if (length < kGxfHeaderBytes + 4) {
        kvxLog(KvxLevel::Error, "readPacket size < 4, cannot read header");
        return -1;
    }
    std::vector<uint8_t> payload;
    // A map cut off by the end of the file is an error here, whereas readFLTPacket makes do with
    // part of its payload.
    if (!readPayload(position, length, payload) || payload.size() < length - kGxfHeaderBytes) {
        kvxLog(KvxLevel::Warning, kReadError);
        return -1;
    }
    kvx::ByteReader packet(payload.data(), payload.size());
    packet.skip(2);
    // Both calls share one reader: the track section starts where the material section ends, so
    // the order is fixed.
    if (readMapMaterial(packet) != 0 || readMapTracks(packet) != 0)
        return -1;
    position += length - kGxfHeaderBytes;
    return 0;
}

// Walks the material section as tag, length and value. The field numbers are collected first and
// turned into a clip length at the end, since the tags may come in any order.
int CGxfReader::readMapMaterial(kvx::ByteReader &packet)
{
    uint32_t materialLength = packet.be16();
    const uint8_t *materialBytes = packet.take(materialLength);
    if (!materialBytes) {
        kvxLog(KvxLevel::Error, "Unable to read mdValue for mapPacket, no room left");
        return -1;
    }

    uint32_t firstField = kUnsetField, lastField = kUnsetField, markIn = kUnsetField, markOut = kUnsetField;
    // A reader of its own confines the tags to this section; a bad tag length cannot run on into
    // the tracks.
    kvx::ByteReader material(materialBytes, materialLength);
    while (material.left() > 0) {
        if (aborted()) {
            kvxLog(KvxLevel::Warning, "GXF: map packet read err...");
            return -1;
        }
        if (material.left() < 2) {
            kvxLog(KvxLevel::Error, "Ran out of room reading mapPacket");
            return -1;
        }
        uint8_t tag = material.u8();
        uint8_t tagLength = material.u8();
        const uint8_t *value = material.take(tagLength);
        if (!value) {
            kvxLog(KvxLevel::Error, "Unable to read mdValue for mapPacket, no room left");
            return -1;
        }
        // Every tag handled below needs at least four bytes. The value has been taken already, so
        // the next tag is still found.
        if (tagLength <= 3)
            continue;
        switch (tag) {
        case GXF_TAG_FIRST_FIELD: firstField = numberFromValue(value, tagLength); break;
        case GXF_TAG_LAST_FIELD: lastField = numberFromValue(value, tagLength); break;
        case GXF_TAG_MARK_IN: markIn = numberFromValue(value, tagLength); break;
        case GXF_TAG_MARK_OUT: markOut = numberFromValue(value, tagLength); break;
        case GXF_TAG_DESCRIPTION: {
            // The text may be padded with zeros or fill its value completely; strnlen copes with
            // both and stays within tagLength.
            m_info.description.assign(reinterpret_cast<const char *>(value), strnlen(reinterpret_cast<const char *>(value), tagLength));
            size_t at = m_info.description.find("ver ");
            // Everything after "ver " is kept: "GXF ver 2.1" gives "2.1". Without that word the
            // earlier version stays.
            if (at != std::string::npos)
                m_info.version = m_info.description.substr(at + 4);
            break;
        }
        default:
            break;
        }
    }
    if (firstField != kUnsetField)
        m_firstField = firstField;

    // Valid marks win over the field range: marks 100 and 400 give 300. An unset mark in is the
    // largest value and fails the comparison. Failing that, first 50 and last 250 give 200, while
    // a missing first field, or one not below the last, gives the last field itself. With no last
    // field either, the length stays unchanged.
    if (markIn < markOut && markOut != kUnsetField)
        m_video.length = markOut - markIn;
    else if (firstField == kUnsetField) {
        if (lastField != kUnsetField)
            m_video.length = lastField;
    } else if (lastField != kUnsetField)
        m_video.length = lastField > firstField ? lastField - firstField : lastField;
    return 0;
}

// Reads the track descriptions, applies each one's media type and tags to the reader's video and
// audio settings, and keeps a copy for m_tracks. m_tracks is replaced only after the whole section
// has parsed, but settings applied before an error stay.
int CGxfReader::readMapTracks(kvx::ByteReader &packet)
{
    if (packet.left() < 2) {
        kvxLog(KvxLevel::Error, "Ran out of room reading mapPacket");
        return -1;
    }
    uint32_t trackSection = packet.be16();
    const uint8_t *trackBytes = packet.take(trackSection);
    if (!trackBytes) {
        kvxLog(KvxLevel::Error, kCorruptMap);
        return -1;
    }
    std::vector<GxfMapTrack> tracks;
    uint32_t audioOrdinal = 0;
    // Counts the tags kept over all tracks of this map, not per track.
    uint32_t tagsHeld = 0;
    kvx::ByteReader section(trackBytes, trackSection);
    while (section.left() > 0) {
        if (aborted()) {
            kvxLog(KvxLevel::Warning, "GXF: map packet read err...");
            return -1;
        }
        if (section.left() < 4) {
            kvxLog(KvxLevel::Error, kCorruptMap);
            return -1;
        }
        GxfMapTrack track;
        track.mediaType = section.u8();
        // The high bit is not part of the type: 0x84 becomes 4, the form that the texts and the
        // switch in applyMediaType compare with.
        if (track.mediaType & 0x80)
            track.mediaType -= 0x80;
        track.trackId = section.u8();
        track.descriptionLength = section.be16();
        // Points into the payload buffer of readMapPacket, so anything meant to last must be
        // copied out.
        const uint8_t *description = section.take(track.descriptionLength);
        if (!description) {
            kvxLog(KvxLevel::Error, kCorruptMap);
            return -1;
        }
        bool audio = track.mediaType == GXF_MT_PCM24 || track.mediaType == GXF_MT_PCM16
                     || track.mediaType == GXF_MT_AC3 || track.mediaType == GXF_MT_COMPRESSED24;
        logMediaType(track.mediaType, track.trackId);
        // Comes before the tags, so that an explicit size or frame setting in a tag overrides the
        // default of the media type. audioOrdinal is passed before it is raised, which gives the
        // first audio track 0.
        applyMediaType(track.mediaType, audioOrdinal);
        if (audio) {
            if (track.mediaType == GXF_MT_AC3 || track.mediaType == GXF_MT_COMPRESSED24)
                m_lastCompressedTrack = audioOrdinal;
            else
                ++m_pcmTracks;
            ++audioOrdinal;
        }

        kvx::ByteReader tags(description, track.descriptionLength);
        while (tags.left() > 0) {
            // Stray bytes before a tag are stepped over up to the next tag byte.
            while (tags.left() > 0 && !isTrackTag(*tags.here()))
                tags.skip(1);
            // The tag byte and its length are read below without further checks, so both must be
            // there.
            if (tags.left() < 2) {
                kvxLog(KvxLevel::Error, kCorruptMap);
                return -1;
            }
            GxfMapTag tag;
            tag.tag = tags.u8();
            uint8_t tagLength = tags.u8();
            const uint8_t *value = tags.take(tagLength);
            if (!value) {
                kvxLog(KvxLevel::Error, kCorruptMap);
                return -1;
            }
            // Runs for each tag that parses, even when the limit below keeps it from being stored.
            // tagCount likewise counts those not kept.
            applyTrackTag(tag.tag, value, tagLength);
            tag.value.assign(value, value + tagLength);
            ++track.tagCount;
            if (tagsHeld < kGxfMaxTrackTags) {
                track.tags.push_back(std::move(tag));
                ++tagsHeld;
            }
        }
        // Past the limit the last slot is overwritten: the list keeps the first kGxfMaxTracks - 1
        // tracks and the most recent one.
        if (tracks.size() < kGxfMaxTracks)
            tracks.push_back(std::move(track));
        else
            tracks.back() = std::move(track);
    }
    m_tracks = std::move(tracks);
    return 0;
}

// Fills m_fltTable with the field locator offsets. Eight bytes, the fields per entry and the entry
// count, are the least it needs; a cut table is used as far as it goes.
int CGxfReader::readFLTPacket(uint32_t length, uint64_t &position)
{
    // The table has its full size before anything is read, so any index below kGxfFltMaxEntries is
    // valid and entries that are missing read as 0.
    m_fltTable.assign(kGxfFltMaxEntries, 0);
    std::vector<uint8_t> payload;
    if (!readPayload(position, length, payload) || payload.size() < 8) {
        kvxLog(KvxLevel::Warning, kReadError);
        return -1;
    }
    kvx::ByteReader flt(payload.data(), payload.size());
    uint32_t fieldsPerEntry = flt.le32();
    uint32_t count = flt.le32();
    bool swapped = false;
    // The count shows the byte order. A count of 1000 written big-endian reads here as 0xE8030000;
    // being over the limit it is swapped back to 1000, and the fields per entry and all offsets
    // are then swapped too.
    if (count > kGxfFltMaxEntries) {
        count = __builtin_bswap32(count);
        // Too large in either order means the table is unusable. The packet is stepped over and 0
        // returned, so reading goes on with no FLT entries.
        if (count > kGxfFltMaxEntries) {
            kvxLog(KvxLevel::Warning, "FLT packet error...");
            m_fltFieldsPerEntry = 0;
            m_fltEntries = 0;
            position += length - kGxfHeaderBytes;
            return 0;
        }
        fieldsPerEntry = __builtin_bswap32(fieldsPerEntry);
        swapped = true;
    }
    if (count == 0)
        count = 1;
    // The count is not lowered: the loop stops where the data ends and the entries left over stay
    // 0.
    if (flt.left() / 4 < count)
        kvxLog(KvxLevel::Warning, "offset table too short");
    for (uint32_t i = 0; i < count && flt.left() >= 4; ++i) {
        uint32_t entry = flt.le32();
        m_fltTable[i] = swapped ? __builtin_bswap32(entry) : entry;
    }
    // A table without fields per entry cannot be used to find anything.
    m_fltFieldsPerEntry = fieldsPerEntry;
    m_fltEntries = fieldsPerEntry ? count : 0;
    // Progress is kept per FLT entry and would be meaningless for another table, so it starts
    // afresh.
    m_fltProgress.assign(kGxfFltMaxEntries, GxfFltProgress());
    position += length - kGxfHeaderBytes;
    return 0;
}

// Completes the video settings from the raster bits of the material flags. Size and rate are
// filled in only where the map left them unset. With no known raster it returns before it touches
// anything, the stride and image size included.
void CGxfReader::applyUmfRaster(uint32_t materialFlags)
{
    enum Row { NONE, PAL, NTSC, HD24P, HD30I, HD25I } row = NONE;
    // Five bits select the raster. 0x400 counts with or without 0x80. The last test masks with
    // 0x780 and so ignores 0x40: both 0x200 and 0x240 are HD25I.
    uint32_t raster = materialFlags & 0x7C0;
    if (raster == 0x40)
        row = PAL;
    else if (raster == 0x80)
        row = NTSC;
    else if (raster == 0x100)
        row = HD24P;
    else if (raster == 0x400 || raster == 0x480)
        row = HD30I;
    else if ((materialFlags & 0x780) == 0x200)
        row = HD25I;
    if (row == NONE)
        return;

    bool sizeUnset = m_video.width == 0 || m_video.height == 0;
    bool rateUnset = m_video.rate == 0 || m_video.scale == 0;
    bool lines = m_mpegLines >= 1 && m_mpegLines <= 19;
    auto twoFields = [this] {
        if ((m_video.fieldFlags & ~kGxfFieldMask) == 0)
            m_video.fieldFlags = kGxfTwoFields;
    };
    // Keeps a time-code type that already fits the raster and replaces any other with the
    // fallback.
    auto pickType = [this](std::initializer_list<uint32_t> keep, uint32_t fallback) {
        for (uint32_t k : keep)
            if (m_info.timecodeType == k)
                return;
        m_info.timecodeType = fallback;
    };
    // 29.97 frames a second: the material flags may say drop or non-drop.
    auto pickNtscType = [&] {
        // The flags come after pickType and override even a type it kept: type 4 becomes 2 when
        // 0x200000 is set. That bit also wins when both are set.
        pickType({2, 4, 0x40}, 4);
        if (materialFlags & 0x200000)
            m_info.timecodeType = 2;
        else if (materialFlags & 0x400000)
            m_info.timecodeType = 4;
    };
    switch (row) {
    case PAL:
    case NTSC:
        if (sizeUnset) {
            m_video.width = 720;
            m_video.height = row == PAL ? (lines ? 608 : 576) : (lines ? 512 : 480);
        }
        // The rate depends on the height, so the size must be settled first. 720 lines give 50/1
        // or 60000/1001, other heights 25/1 or 30000/1001.
        if (rateUnset) {
            bool hd = m_video.height == 720;
            m_video.rate = row == PAL ? (hd ? 50 : 25) : (hd ? 60000 : 30000);
            m_video.scale = row == PAL ? 1 : 1001;
        }
        if (m_video.height == 720)
            m_video.fieldFlags &= ~kGxfFieldMask;
        else
            twoFields();
        if (row == PAL)
            pickType({8, 16}, 8);
        else
            pickNtscType();
        break;
    case HD24P:
    case HD30I:
    case HD25I:
        if (sizeUnset) {
            m_video.width = 1920;
            m_video.height = 1080;
        }
        // HD24P gives 24000/1001, HD30I 30000/1001 and HD25I 25/1.
        if (rateUnset) {
            m_video.rate = row == HD25I ? 25 : (row == HD24P ? 24000 : 30000);
            m_video.scale = row == HD25I ? 1 : 1001;
        }
        if (row == HD24P) {
            m_video.fieldFlags &= ~kGxfFieldMask;
            pickType({1, 128}, 128);
        } else {
            twoFields();
            if (row == HD25I)
                pickType({8, 16}, 8);
            else
                pickNtscType();
        }
        break;
    case NONE:
        break;
    }
    // Describes an unpacked picture of three bytes per pixel: 1920 by 1080 has a stride of 5760
    // and an image size of 6220800 bytes.
    m_video.bitsPerPixel = 24;
    m_video.lineStride = m_video.width * 3;
    m_video.imageSize = m_video.height * m_video.width * 3;
}

// Picks the AVC-Intra code from height, width, rate and interlacing, so applyUmfRaster must have
// settled these before. Another height, or a rate in neither list, leaves the compression as it
// was.
void CGxfReader::applyAvcIntra()
{
    uint32_t r = m_video.rate;
    // Rates occur both as rounded frames or fields a second and as the numerator of a fraction: 30
    // and 30000 fall into the same group.
    bool ntscRates = r == 23 || r == 29 || r == 30 || r == 2997 || r == 5994 || r == 24000 || r == 30000 || r == 60000;
    bool palRates = r == 25 || r == 50;
    bool interlaced = (m_video.fieldFlags & kGxfFieldMask) != 0;
    if (m_video.height == 720) {
        if (ntscRates)
            m_video.compression = m_video.width == 960 ? gxfFourcc("ai5p") : gxfFourcc("ai1p");
        else if (palRates)
            m_video.compression = m_video.width == 960 ? gxfFourcc("ai5q") : gxfFourcc("ai1q");
        // Must follow the choice above, which tells the narrow form from the full one by the width
        // this line overwrites. The same holds for 1440 below.
        m_video.width = 960;
    } else if (m_video.height == 1080) {
        if (ntscRates)
            m_video.compression = interlaced ? (m_video.width == 1440 ? gxfFourcc("ai56") : gxfFourcc("ai16")) : gxfFourcc("ai13");
        else if (palRates)
            m_video.compression = interlaced ? (m_video.width == 1440 ? gxfFourcc("ai55") : gxfFourcc("ai15")) : gxfFourcc("ai12");
        m_video.width = 1440;
    }
}

// Tests the compression flags in a fixed order, and the first one set wins. With none set the clip
// is taken as MPEG-2 with 480 lines.
void CGxfReader::applyUmfCompression(uint32_t materialFlags)
{
    bool sizeUnset = m_video.width == 0 || m_video.height == 0;
    if (materialFlags & 0x800) {
        m_video.compression = kFccM701;
        if (sizeUnset) {
            m_video.width = 1920;
            m_video.height = 1080;
        }
    } else if (materialFlags & 0x1000) {
        m_video.compression = kFccDv25;
        // DV carries 480 lines of a 525-line picture, so a height of 486 is brought down to that.
        if (m_video.height == 486)
            m_video.height = 480;
    } else if (materialFlags & 0x2000) {
        m_video.compression = kFccDv50;
        if (m_video.height == 486)
            m_video.height = 480;
    } else if (materialFlags & 0x4000) {
        m_video.compression = kFccMjpeg;
    } else if (materialFlags & 0x8000) {
        m_video.compression = kFccMpeg2;
        // The bit 0x80 is the one applyUmfRaster reads as NTSC. Only 480 lines change the header
        // size to 252; with 576 the 40 set by applyUmfMaterial stays, which is why that is set
        // first.
        m_video.mpegTypeHeight = (materialFlags & 0x80) ? 480 : 576;
        if (m_video.mpegTypeHeight == 480)
            m_video.headerSize = 252;
    } else if (materialFlags & 0x1000000) {
        m_video.compression = kFccDvhd;
    } else if (materialFlags & 0x2000000) {
        applyAvcIntra();
    } else {
        m_video.compression = kFccMpeg2;
        m_video.mpegTypeHeight = 480;
        m_video.headerSize = 252;
    }
    m_video.handler = m_video.compression;
    m_video.present = true;
}

// Returns the descriptor byte, 0 to 3, or -1 on failure, and moves position only on success.
// Descriptors 0 and 2 are stepped over unread; 1 and 3 are parsed. fieldCount stays -1 when the
// packet yields no count.
int CGxfReader::readUMFPacket(uint32_t length, uint64_t &position, int64_t &fieldCount)
{
    fieldCount = -1;
    std::vector<uint8_t> payload;
    if (!readPayload(position, length, payload)) {
        kvxLog(KvxLevel::Warning, kReadError);
        return -1;
    }
    if (payload.size() < 5) {
        kvxLog(KvxLevel::Warning, kOutOfSpace);
        return -1;
    }
    kvx::ByteReader umf(payload.data(), payload.size());
    uint8_t descriptor = umf.u8();
    umf.skip(4);
    if (descriptor == 0 || descriptor == 2) {
        position += length - kGxfHeaderBytes;
        return descriptor;
    }
    if (descriptor >= 4)
        return -1;

    // The two descriptions follow each other and are taken in file order. Both pointers refer to
    // payload, which must outlive the calls below.
    const uint8_t *payloadDescription = umf.take(kGxfUmfPayloadDescription);
    const uint8_t *material = umf.take(kGxfUmfMaterialDescription);
    if (!payloadDescription || !material) {
        kvxLog(KvxLevel::Warning, kOutOfSpace);
        return -1;
    }
    const uint32_t trackCount = kvx::loadLe32(payloadDescription + kUmfTrackCount);
    const uint32_t mediaCount = kvx::loadLe32(payloadDescription + kUmfMediaCount);
    // The order matters. The marks set the m_info.systemTotal that readUmfMedia hands on as field
    // count, and the media entries may set the audio bit depth from which applyUmfMaterial
    // recomputes the sample size.
    applyUmfMarks(material, fieldCount);
    if (readUmfMedia(umf, trackCount, mediaCount, fieldCount) != 0)
        return -1;
    applyUmfMaterial(material);
    position += length - kGxfHeaderBytes;
    return descriptor;
}

// The longest length wins over the marks. If it is 0, marks of 100 and 400 give 300. A result of 0
// leaves the length, the total and fieldCount as they were.
void CGxfReader::applyUmfMarks(const uint8_t *material, int64_t &fieldCount)
{
    const uint32_t longest = kvx::loadLe32(material + kUmfLongest);
    const uint32_t markIn = kvx::loadLe32(material + kUmfMarkIn);
    const uint32_t markOut = kvx::loadLe32(material + kUmfMarkOut);
    const uint32_t count = longest ? longest : (markIn < markOut ? markOut - markIn : 0);
    if (count) {
        m_video.length = count;
        m_info.systemTotal = count;
        fieldCount = count;
    }
}

// Steps over the track descriptions and reads the media descriptions behind them. Audio entries
// can supply a format and video entries the clip length. m_umfMedia is replaced only once all
// entries have been read.
int CGxfReader::readUmfMedia(kvx::ByteReader &umf, uint32_t trackCount, uint32_t mediaCount, int64_t &fieldCount)
{
    // Dividing the space left, instead of multiplying the count, cannot overflow with a damaged
    // count. Each media description takes at least the two bytes of its length, so the last test
    // also bounds the vector allocated below.
    if (umf.left() / kGxfUmfTrackDescription < trackCount || !umf.skip(size_t(trackCount) * kGxfUmfTrackDescription)
        || umf.left() / 2 < mediaCount) {
        kvxLog(KvxLevel::Warning, kReadError);
        return -1;
    }
    std::vector<GxfUmfMedia> media(mediaCount);
    for (GxfUmfMedia &m : media) {
        // Each description starts with its own length; writers differ in
        // how long they make them, so it is taken from there.
        uint32_t size = kvx::ByteReader(umf.here(), umf.left()).le16();
        // The size was read through a temporary reader, so umf still stands at the start of the
        // description and take covers the length field too. A size of 0 would never move on, and 1
        // could not even hold the field.
        const uint8_t *d = size >= 2 ? umf.take(size) : nullptr;
        if (!d) {
            kvxLog(KvxLevel::Warning, kReadError);
            return -1;
        }
        m.length = gxfLE32(d, size, kUmfMediaLength);
        m.trackType = gxfLE32(d, size, kUmfMediaTrackType);
        m.sampleRate = gxfLE32(d, size, kUmfMediaSampleRate);
        m.bitsPerSample = gxfLE32(d, size, kUmfMediaBitsPerSample);
        if (m.trackType == kUmfTrackAudio) {
            // A PCM format from the map has priority, and only the first usable audio entry
            // counts. A bit depth outside 8 to 32 is passed over.
            if (!m_audio.present && m.bitsPerSample >= 8 && m.bitsPerSample <= 32) {
                m_audio.rate = m.sampleRate;
                m_audio.bits = m.bitsPerSample;
                m_audio.bytesPerSample = m.bitsPerSample / 8;
                m_audio.present = true;
            }
        } else if (isUmfVideoTrack(m.trackType)) {
            // The media length replaces the one from the marks. With 0 the clip gets a provisional
            // 3600 and fieldCount says unknown. Otherwise the earlier total goes to fieldCount and
            // the media length becomes the total: marks of 300 and a media length of 298 leave
            // fieldCount 300 and systemTotal 298.
            m_video.length = m.length;
            if (m.length == 0) {
                m_video.length = 3600;
                fieldCount = -1;
            } else {
                fieldCount = m_info.systemTotal;
                m_info.systemTotal = m.length;
            }
        }
    }
    // A count of 0 arises when there was no earlier total to hand on; the first media entry,
    // whatever its type, then supplies it. The unknown value -1 is left alone.
    if (fieldCount == 0 && !media.empty())
        fieldCount = media[0].length;
    m_umfMedia = std::move(media);
    return 0;
}

// Applies the material description last, when the map and the media entries have set what they
// know, and uses it to fill the gaps.
void CGxfReader::applyUmfMaterial(const uint8_t *material)
{
    const uint32_t materialFlags = kvx::loadLe32(material + kUmfMaterialFlags);
    // The clip's start time code as the material description gives it at
    // mark in: field, seconds, minutes, hours with the drop-frame bit.
    const uint8_t *markInTimecode = material + kUmfMarkInTimecode;
    m_umfTimecode.valid = true;
    m_umfTimecode.frames = markInTimecode[0];
    m_umfTimecode.seconds = markInTimecode[1];
    m_umfTimecode.minutes = markInTimecode[2];
    // The hour takes the low five bits and the drop-frame mark the next one: 0x2A is hour 10 with
    // drop-frame.
    m_umfTimecode.hours = markInTimecode[3] & 0x1F;
    m_umfTimecode.dropFrame = (markInTimecode[3] & 0x20) != 0;

    // Each step builds on the one before: the size from the video standard, then the raster for
    // what is still unset, then the compression, which reads the height, rate and field flags and
    // may replace the header size.
    gxfSetSize();
    m_video.headerSize = 40;
    applyUmfRaster(materialFlags);
    applyUmfCompression(materialFlags);

    const uint32_t audioTracks = uint32_t(material[kUmfAudioTracks]) | uint32_t(material[kUmfAudioTracks + 1]) << 8;
    // The mask has two bits for two or more tracks, whatever their number. With 0 tracks the
    // earlier channel count stays.
    if (audioTracks >= 2) {
        m_audio.channels = audioTracks;
        m_audio.channelMask = 3;
    } else if (audioTracks == 1) {
        m_audio.channels = 1;
        m_audio.channelMask = 1;
    }
    // Compressed tracks are not PCM channels: 8 tracks with 2 compressed leave 6. The strict
    // comparison keeps the count from dropping to 0 or wrapping when there are no more channels
    // than compressed tracks.
    if (m_compressedTracks < m_audio.channels)
        m_audio.channels -= m_compressedTracks;
    m_audio.fourcc = 1;
    // Comes last because the bit depth may stem from the map or from a media entry.
    recalcPcm();
}
