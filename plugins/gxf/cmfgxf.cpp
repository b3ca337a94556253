// Open and close, and the format records a GXF clip publishes.
#include "cmfgxf.h"

#include "gxfac3codec.h"
#include "kvxplugin.h"

#include <grisk.h>
#include <zedarezadu.h>

#include <algorithm>
#include <cstring>

namespace {

const char kName[] = "GXF SMPTE 360";
const char kOpenError[] = "error opening GXF movie file...";
constexpr uint32_t kStreamTypeVideo = HKX_FOURCC('v', 'i', 'd', 's');
constexpr uint32_t kStreamTypeAudio = HKX_FOURCC('a', 'u', 'd', 's');
constexpr uint32_t kSystemPadding = 2048;
constexpr uint32_t kStreamFlags = 0x7A0000;
constexpr uint32_t kPairs = 8;
constexpr uint32_t kHintDivisor = 20;
constexpr uint32_t kTimecodeBcd = 0x200;
constexpr uint32_t kTimecodeNtscNonDrop = 2;
constexpr uint32_t kTimecodeNtscDrop = 4;
constexpr uint32_t kAvcIntraPadding = 512;

// The DirectShow description of MPEG-2 video that the extra area carries.
struct Guid {
    uint32_t a;
    uint16_t b, c;
    uint8_t d[8];
};
constexpr Guid kMediaTypeVideo = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr Guid kSubtypeMpeg2Video = {0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr Guid kFormatMpeg2Video = {0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr uint64_t kMpeg2FrameTime = 333667;   // 100 ns units
constexpr uint32_t kMpeg2FormatBytes = 136;
constexpr uint32_t kMpeg2ImageBytes = 1007000;

// recordOffset counts from the start of the HKXVIDEO record, not from its extra area. The copy
// works at offsets that are not aligned for T, and the caller must keep offset plus size inside
// the record.
template <typename T> void put(HKXVIDEO &video, size_t recordOffset, T value)
{
    std::memcpy(reinterpret_cast<uint8_t *>(&video) + recordOffset, &value, sizeof value);
}

void putGuid(HKXVIDEO &video, size_t recordOffset, const Guid &guid)
{
    put(video, recordOffset, guid.a);
    put(video, recordOffset + 4, guid.b);
    put(video, recordOffset + 6, guid.c);
    std::memcpy(reinterpret_cast<uint8_t *>(&video) + recordOffset + 8, guid.d, sizeof guid.d);
}

// Derives the sizes and rates from channels, bitsPerSample and samplesPerSec, so it has to run
// again after one of them changes. 24-bit samples take 4 bytes each: stereo at 48000 Hz gives a
// block of 8, 384000 bytes per second and a buffer of half a second, 192000.
void setPcmLayout(HKXAUDIO &audio)
{
    const uint32_t bytes = audio.bitsPerSample == 24 ? 4 : (audio.bitsPerSample + 7u) / 8u;
    audio.blockAlign = static_cast<uint16_t>(audio.channels * bytes);
    audio.scale = audio.blockAlign;
    audio.sampleSize = audio.blockAlign;
    audio.avgBytesPerSec = audio.samplesPerSec * audio.blockAlign;
    audio.rate = audio.avgBytesPerSec;
    audio.bufferSize = audio.avgBytesPerSec / 2;
}

// Time-code type of a clip whose packets name none: by its rate.
uint32_t timecodeTypeForRate(uint32_t rate, uint32_t scale, bool dropFrame)
{
    // Rates are matched exactly as rate and scale pairs: 30000/1001 is found, 30/1 is not and ends
    // at the last return, with the same 8 as 25/1.
    if (scale == 1 && (rate == 25 || rate == 50))
        return rate == 25 ? 8 : 16;
    if (scale == 1001 && rate == 30000)
        return dropFrame ? kTimecodeNtscDrop : kTimecodeNtscNonDrop;
    if (scale == 1001 && rate == 24000)
        return 128;
    if (scale == 1 && rate == 24)
        return 1;
    return 8;
}

// 59 becomes 5 << 4 | 9 = 0x59. Two digits is the limit, so value must be below 100.
uint8_t toBcd(uint32_t value)
{
    return static_cast<uint8_t>((value / 10) << 4 | value % 10);
}

} // namespace

CMFGxf::CMFGxf(uint32_t fileType) : CAMediaFile(fileType)
{
    kvOSInitializeCriticalSection(&m_lock);
    m_reader.setAC3DecoderFactory(gxfMakeAC3Decoder);
    setDefaultRecords();
    m_SetFileType(kFileType);
}

CMFGxf::~CMFGxf()
{
    Close();
    kvOSDeleteCriticalSection(&m_lock);
}

// Also clears what an earlier clip left in the records, which matters because the publish steps
// set some fields only under a condition.
void CMFGxf::setDefaultRecords()
{
    std::memset(&m_vid, 0, sizeof m_vid);
    m_vid.headerSize = 40;
    m_vid.planes = 1;
    m_vid.bitCount = 24;
    m_vid.streamType = kStreamTypeVideo;
    m_vid.rate = 30000;
    m_vid.scale = 1001;
    m_vid.fileType = kFileType;
    std::strncpy(m_vid.name, kName, sizeof m_vid.name - 1);

    std::memset(&m_aud, 0, sizeof m_aud);
    m_aud.formatTag = 1;
    m_aud.channels = 1;
    m_aud.samplesPerSec = 48000;
    m_aud.bitsPerSample = 16;
    setPcmLayout(m_aud);
    m_aud.streamType = kStreamTypeAudio;
    m_aud.compression = kFccTwos;
    m_aud.fileType = kFileType;
    std::strncpy(m_aud.name, kName, sizeof m_aud.name - 1);

    std::memset(&m_sys, 0, sizeof m_sys);
    m_sys.microSecPerFrame = static_cast<uint32_t>(1000000.0 * m_vid.scale / m_vid.rate);
    m_sys.paddingGranularity = kSystemPadding;
    m_sys.scale = m_vid.scale;
    m_sys.rate = m_vid.rate;
    m_sys.fileType = kFileType;
    std::strncpy(m_sys.name, kName, sizeof m_sys.name - 1);
}

uint32_t CMFGxf::Open(const char *name, uint32_t access, uint32_t share,
                      _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                      uint32_t flags)
{
    // An object may be opened again, so the previous clip is released first. m_setOpen comes
    // before the rest because openForReading takes the path from m_getFileName. Both failure paths
    // below end in Close, which leaves no handle or holder behind, and return without
    // kvxOpenFinished.
    Close();
    setDefaultRecords();
    m_setOpen(name, access, share, security, disposition, attributes, flags);
    // This plug-in only reads: a request to create a file is refused rather
    // than answered with an object that would store nothing.
    if (m_fCreateFile()) {
        kvxLog(KvxLevel::Error, "GXF files are read only: %s not created", name ? name : "");
        Close();
        return MF_NOT_HANDLED;
    }
    const uint32_t result = openForReading();
    if (result != 0) {
        Close();
        return result;
    }
    return kvxOpenFinished(this, m_getFileName(), 0);
}

uint32_t CMFGxf::openForReading()
{
    // The file is opened twice: this handle reports a missing file and gives the size, while the
    // reader does its reads through m_source.
    m_hFile = kvOSCreateFile(m_getFileName(), KVOS_GENERIC_READ, KVOS_FILE_SHARE_READ, nullptr,
                             KVOS_OPEN_EXISTING, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == KVOS_INVALID_HANDLE) {
        kvxLog(KvxLevel::Warning, kOpenError);
        return MF_NOT_HANDLED;
    }
    const int64_t size = kvOSGetFileSizeEx(m_hFile);
    m_qwFileSize = size < 0 ? 0 : uint64_t(size);
    // When the second opening fails, every read fails: the walk finds
    // nothing and the reader refuses the file.
    m_source.open(m_getFileName());
    if (m_reader.open(m_source, m_getFileName()) != 0)
        return MF_NOT_HANDLED;
    uint32_t result = publishVideo();
    if (result == 0)
        result = publishAudio();
    // An empty first slot means publishAudio found no audio tracks in the clip; just then a
    // companion file is tried.
    if (result == 0 && !m_pAudStream[0])
        result = openCompanion();
    if (result != 0)
        return result;
    // The order matters: publishClipInfo needs the rate publishVideo stored, and setTimecodes
    // needs the tcType publishClipInfo chooses.
    publishClipInfo();
    setTimecodes();
    return 0;
}

uint32_t CMFGxf::makeHolder(MFSTREAMHOLDER *&slot, uint32_t kind)
{
    // A slot that already has a holder keeps it and gets the new kind. A new holder is stored in
    // the object at once, so when a later step fails, Close can free it.
    if (!slot)
        slot = m_AllocAStream();
    if (!slot) {
        ErrOut("Open(0x%lX)", static_cast<unsigned long>(MF_E_ALLOC));
        return MF_E_ALLOC;
    }
    slot->kind = kind;
    return 0;
}

uint32_t CMFGxf::publishVideo()
{
    // m_vid and m_sys are filled even when the clip has no video, as openCompanion and
    // publishClipInfo use them too; the holder and m_dwVidChan depend on v.present.
    const GxfVideoFormat &v = m_reader.video();
    m_vid.headerSize = v.headerSize;
    m_vid.width = int32_t(v.width);
    m_vid.height = int32_t(v.height);
    m_vid.bitCount = uint16_t(v.bitsPerPixel);
    m_vid.compression = v.compression;
    m_vid.handler = v.handler ? v.handler : v.compression;
    m_vid.imageSize = v.imageSize;
    m_vid.rate = v.rate;
    m_vid.scale = v.scale;
    m_vid.start = v.startFrame;
    m_vid.length = m_reader.frameCount();
    m_vid.fieldFlags = v.fieldFlags;
    m_vid.frameLeft = 0;
    m_vid.frameTop = 0;
    m_vid.frameRight = m_vid.width;
    m_vid.frameBottom = m_vid.height;
    m_vid.lineStride = int32_t(std::max(v.lineStride, v.width * 2));
    m_vid.quality = 0;
    m_vid.streamFlags = kStreamFlags;
    if (v.xdcamBitRate) {
        m_vid.dataRate = v.xdcamBitRate;
        m_vid.reorder = v.reorder;
        m_vid.writeFlags = v.xdcamClass;
    }
    if (v.mpegTypeHeight)
        setMpeg2MediaType();
    const bool avcIntra = m_reader.frameSizeFound();
    const uint32_t frameSize = m_reader.expectedFrameSize();
    m_vid.bufferSize = avcIntra ? frameSize + kAvcIntraPadding
                                : uint32_t(std::abs(m_vid.lineStride)) * uint32_t(m_vid.width);
    // Replaces the reader's imageSize copied above, so image and buffer size agree: a 100000-byte
    // frame gives 100512 in both.
    if (avcIntra)
        m_vid.imageSize = frameSize + kAvcIntraPadding;

    m_sys.microSecPerFrame = v.rate ? static_cast<uint32_t>(1000000.0 * v.scale / v.rate) : 0;
    m_sys.totalFrames = m_reader.frameCount();
    m_sys.length = m_reader.frameCount();
    m_sys.width = v.width;
    m_sys.height = v.height;
    m_sys.scale = v.scale;
    m_sys.rate = v.rate;
    if (!v.present)
        return 0;
    const uint32_t result = makeHolder(m_pVidStream[0], MF_STREAM_VIDEO);
    if (result != 0)
        return result;
    m_pVidStream[0]->channels = 1;
    m_pVidStream[0]->length = m_reader.frameCount();
    m_pVidStream[0]->video = m_vid;
    m_pVidStream[0]->bufferHint = m_vid.bufferSize;
    m_dwVidChan = 1;
    return 0;
}

void CMFGxf::setMpeg2MediaType()
{
    const uint32_t height = m_reader.video().mpegTypeHeight;
    // Clearing first leaves zero in the extra fields not set below. Of the values written, just
    // the height comes from the clip: the width of 720 and the frame time, 333667 units or about
    // 1001/30000 s, stay the same whatever its rate.
    std::memset(m_vid.extra, 0, sizeof m_vid.extra);
    put<uint32_t>(m_vid, 40, 44);
    putGuid(m_vid, 44, kMediaTypeVideo);
    putGuid(m_vid, 60, kSubtypeMpeg2Video);
    putGuid(m_vid, 88, kFormatMpeg2Video);
    put<uint32_t>(m_vid, 108, kMpeg2FormatBytes);
    put<uint64_t>(m_vid, 156, kMpeg2FrameTime);
    put<uint32_t>(m_vid, 188, 40);          // bitmap header: size
    put<int32_t>(m_vid, 192, 720);          // width
    put<int32_t>(m_vid, 196, int32_t(height));
    put<uint16_t>(m_vid, 200, 1);           // planes
    put<uint16_t>(m_vid, 202, 24);          // bits
    put<uint32_t>(m_vid, 204, kFccMpeg2);
    put<uint32_t>(m_vid, 208, kMpeg2ImageBytes);
    put<uint32_t>(m_vid, 236, 6);
}

uint32_t CMFGxf::publishAudio()
{
    const GxfAudioFormat &a = m_reader.audio();
    if (!a.channelMask)
        return 0;
    m_aud.channels = uint16_t(a.channels);
    m_aud.samplesPerSec = a.rate;
    m_aud.bitsPerSample = uint16_t(a.bits);
    m_aud.compression = a.fourcc;
    if (a.fourcc == 1)
        m_aud.quality = 1;
    setPcmLayout(m_aud);
    m_aud.length = uint32_t(std::min<uint64_t>(a.length, 0xFFFFFFFFu));
    m_recalcAudio();
    m_dwAudChan = a.channelMask;

    HKXAUDIO pair = m_aud;
    pair.channels = 2;
    setPcmLayout(pair);
    const bool compressed = m_reader.compressedTrackCount() > 0;
    // Uncompressed channels are rounded up to pairs: 5 channels give 3. For compressed tracks all
    // 8 pairs are looked at and the mask decides.
    const uint32_t pairs = compressed ? kPairs : std::min(kPairs, (a.channels + 1) / 2);
    for (uint32_t p = 0; p < pairs; ++p) {
        // Pair p owns mask bits 2p and 2p + 1, so p = 2 tests 0x30. Pair 0 is made whatever its
        // bits say, which fills the first slot, so no companion is tried.
        if (p > 0 && !(a.channelMask & (3u << (2 * p))))
            continue;
        HKXAUDIO record = pair;
        // An odd last channel gets a mono record: 5 channels at p = 2 give min(2, 5 - 4) = 1. The
        // pair count keeps 2 * p below a.channels, so the unsigned subtraction cannot wrap.
        if (!compressed && p > 0) {
            record.channels = uint16_t(std::min(2u, a.channels - 2 * p));
            setPcmLayout(record);
        }
        const uint32_t result = makeHolder(m_pAudStream[p], MF_STREAM_AUDIO);
        if (result != 0)
            return result;
        m_pAudStream[p]->channels = record.channels;
        m_pAudStream[p]->length = m_aud.length;
        m_pAudStream[p]->audio = record;
        // A twentieth of a second: 16-bit stereo at 48000 Hz gives 192000 / 20 = 9600 bytes.
        m_pAudStream[p]->bufferHint = record.avgBytesPerSec / kHintDivisor;
    }
    return 0;
}

uint32_t CMFGxf::openCompanion()
{
    char path[MF_MAX_PATH];
    // Looks for a file with the clip's name and the extension 302. A missing or unusable one is no
    // error: the clip then opens without audio.
    if (ChangeFileExtension(m_getFileName(), "302", path, sizeof path) != 0 || !kvOSFileExists(path))
        return 0;
    m_companion = mfOpen(path, KVOS_GENERIC_READ, KVOS_FILE_SHARE_READ, nullptr, KVOS_OPEN_EXISTING,
                         KVOS_FILE_ATTRIBUTE_NORMAL, 0);
    if (!m_companion)
        return 0;
    uint32_t videoMask = 0, audioMask = 0, infoMask = 0;
    HKXAUDIO audio;
    std::memset(&audio, 0, sizeof audio);
    if (mfChannels(m_companion, &videoMask, &audioMask, &infoMask) != 0
        || mfGetFileInfo(m_companion, 0, nullptr, nullptr, &audio, nullptr) != 0 || !audioMask) {
        mfClose(m_companion);
        m_companion = nullptr;
        return 0;
    }
    // Gives the companion the clip's own system and video records, so publishVideo must have
    // filled them first.
    mfSetSysInfo(m_companion, 1, &m_sys, &m_vid, nullptr, nullptr);
    m_aud = audio;
    m_dwAudChan = audioMask;
    HKXAUDIO pair = audio;
    pair.channels = 2;
    setPcmLayout(pair);
    const uint32_t pairs = std::min(totalChannels(audioMask) / 2, kPairs);
    for (uint32_t p = 0; p < std::max(pairs, 1u); ++p) {
        if (!(audioMask & (3u << (2 * p))))
            continue;
        const uint32_t result = makeHolder(m_pAudStream[p], MF_STREAM_AUDIO);
        if (result != 0)
            return result;
        m_pAudStream[p]->channels = 2;
        m_pAudStream[p]->length = audio.length;
        m_pAudStream[p]->audio = pair;
        m_pAudStream[p]->bufferHint = pair.avgBytesPerSec / kHintDivisor;
    }
    return 0;
}

void CMFGxf::publishClipInfo()
{
    const GxfClipInfo &clip = m_reader.info();
    HKXINFO &info = m_info[0];
    auto keep = [](char *&slot, const std::string &text) {
        // Frees the text of an earlier clip before taking the new one. The slot is null for empty
        // text or when memory runs out, so readers have to check it.
        KVFree(slot);
        slot = nullptr;
        if (text.empty())
            return;
        slot = static_cast<char *>(KVAlloc(text.size() + 1));
        if (slot)
            std::memcpy(slot, text.c_str(), text.size() + 1);
    };
    keep(info.descriptionText, clip.description);
    keep(info.versionText, clip.version);
    info.aspectRatio = vidGetAspectRatio(&m_vid);
    // 0xFFFFFFFF stands for a type the packets did not name, which is then chosen by rate. A valid
    // start time code has the last word between the two NTSC types: type 4 with a non-drop time
    // code becomes 2.
    uint32_t type = clip.timecodeType;
    if (type == 0xFFFFFFFFu)
        type = timecodeTypeForRate(m_vid.rate, m_vid.scale, clip.startTimecode.dropFrame);
    // Writers set the material's drop-frame flag whatever their time code
    // counts; the time code itself says how it counts.
    if ((type == kTimecodeNtscNonDrop || type == kTimecodeNtscDrop) && clip.startTimecode.valid)
        type = clip.startTimecode.dropFrame ? kTimecodeNtscDrop : kTimecodeNtscNonDrop;
    info.tcType = type;
    info.tcTypeAlt1 = type;
    info.tcTypeAlt2 = type;
}

void CMFGxf::setTimecodes()
{
    const GxfClipInfo &clip = m_reader.info();
    const GxfTimecode &tc = clip.startTimecode;
    // Stays 0 without a valid time code or when tc2Frame fails. timecodeShift is still taken off,
    // so tc2Range can be handed a negative number: 0 - 2 gives -2.
    m_startTimecode = 0;
    if (tc.valid) {
        // 10:20:30:12 is packed as 0x10 0x20 0x30 0x12; kTimecodeBcd in the type marks the bytes
        // as BCD for tc2Frame.
        uint8_t bcd[4] = {toBcd(tc.hours), toBcd(tc.minutes), toBcd(tc.seconds), toBcd(tc.frames)};
        int32_t frame = 0;
        if (tc2Frame(bcd, m_info[0].tcType | kTimecodeBcd, &frame) >= 0)
            m_startTimecode = uint32_t(frame);
    }
    // Pre-charge pictures come before the clip's first time code.
    m_startTimecode = uint32_t(tc2Range(int32_t(m_startTimecode - clip.timecodeShift), m_info[0].tcType));
    m_altTimecode = m_startTimecode;
}

uint32_t CMFGxf::timecodeOf(uint32_t frame, bool alternate) const
{
    const uint32_t start = alternate ? m_altTimecode : m_startTimecode;
    const uint32_t type = alternate ? m_info[0].tcTypeAlt1 : m_info[0].tcType;
    return uint32_t(tc2Range(int32_t(frame + start), type));
}

// Runs from the destructor, before each open and after a failed one, so it must work on an object
// that is already closed: handles are reset once released. The reader goes before m_source, which
// it reads from. The channel masks are zeroed because publishing sets them only when there are
// tracks.
uint32_t CMFGxf::Close()
{
    m_setClose();
    m_reader.close();
    m_source.close();
    if (m_hFile != KVOS_INVALID_HANDLE)
        kvOSCloseFile(m_hFile);
    m_hFile = KVOS_INVALID_HANDLE;
    if (m_companion)
        mfClose(m_companion);
    m_companion = nullptr;
    m_FreeAllStreams();
    m_dwVidChan = 0;
    m_dwAudChan = 0;
    return 0;
}
