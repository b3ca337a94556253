// CMFWebP: construction, open and close, items, codecs and the system record.
#include "cmfwebp.h"

#include "kvxplugin.h"
#include "webperrors.h"
#include "webpheaders.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr char kName[] = "WebP Animation";
constexpr uint32_t kDefaultWidth = 1024;
constexpr uint32_t kDefaultHeight = 576;
// One default picture takes 1024 x 576 x 4 = 2359296 bytes; this is a quarter more.
constexpr uint32_t kDefaultBufferBytes = 2949120;
// 1024 pixels of 4 bytes each.
constexpr uint32_t kDefaultLineBytes = 4096;
constexpr uint32_t kPaddingGranularity = 2048;
// Item numbers shared by the option table, SetCodecOption and GetItem. They are not option
// indexes, and 0 is a real item.
constexpr uint32_t kItemFramesPerSegment = 0;
constexpr uint32_t kItemDataRate = 7;
constexpr uint32_t kItemKeyFramesOnly = 8;

} // namespace

// Fills the video and audio records with defaults, so the object describes a complete format
// before a file is opened. m_fillSystem comes last because it derives the system record from the
// other two.
CMFWebP::CMFWebP(uint32_t fileType) : CAMediaFile(fileType)
{
    m_SetFileType(kFileType);
    m_vid.headerSize = 40;
    m_vid.width = kDefaultWidth;
    m_vid.height = kDefaultHeight;
    m_vid.planes = 1;
    m_vid.bitCount = 32;
    m_vid.imageSize = kDefaultWidth * kDefaultHeight * 4;
    m_vid.streamType = kStreamVids;
    m_vid.scale = kWebPDefaultScale;
    m_vid.rate = kWebPDefaultRate;
    m_vid.bufferSize = kDefaultBufferBytes;
    m_vid.quality = 0xFFFFFFFF;
    m_vid.frameRight = kDefaultWidth;
    m_vid.frameBottom = kDefaultHeight;
    m_vid.lineStride = kDefaultLineBytes;
    m_vid.fileType = kFileType;
    m_setName(m_vid.name);

    m_aud.formatTag = 1;
    m_aud.channels = 2;
    m_aud.samplesPerSec = 48000;
    m_aud.avgBytesPerSec = 192000;
    m_aud.blockAlign = 4;
    m_aud.bitsPerSample = 16;
    m_aud.streamType = kStreamAuds;
    m_aud.compression = kTwos;
    m_aud.scale = 4;
    m_aud.rate = 192000;
    m_aud.bufferSize = 96000;
    m_aud.quality = 0xFFFFFFFF;
    m_aud.sampleSize = 4;
    m_aud.fileType = kFileType;
    m_setName(m_aud.name);
    m_sys.fileType = kFileType;
    m_fillSystem();
}

CMFWebP::~CMFWebP()
{
    // The result is lost here, so a caller that must know whether the writer finished well has to
    // call Close itself.
    Close();
}

void CMFWebP::m_setName(char *field)
{
    // The field must be HKX_NAME_BYTES long. Clearing all of it leaves no old bytes behind the 15
    // that are copied, terminator included.
    std::memset(field, 0, HKX_NAME_BYTES);
    std::memcpy(field, kName, sizeof kName);
}

// The system record follows the video and audio records.
void CMFWebP::m_fillSystem()
{
    // A zero scale or rate is replaced by the default; a zero rate would otherwise be a division
    // by zero below.
    const uint32_t scale = m_vid.scale ? m_vid.scale : kWebPDefaultScale;
    const uint32_t rate = m_vid.rate ? m_vid.rate : kWebPDefaultRate;
    // Scale 1001 and rate 30000 give 33366, rounded down. The product passes 32 bits from scale
    // 4295 on, hence the 64-bit arithmetic.
    m_sys.microSecPerFrame = uint32_t(uint64_t(1000000) * scale / rate);
    // 64 bits: scale x image size passes 32 bits from 1080 lines on.
    const uint64_t bytesPerSecond = uint64_t(scale) * m_vid.imageSize / rate + m_aud.avgBytesPerSec;
    // A rate too large for the field is stored as the largest value instead of wrapping to a small
    // one.
    m_sys.maxBytesPerSec = uint32_t(std::min<uint64_t>(bytesPerSecond, UINT32_MAX));
    m_sys.paddingGranularity = kPaddingGranularity;
    m_sys.totalFrames = m_vid.length;
    m_sys.bufferSize = m_vid.bufferSize + m_aud.bufferSize;
    // Signs are dropped, since a bitmap height can be negative to mark top-down rows.
    m_sys.width = uint32_t(std::abs(m_vid.width));
    m_sys.height = uint32_t(std::abs(m_vid.height));
    m_sys.scale = scale;
    m_sys.rate = rate;
    m_sys.length = m_vid.length;
    m_setName(m_sys.name);
    m_sys.fileType = kFileType;
}

uint32_t CMFWebP::Open(const char *name, uint32_t access, uint32_t share,
                       _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                       uint32_t flags)
{
    // This comes first because the mode test and the file name used below are taken from the
    // object, not from the arguments.
    m_setOpen(name, access, share, security, disposition, attributes, flags);
    uint32_t result = kWebPOk;
    if (m_fCreateFile())
        m_openWrite();
    else
        result = m_openRead();
    return kvxOpenFinished(this, m_getFileName(), result);
}

// Creates no writer, so opening for writing passes kWebPOk on to kvxOpenFinished.
void CMFWebP::m_openWrite()
{
    m_dwVidChan = 1;
    m_dwAudChan = 0;
}

// Opens the reader, then the sidecars, then publishes the format, and sets up a compositor only
// for clips that need one. A step that fails returns at once and leaves the earlier ones open;
// Close is what releases them.
uint32_t CMFWebP::m_openRead()
{
    uint32_t result = m_reader.Open(m_getFileName());
    if (result != kWebPOk)
        return result;
    m_audioSet.OpenRead(m_getFileName()); // a clip without sidecars has no audio
    result = m_publishReadFormat();
    if (result != kWebPOk)
        return result;
    m_compose = m_reader.needsCompose();
    m_largestRecord = m_reader.largestRecordBytes();
    if (m_compose) {
        // A failed allocation becomes a result code here, not an exception.
        m_compositor.reset(new (std::nothrow) CWebPCompositor);
        if (!m_compositor)
            return kWebPNoMemory;
        // The canvas starts and is disposed to transparent black, as every
        // decoder built on the WebP library shows it; the ANIM colour is a
        // hint that such decoders leave aside.
        result = m_compositor->Open(m_reader.canvasWidth(), m_reader.canvasHeight(), 0,
                                    m_largestRecord);
        if (result != kWebPOk)
            return result;
    }
    // Reached only when every step that can fail has succeeded, so a failed open registers no
    // files.
    m_registerSecondaryFiles();
    return kWebPOk;
}

void CMFWebP::m_registerSecondaryFiles()
{
    if (!m_reader.indexPath().empty())
        m_addSecondaryFile(m_reader.indexPath().c_str());
    for (uint32_t segment = 0; segment < m_reader.segmentCount(); ++segment) {
        const char *path = m_reader.SegmentPath(segment);
        // The opened file can itself be one of the segments and must not be listed as secondary to
        // itself. The comparison ignores case.
        if (strcasecmp(path, m_getFileName()) != 0)
            m_addSecondaryFile(path);
    }
    // Every slot is tried, because a null path skips just that track and does not end the list.
    for (uint32_t track = 0; track < kWebPMaxSidecarTracks; ++track)
        if (const char *path = m_audioSet.TrackPath(track))
            m_addSecondaryFile(path);
}

// Releases both the reading and the writing side, whichever was in use. Members are reset as they
// are closed, so a second call, such as the destructor's, finds no writer, compositor or handle
// left to close.
uint32_t CMFWebP::Close()
{
    m_setClose();
    uint32_t result = kWebPOk;
    if (m_writer) {
        // This is the one result Close reports; the writer has to be closed before reset destroys
        // it.
        result = m_writer->Close();
        m_writer.reset();
    }
    if (m_compositor) {
        m_compositor->Close();
        m_compositor.reset();
    }
    m_audioWriter.Close();
    m_audioSet.Close();
    m_reader.Close();
    m_compose = false;
    m_largestRecord = 0;
    if (m_hFile != -1) {
        kvOSCloseFile(m_hFile);
        // -1 marks that no handle is held and keeps a later Close from closing the same one twice.
        m_hFile = -1;
    }
    return result;
}

// Reports completion at once, without waiting and without filling in the byte count.
int CMFWebP::GetOverlappedResult(_OVERLAPPED *, uint32_t *, int)
{
    return 1;
}

uint32_t CMFWebP::Length()
{
    return m_vid.length;
}

uint32_t CMFWebP::FindKeyFrame(uint32_t, uint32_t, uint32_t frame, uint32_t)
{
    return frame; // composed or not, every frame stands alone for the caller
}

// Index 0 is the single codec; any other index ends the caller's enumeration. Each output pointer
// may be null, otherwise name needs room for 4 bytes and description for 27.
uint32_t CMFWebP::GetCodecs(uint32_t, uint32_t index, char *name, char *description,
                            uint32_t *value1, uint32_t *value2)
{
    if (index != 0)
        return MF_NOT_HANDLED;
    if (name)
        std::strcpy(name, "VP8");
    if (description)
        std::strcpy(description, "VP8 Intra (all key frames)");
    if (value1)
        *value1 = 35;
    if (value2)
        *value2 = 0;
    return kVP8;
}

// Describes one option and returns its item number, which is what SetCodecOption expects: option 0
// returns item 7 and option 1 returns item 0. A return of 0 is therefore a valid answer, and
// MF_NOT_HANDLED marks the end of the list.
uint32_t CMFWebP::GetCodecOptions(uint32_t, uint32_t, uint32_t option, uint32_t *type,
                                  uint32_t *minimum, uint32_t *maximum, char *name, char *units,
                                  uint32_t *flags)
{
    struct Option {
        const char *name;
        const char *units;
        uint32_t minimum, maximum, item;
    };
    static const Option options[] = {
        {"Data Rate", "kbits/sec", 100, 200000, kItemDataRate},
        {"Frames Per Segment", "frames", 1, 100000, kItemFramesPerSegment},
    };
    if (option >= sizeof options / sizeof options[0])
        return MF_NOT_HANDLED;
    const Option &o = options[option];
    if (type)
        *type = 0;
    if (flags)
        *flags = 0;
    if (minimum)
        *minimum = o.minimum;
    if (maximum)
        *maximum = o.maximum;
    if (name)
        std::strcpy(name, o.name);
    if (units)
        std::strcpy(units, o.units);
    return o.item;
}

uint32_t CMFWebP::SetCodecOption(uint32_t, uint32_t, uint32_t item, uint32_t value,
                                 CODEC_DESCRIPTION *)
{
    switch (item) {
    case kItemFramesPerSegment:
        m_framesPerSegment = value;
        return 0;
    case kItemDataRate:
        // The value comes in kbits/sec and is kept in bits: 8000 becomes 8000000. From 4294968 on
        // the product no longer fits and is held at UINT32_MAX.
        m_dataRate = uint32_t(std::min<uint64_t>(uint64_t(value) * 1000, UINT32_MAX));
        // The video record carries the same rate and has to change with it.
        m_vid.dataRate = m_dataRate;
        return 0;
    default:
        return MF_NOT_HANDLED;
    }
}

uint32_t CMFWebP::GetItem(uint32_t item)
{
    switch (item) {
    case kItemFramesPerSegment:
        // 0 means no value has been set, and the writer's default is reported in its place.
        return m_framesPerSegment ? m_framesPerSegment : CWebPWriter::kDefaultFramesPerSegment;
    case kItemDataRate:
        // Converts back to the kbits/sec that SetCodecOption takes.
        return m_dataRate / 1000;
    case kItemKeyFramesOnly:
        // A fixed answer: SetCodecOption has no case for this item, so trying to set it returns
        // MF_NOT_HANDLED.
        return 1;
    default:
        // An unknown item reads as 0, the same as a data rate that was never set.
        return 0;
    }
}

uint32_t CMFWebP::GetAudItem(uint32_t, uint32_t item)
{
    // The channel is ignored, so audio queries get the same values as GetItem.
    return GetItem(item);
}

uint32_t CMFWebP::SetItem(uint32_t item, uint32_t value)
{
    // SetCodecOption ignores its first two arguments and the description, so the values passed for
    // them have no effect.
    return SetCodecOption(0xFFFFFFFF, 0xFFFFFFFF, item, value, nullptr);
}

uint32_t CMFWebP::SetGraphicItem(uint32_t, uint32_t, uint32_t)
{
    return MF_NOT_HANDLED;
}

uint32_t CMFWebP::SetAudioItem(uint32_t, uint32_t, uint32_t, uint32_t)
{
    return MF_NOT_HANDLED;
}
