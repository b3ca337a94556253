// The probe IsAdvAudio and CMFAdvAudio::Open: how a path is classified,
// which handles are opened and how each file kind is set up.
#include "advaudioconfig.h"
#include "advaudioformat.h"
#include "cmfadvaudio.h"
#include "kvxhandlesource.h"
#include "kvxplugin.h"

#include <framerate.h>
#include <probe.h>
#include <wavformat.h>
#include <welbor.h>
#include <zedarezadu.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

using namespace advaudio;

namespace {

constexpr uint32_t kShareAll = 7;
constexpr uint32_t kShareReadWrite = 3;
// With this flag, openFile declines a file that is to be written before it creates a handle, so an
// existing file is not emptied.
constexpr uint32_t kOpenRefusesWrite = 0x8000000;
// A file opened for reading gets write handles as well only if both bits are set. The open flags
// are masked with this value and compared for equality, so one bit alone changes nothing.
constexpr uint32_t kReadWithWriteHandles = 0x10000 | 0x20000;
constexpr uint32_t kFirstBytes = 512;
constexpr uint32_t kSmallestHeader = 20;
constexpr uint32_t kDefaultVideoRate = 30000;
constexpr uint32_t kDefaultVideoScale = 1001;
constexpr uint32_t kMaxPairs = MF_MAX_AUDIO_STREAMS;

// A "tams" path is a segment list unless a file there holds a stream.
bool isSegmentList(const char *path, std::atomic<bool> &busy)
{
    // The name is tested first, so a path that does not look like a list is not opened here. A
    // matching path that cannot be opened still counts as a list; only content that holds a stream
    // turns the answer to no.
    if (!segmentListPath(path))
        return false;
    const KVHANDLE file = kvOSCreateFile(path, KVOS_GENERIC_READ, kShareAll, nullptr, KVOS_OPEN_EXISTING,
                                         KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == KVOS_INVALID_HANDLE)
        return true;
    kvx::HandleSource source(file, &busy);
    const bool stream = holdsAStream(source);
    kvOSCloseFile(file);
    return !stream;
}

// Zero gives no usable frame ratio, and a value of all ones is treated as not set in the same way.
bool rateUsable(uint32_t value)
{
    return value != 0 && value != 0xFFFFFFFFu;
}

// The video kinds whose companion audio another reader takes.
bool belongsToVideo(int kind)
{
    return kind == FAV_GXF || kind == FAV_MXF || kind == FAV_QUICKTIME || kind == FAV_AVI;
}

// Copies at most room - 1 characters and always terminates, so longer input is cut. The room must
// be at least 1, because room - 1 would wrap on zero.
void copyText(char *out, size_t room, const char *in)
{
    const size_t length = strnlen(in, room - 1);
    std::memcpy(out, in, length);
    out[length] = 0;
}

// A fixed-size text field counts as empty if it starts with a zero byte or with 0xFF; only the
// first byte decides.
bool textSet(const char *text)
{
    return text[0] != 0 && uint8_t(text[0]) != 0xFF;
}

} // namespace

// Answers by name first and by content second. The file must open even when the name alone would
// decide, so a fitting name without a readable file is refused unless the caller passes a handle.
bool IsAdvAudio(const char *path, int64_t handle)
{
    if (!path || !*path)
        return false;
    KVHANDLE file = KVHANDLE(handle);
    if (file == KVOS_INVALID_HANDLE) {
        file = kvOSCreateFile(path, KVOS_GENERIC_READ, kShareAll, nullptr, KVOS_OPEN_EXISTING,
                              KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == KVOS_INVALID_HANDLE)
            return false;
    }
    bool takes = probeTakesPath(path);
    // The content probe moves the file position of the handle, also when it belongs to the caller.
    // A failed seek or read counts as not taken, and probeTakesBytes receives the number of bytes
    // really read, which can be less than the array holds.
    if (!takes) {
        uint8_t bytes[kProbeBytes];
        uint32_t got = 0;
        takes = kvOSSeek(file, 0, KVOS_FILE_BEGIN) == 0 && kvOSReadFile(file, bytes, sizeof bytes, &got, nullptr) &&
                probeTakesBytes(bytes, got);
    }
    // Only a handle opened here is closed; one passed in stays with the caller.
    if (handle == KVOS_INVALID_HANDLE)
        kvOSCloseFile(file);
    return takes;
}

// Stores the request, settles the video rate and leaves the work to openFile. The rate has to be
// valid before that call, because the frame counts in completeRead and the ratio in
// startSamplesPerFrame are computed from it.
uint32_t CMFAdvAudio::Open(const char *name, uint32_t access, uint32_t share, _SECURITY_ATTRIBUTES *security,
                           uint32_t disposition, uint32_t attributes, uint32_t flags)
{
    // strnlen stops at KVOS_MAX_PATH, so a name without a terminator in that range is refused
    // along with one that is too long.
    if (!name || !*name || strnlen(name, KVOS_MAX_PATH) > KVOS_MAX_PATH - 1)
        return kAdvBadArgument;
    m_setOpen(name, access, share, security, disposition, attributes, flags);
    // The start frame survives only an open that carries the segment flag; any other open begins
    // again at frame 0.
    if (!(flags & kSegmentOpenFlag))
        m_segmentStartFrame = 0;
    // Rate and scale are replaced together even if just one is unusable, since a mix of a given
    // rate and the default scale would yield a wrong frame rate. The default 30000/1001 is about
    // 29.97 frames per second.
    if (!rateUsable(m_vid.rate) || !rateUsable(m_vid.scale)) {
        m_vid.rate = kDefaultVideoRate;
        m_vid.scale = kDefaultVideoScale;
    }
    m_sys.rate = m_vid.rate;
    m_sys.scale = m_vid.scale;
    m_info[0].tcRate = m_vid.rate;
    m_info[0].tcScale = m_vid.scale;
    copyText(m_fileName, sizeof m_fileName, m_szFileName);
    const uint32_t result = openFile(access, share, security, disposition, attributes, flags);
    // Failures pass through here too, so the final result is the one kvxOpenFinished returns, not
    // necessarily that of openFile.
    return kvxOpenFinished(this, m_szFileName, result);
}

// Works in a fixed order: classify the path, open the handles, look at the first bytes, then let
// one set-up method fill the audio record. The kind flags set here also steer Read later, so each
// must match the way the file is really decoded.
uint32_t CMFAdvAudio::openFile(uint32_t access, uint32_t share, _SECURITY_ATTRIBUTES *security,
                               uint32_t disposition, uint32_t attributes, uint32_t flags)
{
    const char *path = m_szFileName;
    const bool writing = m_fCreateFile();
    const PathKind kind = pathKind(path);
    m_isS302M = kind == PathKind::S302M;
    m_isRawPcm = m_isS302M || kind == PathKind::RawPcm;
    m_isAac = kind == PathKind::Aac;
    // A file being written is a wave file whatever its name: lists are only read.
    m_isSegmentList = !writing && isSegmentList(path, m_ioBusy);
    // Only an existing file that is to be read, and that the name has not yet classified, is
    // checked against its registered type text. That text can still make it AAC; otherwise the
    // file is declined if it is the companion audio of a video kind listed in belongsToVideo.
    if (!m_isRawPcm && !m_isAac && !m_isSegmentList && !writing && kvOSFileExists(path)) {
        char description[MF_TYPE_TEXT_BYTES] = "*.wav";
        mfGetFileTypeInfo(m_dwFileType, description, nullptr, nullptr, nullptr, nullptr);
        if (std::strstr(description, ".aac")) {
            m_isAac = true;
        } else {
            char video[KVOS_MAX_PATH];
            // Adding 1 skips the asterisk, so the preset text "*.wav" is handed over as ".wav".
            if (belongsToVideo(FindAudioForVideo(path, description + 1, video, sizeof video))) {
                kvxLog(KvxLevel::Status, "%s not opened on its own: it is the companion audio of %s", path, video);
                return kAdvDeclined;
            }
        }
    }

    if (writing) {
        if (flags & kOpenRefusesWrite)
            return kAdvDeclined;
        if (m_isAac) {
            kvxLog(KvxLevel::Error, "AAC is read only: %s not created", path);
            return kAdvDeclined;
        }
        access |= KVOS_GENERIC_WRITE;
        share = kShareReadWrite;
        // The stored request is renewed with the widened access and the changed share mode. It
        // records KVOS_CREATE_ALWAYS, while openWriteHandles still receives the caller's own
        // disposition and can therefore keep an existing file.
        m_setOpen(path, access, share, security, KVOS_CREATE_ALWAYS, attributes, flags);
        // The write handles come first because openReadHandles uses KVOS_OPEN_EXISTING and would
        // fail on a file that has not been created yet.
        const uint32_t result = openWriteHandles(access, security, disposition);
        if (result != 0)
            return result;
    }
    uint32_t result = openReadHandles(access, share, security, writing);
    if (result != 0)
        return result;

    // The first bytes: an ID3 tag marks AAC whatever the name says.
    uint8_t first[kFirstBytes];
    uint32_t got = 0;
    // A segment list is read through its own call, since its handle comes from kvOSOpenM3U8 rather
    // than from kvOSCreateFile.
    const bool read = m_isSegmentList ? kvOSReadM3U8(m_readHandle, first, sizeof first, &got) != 0
                                      : kvOSSeek(m_readHandle, 0, KVOS_FILE_BEGIN) == 0 &&
                                            kvOSReadFile(m_readHandle, first, sizeof first, &got, nullptr);
    if (!read)
        return MF_NOT_HANDLED;
    // The length is tested first because bytes beyond got were not filled in. The dispatch below
    // asks for AAC before 302M and raw PCM, so a tagged file goes to openAac even if its name put
    // it in one of those kinds.
    if (got >= 3 && std::memcmp(first, "ID3", 3) == 0)
        m_isAac = true;
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &m_originTime);
    // Must be set before the dispatch, because openWav passes it to readWavHeader.
    m_timeCodeOffset = advAudioConfig(kAdvAudioKey, "TimeCodeOffset", 0, true);

    if (writing) {
        char ext[KVOS_MAX_EXT] = {};
        kvOSSplitPath(path, nullptr, nullptr, nullptr, ext);
        // The extension is lowered so that the search for "bwf" also finds "BWF". The cast to
        // uint8_t matters because tolower is undefined for negative char values.
        for (char *c = ext; *c; ++c)
            *c = char(std::tolower(uint8_t(*c)));
        m_writeBwf = std::strstr(ext, "bwf") ||
                     advAudioConfig(kAdvAudioKey, "AlwaysWriteBroadcastWaveHeader", 1, true) != 0;
        result = m_writeHeader();
    } else if (m_isAac || m_isSegmentList) {
        result = openAac();
    } else if (m_isS302M) {
        result = openS302M();
    } else if (m_isRawPcm) {
        result = openRawPcm();
    } else {
        result = openWav();
    }
    // Only files opened for reading need the stream records completed; when writing, m_writeHeader
    // has been the whole set-up.
    if (result == 0 && !writing)
        result = completeRead();
    if (result != 0)
        return result;
    // Runs last because the ratio needs the sample rate, which the set-up methods above may have
    // changed.
    startSamplesPerFrame();
    m_dwVidChan = 0;
    return 0;
}

// Opens a buffered handle and then an unbuffered one on the same file. Only failure of the first
// is an error.
uint32_t CMFAdvAudio::openWriteHandles(uint32_t access, _SECURITY_ATTRIBUTES *security, uint32_t disposition)
{
    const char *path = m_szFileName;
    // A caller that asks to create always gets an empty file; otherwise an
    // existing file is written into, as a recording that continues.
    const uint32_t creation =
        !kvOSFileExists(path) || disposition == KVOS_CREATE_ALWAYS ? KVOS_CREATE_ALWAYS : KVOS_OPEN_EXISTING;
    m_hFile = kvOSCreateFile(path, access, kShareReadWrite, security, creation, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    // If reading and writing together is refused, writing alone is tried. With any other access
    // mode the first failure is final.
    if (m_hFile == -1 && access == (KVOS_GENERIC_READ | KVOS_GENERIC_WRITE))
        m_hFile = kvOSCreateFile(path, KVOS_GENERIC_WRITE, kShareReadWrite, security, creation,
                                 KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == -1) {
        kvxLog(KvxLevel::Warning, "(WRITE) Unable to open requested advanced audio file ");
        return kAdvOpenFailed;
    }
    // The call above has already created or emptied the file, so this one only opens what exists.
    m_directWriteHandle = kvOSCreateFile(path, access, kShareReadWrite, security, KVOS_OPEN_EXISTING,
                                         KVOS_FILE_ATTRIBUTE_NORMAL | KVOS_FILE_FLAG_NO_BUFFERING, nullptr);
    if (m_directWriteHandle == -1) {
        kvxLog(KvxLevel::Caution, "(WRITE) Unable to open direct mode advanced audio file, using buffer ");
        // Both members now name the same handle, so closing code must compare them and close it
        // once.
        m_directWriteHandle = m_hFile;
    }
    ErrOut("AdvAudio::File Created %s", path);
    m_created = true;
    return 0;
}

// Opens the buffered read handle, which must succeed, and an unbuffered one that falls back to it.
// A segment list has a single handle that serves as both.
uint32_t CMFAdvAudio::openReadHandles(uint32_t access, uint32_t share, _SECURITY_ATTRIBUTES *security, bool writing)
{
    const char *path = m_szFileName;
    if (m_isSegmentList) {
        m_readHandle = kvOSOpenM3U8(path);
        if (m_readHandle == -1) {
            ErrOut("ERROR: unable to open segmented file");
            return kAdvOpenFailed;
        }
        m_directReadHandle = m_readHandle;
        return 0;
    }
    if (!writing)
        share |= KVOS_FILE_SHARE_READ;
    m_readHandle = kvOSCreateFile(path, access | KVOS_GENERIC_READ, share, security, KVOS_OPEN_EXISTING,
                                  KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file we only read may be opened with less access than was asked for. While writing there
    // is no such second try.
    if (m_readHandle == -1 && !writing)
        m_readHandle = kvOSCreateFile(path, KVOS_GENERIC_READ, share, security, KVOS_OPEN_EXISTING,
                                      KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_readHandle == -1) {
        ErrOut("(READ) Unable to open requested advanced audio file [%s]", path);
        return kAdvOpenFailed;
    }
    m_directReadHandle = kvOSCreateFile(path, access | KVOS_GENERIC_READ, share, security, KVOS_OPEN_EXISTING,
                                        KVOS_FILE_ATTRIBUTE_NORMAL | KVOS_FILE_FLAG_NO_BUFFERING, nullptr);
    if (m_directReadHandle == -1) {
        kvxLog(KvxLevel::Caution, "(READ) Unable to open direct mode advanced audio file, using buffer ");
        m_directReadHandle = m_readHandle;
    }
    // The extra write handles are optional: if they cannot be opened the read goes on without
    // them. When m_hFile does open, openWav may use it to write a header into a file that is too
    // short to have one.
    if (!writing && (m_dwOpenFlags & kReadWithWriteHandles) == kReadWithWriteHandles) {
        const uint32_t both = KVOS_GENERIC_READ | KVOS_GENERIC_WRITE;
        m_hFile = kvOSCreateFile(path, both, share, security, KVOS_OPEN_EXISTING, KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_hFile == -1) {
            kvxLog(KvxLevel::Warning, "(WRITE) Unable to open requested advanced audio file ");
        } else {
            m_directWriteHandle = kvOSCreateFile(path, both, share, security, KVOS_OPEN_EXISTING,
                                                 KVOS_FILE_ATTRIBUTE_NORMAL | KVOS_FILE_FLAG_NO_BUFFERING, nullptr);
            if (m_directWriteHandle == -1)
                m_directWriteHandle = m_hFile;
        }
    }
    return 0;
}

// Takes the layout from the wave header and stores two views of it: m_aud describes samples as
// delivered, while m_fileFrameSize and m_storedBytes describe them as they lie in the file. The
// read methods need both, so they must be changed together.
uint32_t CMFAdvAudio::openWav()
{
    // A file that holds less than a header while we may write it gets one
    // (a recording that was created but never formatted).
    if (m_hFile != -1 && kvOSGetFileSizeEx(m_readHandle) < int64_t(kSmallestHeader))
        m_writeHeader();
    kvx::HandleSource source(m_readHandle, &m_ioBusy);
    WavHeader header;
    const advaudio::Status status = readWavHeader(source, m_timeCodeOffset, header);
    if (!status.ok()) {
        logStatus(status, header.reason.empty() ? std::string() : ": " + header.reason);
        return status.code;
    }
    const WavFormat &f = header.format;
    // The record names the samples as they are handed out: floats and
    // 3-byte samples as 32-bit words, a plain file's 12-bit samples in the
    // 16 bits they are stored in.
    const uint32_t bits = f.isFloat ? 32 : f.bitsPerSample == 20 ? 20 : f.containerBytes() * 8;
    applyPcmLayout(m_aud, f.channels, f.sampleRate, bits);
    if (f.formatTag == kWaveFormatExtensible) {
        m_aud.formatTag = kWaveFormatExtensible;
        m_aud.compression = kWaveFormatExtensible;
        // 22 is the number of bytes that the extensible wave format adds after the basic format
        // fields.
        m_aud.privateBytes = 22;
        m_aud.codec.extensible.validBits = f.validBits;
        m_aud.codec.extensible.channelMask = f.channelMask;
        std::memcpy(m_aud.codec.extensible.subFormat, kSubFormatGuid, sizeof kSubFormatGuid);
    }
    m_dataOffset = header.dataOffset;
    m_dataSize = header.dataSize;
    m_fileFrameSize = header.fileFrameSize;
    m_storedBytes = f.containerBytes();
    m_floatBits = header.floatBits;
    // Each open starts counting invalid float samples afresh, so countNan does not carry over the
    // previous file's total.
    m_nanSamples = {};
    m_bext = header.bext;
    m_hasFilm = header.hasFilm;
    if (header.hasTimecode) {
        HKXINFO &info = m_info[0];
        info.startTimecode = info.secondTimecode = header.startTimecode;
        info.tcType = info.tcTypeAlt1 = info.tcTypeAlt2 = header.timecodeType;
    }
    // remeasureGrowingFile compares against this size and takes the file as grown only when it has
    // become larger.
    m_sizeAtOpen = uint64_t(std::max<int64_t>(source.size(), 0));
    // Dividing by the stored frame size drops an incomplete last frame, and the limit keeps a huge
    // file from wrapping the 32-bit length.
    m_aud.length = uint32_t(std::min<uint64_t>(m_dataSize / m_fileFrameSize, 0xFFFFFFFFu));
    return 0;
}

uint32_t CMFAdvAudio::openS302M()
{
    kvx::HandleSource source(m_readHandle, &m_ioBusy);
    S302MParams params;
    // A ".302" file this plug-in wrote holds plain PCM frames.
    if (!isS302MFile(source, params)) {
        // Without clearing the flag, ReadCacheBuffered would send these plain frames to the 302M
        // decoder and readLocation would refuse the file.
        m_isS302M = false;
        return openRawPcm();
    }
    m_s302m = params;
    // 16-bit samples stay as they are; any other depth is delivered in 32-bit words.
    const uint32_t bits = params.bits == 16 ? 16 : 32;
    applyPcmLayout(m_aud, params.channels, 48000, bits);
    // One mask bit is set for each channel from the lowest up: six channels give (1 << 6) - 1 =
    // 0x3F.
    setExtensible(m_aud, (1u << params.channels) - 1);
    // The frames' depth, also for two channels: 20 and 24 bits arrive in
    // 32-bit words, and a writer needs to know how many of them are valid.
    if (params.channels <= 2) {
        m_aud.formatTag = kWaveFormatExtensible;
        m_aud.privateBytes = 22;
        m_aud.codec.extensible.channelMask = (1u << params.channels) - 1;
        std::memcpy(m_aud.codec.extensible.subFormat, kSubFormatGuid, sizeof kSubFormatGuid);
    }
    m_aud.codec.extensible.validBits = uint16_t(params.bits);
    m_aud.compression = m_aud.formatTag;
    m_fileFrameSize = m_aud.blockAlign; // the caches hold decoded samples
    m_storedBytes = params.deliveredBytes();
    m_dataOffset = 0;
    // These are encoded bytes, while m_fileFrameSize counts decoded ones. The length is therefore
    // taken from s302mFileSamples and not from a division of the two.
    m_sizeAtOpen = m_dataSize = uint64_t(std::max<int64_t>(source.size(), 0));
    m_aud.length = uint32_t(std::min<uint64_t>(s302mFileSamples(source, params), 0xFFFFFFFFu));
    return 0;
}

// Raw data has no header, so the sample format is whatever m_aud already holds when this is
// called. Everything from byte 0 on counts as samples; with 4-byte frames, a file of 1003 bytes
// has 250 of them.
uint32_t CMFAdvAudio::openRawPcm()
{
    const int64_t size = kvOSGetFileSizeEx(m_readHandle);
    m_dataOffset = 0;
    m_sizeAtOpen = m_dataSize = uint64_t(std::max<int64_t>(size, 0));
    m_fileFrameSize = storedFrameBytes(m_aud);
    m_storedBytes = storedSampleBytes(m_aud.bitsPerSample);
    m_aud.length = uint32_t(std::min<uint64_t>(m_dataSize / m_fileFrameSize, 0xFFFFFFFFu));
    return 0;
}

// Fills what the kinds have in common: buffer size, one holder for each channel pair, the system
// record and the broadcast texts. It relies on the set-up method having stored the layout and the
// length first.
uint32_t CMFAdvAudio::completeRead()
{
    HKXAUDIO &a = m_aud;
    // Both sizes are divisors further down, and without channels there is no pair to serve.
    if (a.channels == 0 || a.blockAlign == 0 || m_fileFrameSize == 0)
        return kAdvBadFormat;
    a.streamType = HKX_FOURCC('W', 'A', 'V', 'E');
    a.scale = a.sampleSize = a.blockAlign;
    a.rate = a.samplesPerSec;
    const uint32_t sector = m_dwSectorSize;
    // One second of audio, cut to whole frames and then rounded up to whole sectors. For 48000 Hz,
    // 16-bit stereo that is 192000 bytes, and with 4096-byte sectors 47 * 4096 = 192512.
    uint32_t second = a.avgBytesPerSec / a.blockAlign * a.blockAlign;
    if (sector && sector <= 16384)
        second = (second + sector - 1) / sector * sector;
    a.bufferSize = std::max(second, m_audioBufferSize);
    if (a.length == 0)
        a.length = uint32_t(std::min<uint64_t>(m_dataSize / m_fileFrameSize, 0xFFFFFFFFu));

    const uint32_t channels = a.channels;
    // An odd last channel gets a pair of its own, so five channels make three pairs. Pairs beyond
    // kMaxPairs get no holder.
    const uint32_t pairs = std::min((channels + 1) / 2, kMaxPairs);
    for (uint32_t pair = 0; pair < pairs; ++pair) {
        MFSTREAMHOLDER *holder = fillPairHolder(pair, channels);
        if (!holder)
            return kAdvAllocFailed;
        holder->length = a.length;
    }

    const uint32_t frames = framesForLength(a.length);
    m_sys.maxBytesPerSec = m_sys.microSecPerFrame = a.avgBytesPerSec;
    m_sys.paddingGranularity = a.blockAlign;
    m_sys.flags = 0;
    m_sys.totalFrames = m_sys.length = frames;
    m_sys.initialFrames = a.initialFrames;
    m_sys.streams = 1;
    m_sys.bufferSize = a.bufferSize;
    m_sys.width = m_sys.height = 0;
    m_sys.scale = m_vid.scale;
    m_sys.rate = m_vid.rate;
    std::memset(m_sys.name, 0, sizeof m_sys.name);
    std::strncpy(m_sys.name, "WAVE EX Audio", sizeof m_sys.name - 1);
    // A video length that is already known is kept; the count derived from the audio only fills an
    // empty one.
    if (m_vid.length == 0)
        m_vid.length = frames;
    // One bit for each channel. Shifting a 32-bit value by 32 is undefined, hence the separate
    // case.
    m_dwAudChan = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1;

    if (m_bext.present) {
        HKXINFO &info = m_info[0];
        if (textSet(m_bext.description)) {
            // The previous text is owned by this record and is released before its pointer is
            // replaced.
            KVFree(info.descriptionText);
            const size_t length = strnlen(m_bext.description, kBextDescriptionSize);
            info.descriptionText = static_cast<char *>(KVAlloc(length + 1));
            if (info.descriptionText)
                std::memcpy(info.descriptionText, m_bext.description, length);
        }
        if (textSet(m_bext.originator))
            copyText(info.originator, sizeof info.originator, m_bext.originator);
        if (textSet(m_bext.originatorReference))
            copyText(info.originatorReference, sizeof info.originatorReference, m_bext.originatorReference);
        info.bextVersion = m_bext.version;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Samples per video frame

void CMFAdvAudio::startSamplesPerFrame()
{
    // The ratio is kept as a fraction so that no rounding error builds up: 48000 Hz at 30000/1001
    // is 8008/5, or 1601.6 samples a frame. Carry and totals restart with it, since an old carry
    // belongs to the old denominator.
    const SamplesPerFrame ratio = samplesPerFrameRatio(m_aud.samplesPerSec, m_vid.rate, m_vid.scale);
    m_qwSpfNumerator = ratio.numerator;
    m_qwSpfDenominator = ratio.denominator;
    m_qwSpfCarry = 0;
    m_dwSpfLastFrame = 0;
    m_qwSpfTotal = 0;
}

// Returns a whole number of samples for the next frame and leaves the remainder in m_qwSpfCarry.
// Calls must follow the frames in order, because each one changes that carry.
uint32_t CMFAdvAudio::nextFrameSamples()
{
    const uint64_t samples = advaudio::nextFrameSamples({m_qwSpfNumerator, m_qwSpfDenominator}, m_qwSpfCarry);
    m_dwSpfLastFrame = uint32_t(samples);
    m_qwSpfTotal += samples;
    return uint32_t(samples);
}

// Computes the total directly and leaves the running carry alone, so it can be called at any time.
// At 8008/5, five frames give exactly 8008 samples.
uint64_t CMFAdvAudio::samplesForFrames(uint64_t frames) const
{
    const SamplesPerFrame ratio = samplesPerFrameRatio(m_aud.samplesPerSec, m_vid.rate, m_vid.scale);
    return ratio.denominator ? frames * ratio.numerator / ratio.denominator : 0;
}

uint32_t CMFAdvAudio::framesForLength(uint32_t samples) const
{
    if (!m_vid.rate)
        return 0;
    // Adding 1 before cutting off the fraction makes the divisor slightly too large, and the 1
    // added to the quotient makes up for it. At 48000 Hz and 30000/1001, 1602.6 becomes 1602, and
    // 48000 samples give 29 + 1 = 30 frames. A length of 0 still yields one frame.
    const uint64_t perFrame = uint64_t(double(m_aud.samplesPerSec) * m_vid.scale / m_vid.rate + 1);
    return uint32_t(samples / std::max<uint64_t>(perFrame, 1) + 1);
}
