// CMFAdvAudio as a whole: construction and configuration, the writing
// format (SetFileInfo), the commands it answers itself, items and codecs.
#include "cmfadvaudio.h"

#include "advaudioconfig.h"
#include "advaudioformat.h"
#include "kvxlock.h"
#include "kvxplugin.h"

#include <mcvalues.h>
#include <wavformat.h>
#include <zedarezadu.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

using namespace advaudio;

namespace {

constexpr char kDefaultKey[] = "Orvanta\\Default";
constexpr uint32_t kDefaultAudioBufferSize = 0x40000;
constexpr uint32_t kLargestRoundedSector = 16384;
constexpr uint32_t kItemSampleRate = 10;
constexpr uint32_t kItemBits = 11;
constexpr uint32_t kPlaybackNameOffset = 9; // the name lies at byte 85 of the block, 9 into its text

constexpr int32_t kVideoWidth = 388;
constexpr int32_t kVideoHeight = 164;
constexpr char kRecordName[] = "WAVE EX Audio";

// Rounds up to a multiple of the sector by division, so the sector need not be a power of two:
// 1000 with a sector of 512 gives 1024. A sector of 0 or above 16384 leaves the value as it is.
uint32_t roundUpToSector(uint32_t value, uint32_t sector)
{
    if (sector == 0 || sector > kLargestRoundedSector)
        return value;
    return (value + sector - 1) / sector * sector;
}

// One row of the option table, which GetCodecOptions copies out. The answered field decides only
// the return value: a row without it still has its texts and limits copied.
struct CodecOption
{
    const char *name;
    const char *unit;
    uint32_t minimum;
    uint32_t maximum;
    uint32_t flag;
    bool answered;
};
// The option number is the index into this table, so rows must keep their places. Rows 10 and 11
// line up with kItemSampleRate and kItemBits, and the empty row 0 also serves for numbers past the
// end.
const CodecOption kCodecOptions[] = {
    {"", "", 0, 0, 0, false},
    {"Frame Rate", "FPS", 2400, 3000, 1, true},
    {"Height", "Pixels", 120, 576, 1, true},
    {"Width", "Pixels", 160, 720, 1, true},
    {"Bit Count", "Bits", 16, 16, 0, true},
    {"Field Dominance", "Field", 0, 1, 0, true},
    {"Quality", "Amount", 100, 10000, 0, true},
    {"Data Rate", "KBytes / Sec", 200, 15000, 0, true},
    {"KeyFrame Interval", "Frames", 0, 15, 0, true},
    {"Audio Codec", "FCC", 0, 0, 0, false},
    {"Audio Sample Rate", "Samples / Sec.", 44100, 96000, 0, false},
    {"Audio Bits / Sample", "Bits", 16, 24, 0, false},
    {"", "", 0, 0, 0, false},
    {"Audio Quality", "Amount", 0, 10000, 0, false},
    {"Audio Interleave", "Frames", 0, 10000, 0, false},
    {"Codec Description", "Text", 0, 0, 0, true},
};

// Rounds in the direction of the change, so even a step of one reaches the next rate: from 48000,
// a request for 48001 gives 96000 and one for 47999 gives 44100. Rounding to the nearest would
// hold such a step at the old rate.
uint32_t roundSampleRate(uint32_t value, uint32_t current)
{
    if (value >= current)
        return value > 48000 ? 96000 : value > 44100 ? 48000 : value <= 32000 ? 32000 : 44100;
    return value < 44100 ? 32000 : value < 48000 ? 44100 : value < 96000 ? 48000 : value;
}

// Works like roundSampleRate over 16, 20, 24 and 32 bits: from 20, a request for 21 gives 24 and
// one for 19 gives 16. Requests below 16 end at 16.
uint32_t roundBits(uint32_t value, uint32_t current)
{
    if (value >= current)
        return value > 24 ? 32 : value > 20 ? 24 : value <= 16 ? 16 : 20;
    return value < 20 ? 16 : value < 24 ? 20 : value < 32 ? 24 : 32;
}

} // namespace

uint32_t advAudioConfig(const char *key, const char *name, uint32_t fallback, bool writeBack)
{
    uint32_t value = fallback;
    // The same variable serves the read, the write and the return, so a failed read has to leave
    // the fallback in it.
    if (kvCFGValueDword(KVCFG_SHARED, key, name, &value, KVCFG_READ) != 0 && writeBack)
        kvCFGValueDword(KVCFG_SHARED, key, name, &value, KVCFG_WRITE);
    return value;
}

CMFAdvAudio::CMFAdvAudio(uint32_t fileType) : CAMediaFile(fileType)
{
    kvOSInitializeCriticalSection(&m_lock);
    m_originTime.tm_year = -1;
    readConfiguration();
    setDefaultAudio();
}

CMFAdvAudio::~CMFAdvAudio()
{
    // The lock must still exist while the file is closed, so it is deleted afterwards. A virtual
    // call in a destructor runs this class's Close, not that of a derived class.
    Close();
    kvOSDeleteCriticalSection(&m_lock);
}

void CMFAdvAudio::readConfiguration()
{
    const uint32_t sector = m_dwSectorSize;
    // A configured size below 0x40000 (262144 bytes) is raised to it, so the setting can only
    // enlarge the buffer. The size later caps the record's bufferSize in SetFileInfo.
    m_audioBufferSize = roundUpToSector(
        std::max(advAudioConfig(kDefaultKey, "AudioBufferSize", kDefaultAudioBufferSize, false),
                 kDefaultAudioBufferSize),
        sector);
    m_fileExtendGranularity =
        roundUpToSector(advAudioConfig(kDefaultKey, "FileExtendGranularity", 0, false), sector);
}

void CMFAdvAudio::setDefaultAudio()
{
    std::memset(&m_aud, 0, sizeof m_aud);
    m_aud.streamType = HKX_FOURCC('a', 'u', 'd', 's');
    m_aud.compression = HKX_FOURCC('t', 'w', 'o', 's');
    m_aud.quality = 0xFFFFFFFFu;
    std::strncpy(m_aud.name, kRecordName, sizeof m_aud.name - 1);
    const uint32_t rate = advAudioConfig(kDefaultKey, "RawAudioFrequency", 48000, true);
    const uint32_t bits = advAudioConfig(kDefaultKey, "RawAudioBits", 16, true);
    const uint32_t channels = advAudioConfig(kDefaultKey, "RawAudioChannels", 2, true);
    // The three settings stand or fall together: 96000 Hz with 12 bits gives 48000 Hz, 16 bits and
    // 2 channels, not a mixture of configured and default values.
    const bool usable = rate && rate <= kMaxWavSampleRate && channels && channels <= kMaxWavChannels &&
                        (bits == 8 || bits == 16 || bits == 20 || bits == 24 || bits == 32);
    if (!usable)
        kvxLog(KvxLevel::Warning, "Raw audio settings %u Hz, %u bits, %u channels unusable, using 48000 Hz, "
                                  "16 bits, 2 channels", rate, bits, channels);
    applyPcmLayout(m_aud, usable ? channels : 2, usable ? rate : 48000, usable ? bits : 16);
    // Half a second of delivered samples: 48000 Hz, 16 bits and 2 channels make 192000 bytes per
    // second, so 96000.
    m_aud.bufferSize = m_aud.avgBytesPerSec / 2;
    // The frame size in the file is kept apart from the record's blockAlign, because the two
    // differ for three-byte samples: 6 against 8 bytes for 24-bit stereo.
    m_fileFrameSize = storedFrameBytes(m_aud);
    m_storedBytes = storedSampleBytes(m_aud.bitsPerSample);

    std::memset(&m_vid, 0, sizeof m_vid);
    m_vid.headerSize = 40;
    m_vid.width = kVideoWidth;
    m_vid.height = kVideoHeight;
    m_vid.planes = 1;
    m_vid.bitCount = 32;
    m_vid.imageSize = uint32_t(kVideoWidth * kVideoHeight * 4);
    std::strncpy(m_vid.name, kRecordName, sizeof m_vid.name - 1);
    std::strncpy(m_sys.name, kRecordName, sizeof m_sys.name - 1);
}

void CMFAdvAudio::logStatus(const advaudio::Status &status, const std::string &detail) const
{
    // A status without text has nothing to report. The cast requires the parser's level numbers to
    // match those of KvxLevel.
    if (status.text)
        kvxLog(static_cast<KvxLevel>(status.level), "%s(%s%s)", status.text, m_szFileName, detail.c_str());
}

// Finds the stream holder that a channel mask addresses. A mask equal to the whole channel set
// means all channels interleaved and uses the holder of pair 0; otherwise the channel found
// selects its pair, channel 4 giving pair 2. When no channel is found, pair is left unset, so
// callers must test the returned pointer before using it.
MFSTREAMHOLDER *CMFAdvAudio::holderForMask(uint32_t mask, uint32_t &pair, bool &allChannels) const
{
    allChannels = mask != 0 && mask == m_dwAudChan;
    const int channel = findChannel(mask, 0, 0);
    if (channel < 0)
        return nullptr;
    pair = allChannels ? 0 : uint32_t(channel) / 2;
    return pair < MF_MAX_AUDIO_STREAMS ? m_pAudStream[pair] : nullptr;
}

// ---------------------------------------------------------------------------
// Writing format

uint32_t CMFAdvAudio::rebuildChannels(uint32_t mask)
{
    // The count is the highest channel in the mask plus one, not the number of set bits: mask 0x0C
    // gives 4. Channel numbers thus stay tied to their place in the frame, and a gap below them
    // still takes up room.
    uint32_t channels = 0;
    for (uint32_t c = 0; c < 32; ++c)
        if (mask & (1u << c))
            channels = c + 1;
    // Two mask bits belong to each pair, and pairs with neither bit set get no holder here. If an
    // allocation fails, the holders filled before it stay in place.
    for (uint32_t pair = 0; pair < 16; ++pair) {
        if (!(mask >> (2 * pair) & 3))
            continue;
        if (!fillPairHolder(pair, channels))
            return kAdvAllocFailed;
    }
    return 0;
}

MFSTREAMHOLDER *CMFAdvAudio::fillPairHolder(uint32_t pair, uint32_t channels)
{
    MFSTREAMHOLDER *&holder = m_pAudStream[pair];
    // The reference makes a new holder land directly in m_pAudStream. An existing holder is
    // reused, but its audio record is built afresh below.
    if (!holder && !(holder = m_AllocAStream())) {
        ErrOut("Open(0x%lX)", static_cast<unsigned long>(MF_E_ALLOC));
        return nullptr;
    }
    holder->kind = MF_STREAM_AUDIO;
    // With 5 channels, pair 2 gets min(2, 5 - 4) = 1. The channel count must be larger than 2 *
    // pair, since the unsigned subtraction would otherwise wrap and give 2.
    holder->channels = std::min(2u, channels - 2 * pair);
    holder->audio = HKXAUDIO();
    applyPcmLayout(holder->audio, holder->channels, m_aud.samplesPerSec, m_aud.bitsPerSample);
    holder->bufferHint = holder->audio.avgBytesPerSec / 22;
    return holder;
}

uint32_t CMFAdvAudio::SetFileInfo(uint32_t mask, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                                  HKXINFO *info)
{
    // The audio record is held back from the base class, because its layout is worked out below
    // from the channel mask and the delivered sample size.
    CAMediaFile::SetFileInfo(mask, sys, video, nullptr, nullptr);
    if (info) {
        CAMediaFile::SetFileInfo(mask, nullptr, nullptr, nullptr, info);
        HKXINFO &own = m_info[0];
        // An unset time code type is taken from the first alternative that is set, in this order;
        // if neither is, it stays 0xFFFFFFFF.
        if (own.tcType == 0xFFFFFFFFu)
            own.tcType = own.tcTypeAlt1 != 0xFFFFFFFFu ? own.tcTypeAlt1 : own.tcTypeAlt2;
    }
    if (video)
        startSamplesPerFrame();
    if (!audio)
        return 0;

    const HKXAUDIO wanted = *audio;
    uint32_t channels = wanted.channels;
    uint32_t rate = wanted.samplesPerSec;
    uint32_t bits = wanted.bitsPerSample;
    // Unlike in setDefaultAudio, each missing value is replaced on its own: a record with 6
    // channels and no rate keeps its 6 channels and gets 48000 Hz.
    if (!channels || !rate || !bits) {
        kvxLog(KvxLevel::Warning, "Lost adv audio settings ");
        channels = channels ? channels : 2;
        rate = rate ? rate : 48000;
        bits = bits ? bits : 16;
    }
    // The cap comes before the mask is formed. Six channels give 0x3F, while 32 need the separate
    // branch because shifting a 32-bit value by 32 is undefined.
    channels = std::min(channels, kMaxWavChannels);
    // A mask of all ones leaves the channels to the record: every channel
    // it describes is written.
    const uint32_t recordMask = channels >= 32 ? 0xFFFFFFFFu : (1u << channels) - 1;
    const uint32_t newMask = mask == 0xFFFFFFFFu ? recordMask : mask;
    // Channels are added to the set and not removed here, so a recording can be announced pair by
    // pair: 0x3 followed by 0xC gives 0xF and a frame of four channels.
    if (newMask > m_dwAudChan)
        m_dwAudChan |= newMask;
    uint32_t maskChannels = 0;
    for (uint32_t c = 0; c < 32; ++c)
        if (m_dwAudChan & (1u << c))
            maskChannels = c + 1;

    // The depth the samples really have: 20 or 24 valid bits travel in
    // 32-bit words.
    const uint32_t validBits = wanted.formatTag == advaudio::kWaveFormatExtensible &&
                                       wanted.codec.extensible.validBits != 0 &&
                                       wanted.codec.extensible.validBits <= bits
                                   ? wanted.codec.extensible.validBits
                                   : bits;
    // This test stands before m_aud and the holders are changed, so a refused layout leaves the
    // former audio record in place.
    if (m_isS302M && !s302mCarries(maskChannels, validBits, wanted.formatTag == advaudio::kWaveFormatFloat)) {
        kvxLog(KvxLevel::Warning, "%s: %u channels of %u bits cannot be framed as 302M", m_szFileName,
               unsigned(maskChannels), unsigned(validBits));
        return kAdvUnsupportedLayout;
    }
    // The true depth has to be kept here, because setExtensible fills the record's valid bits from
    // bitsPerSample: 24 valid bits in 32-bit words would read as 32 there.
    m_validBits = validBits;
    // Copying first carries over the fields that applyPcmLayout does not set; the layout fields
    // are then computed anew and not taken from the caller.
    m_aud = wanted;
    applyPcmLayout(m_aud, maskChannels, rate, bits);
    setExtensible(m_aud, m_dwAudChan);
    m_fileFrameSize = storedFrameBytes(m_aud);
    m_storedBytes = storedSampleBytes(bits);
    m_floatBits = 0;
    const uint32_t result = rebuildChannels(m_dwAudChan);
    if (result != 0)
        return result;

    // Dividing and multiplying by blockAlign cuts half a second down to whole frames: mono 16-bit
    // at 11025 Hz gives 11025 bytes, cut to 11024. With 512-byte sectors that is rounded up to
    // 11264, and m_audioBufferSize sets the upper limit.
    const uint32_t halfSecond = m_aud.avgBytesPerSec / 2 / m_aud.blockAlign * m_aud.blockAlign;
    m_aud.bufferSize = std::min(roundUpToSector(halfSecond, m_dwSectorSize), m_audioBufferSize);
    // When the file already holds samples, the length is counted in stored frames: 48044 bytes
    // with data from byte 44 and 4-byte frames give 12000. The comparison also rules out the -1
    // used for no file and keeps the unsigned subtraction from wrapping.
    const int64_t size = m_hFile != -1 ? kvOSGetFileSizeEx(m_hFile) : -1;
    if (size > int64_t(m_dataOffset))
        m_aud.length = uint32_t(std::min<uint64_t>((uint64_t(size) - m_dataOffset) / m_fileFrameSize, 0xFFFFFFFFu));
    // The header call is made even without an open file, but its result counts only when there is
    // one.
    const uint32_t header = m_writeHeader();
    return m_hFile != -1 ? header : 0;
}

uint32_t CMFAdvAudio::SetSysInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                                 HKXINFO *info)
{
    // The length is saved before the base call so that a video record with length 0 does not wipe
    // out the known one.
    const uint32_t length = m_vid.length;
    const uint32_t result = CAMediaFile::SetSysInfo(index, sys, video, audio, info);
    if (video && video->length == 0)
        m_vid.length = length;
    if (m_vid.rate && m_vid.scale)
        m_sys.totalFrames = framesForLength(m_aud.length);
    // Without a usable frame count, about 29.97 frames per second are assumed. At 48000 Hz the
    // divisor is 1601.6 + 1, cut to 1602, so 480000 samples give 299 frames. The added 1 also
    // keeps the divisor from becoming 0 at very low rates.
    if (m_sys.totalFrames == 0 && m_aud.samplesPerSec)
        m_sys.totalFrames = uint32_t(m_aud.length / uint32_t(m_aud.samplesPerSec / 29.97002997 + 1));
    return result;
}

// ---------------------------------------------------------------------------
// Commands

uint32_t CMFAdvAudio::SetMode(MEDIACMD *cmd)
{
    if (!cmd)
        return CAMediaFile::SetMode(cmd);
    // The file name is read and written in place inside the command block. Value commands answered
    // here return 1 at once, while the others go on to the base class at the end.
    char *name = cmd->text + kPlaybackNameOffset;
    const size_t nameRoom = sizeof cmd->text - kPlaybackNameOffset;
    switch (cmd->command) {
    case MCMD_GET_VALUE:
        if (cmd->valueId == MCV_SEGMENT_FRAMES) {
            cmd->value = int32_t(m_segmentFrames);
            return 1;
        }
        if (cmd->valueId == MCV_PLAYBACK_FILE) {
            std::strncpy(name, m_fileName, nameRoom - 1);
            name[nameRoom - 1] = 0;
            return 1;
        }
        break;
    case MCMD_SET_VALUE:
        if (cmd->valueId == MCV_SEGMENT_FRAMES) {
            m_segmentFrames = uint32_t(cmd->value);
            return 1;
        }
        if (cmd->valueId == MCV_PLAYBACK_FILE) {
            // The terminator is forced before the name is used as a string, as the block may
            // arrive filled to its last byte.
            name[nameRoom - 1] = 0;
            return SetAudioPlaybackFileName(name);
        }
        break;
    case MCMD_REOPEN: {
        cmd->text[sizeof cmd->text - 1] = 0;
        char path[KVOS_MAX_PATH];
        std::strncpy(path, cmd->text, sizeof path - 1);
        path[sizeof path - 1] = 0;
        // Path and open parameters are copied before Close, so nothing it does to the members can
        // affect the reopening. The result of Open goes back in cmd->value, and the base class
        // still sees the command.
        const uint32_t access = m_dwAccess, share = m_dwShare, disposition = m_dwDisposition;
        const uint32_t attributes = m_dwAttributes, flags = m_dwOpenFlags;
        Close();
        cmd->value = int32_t(Open(path, access, share, nullptr, disposition, attributes, flags));
        break;
    }
    case MCMD_PAUSE:
    case MCMD_STOP:
        name[nameRoom - 1] = 0;
        // A name sent along with pause or stop moves the recording to that folder; an empty one
        // leaves the file where it is.
        if (*name)
            moveFile(name);
        break;
    default:
        break;
    }
    return CAMediaFile::SetMode(cmd);
}

uint32_t CMFAdvAudio::SetActive(int active, int flags)
{
    KvxLock lock(m_lock);
    uint32_t result = CAMediaFile::SetActive(active, flags);
    // Cached samples are written out before the caches are released, or they would be lost. The
    // result of the flush then replaces the 0 from the base class; any other base result skips
    // both steps.
    if (result == 0) {
        result = FlushWrite();
        releaseCaches();
    }
    return result;
}

// Switches reading to another file while the write handles stay as they are, and returns 1 on
// success and 0 when the name is refused. An empty name selects the object's own file and is
// filled in for the caller, so the buffer must hold KVOS_MAX_PATH bytes.
uint32_t CMFAdvAudio::SetAudioPlaybackFileName(char *name)
{
    if (!name)
        return 0;
    // The name in use already keeps its handles and caches; the comparison ignores case.
    if (strcasecmp(name, m_fileName) == 0)
        return 1;
    if (!*name) {
        std::strncpy(name, m_szFileName, KVOS_MAX_PATH - 1);
        name[KVOS_MAX_PATH - 1] = 0;
    }
    // The name is checked before any handle is closed, so a refused one leaves the current
    // playback untouched.
    if (!kvOSFileExists(name) || strnlen(name, KVOS_MAX_PATH) >= KVOS_MAX_PATH)
        return 0;
    KvxLock lock(m_lock);
    std::strncpy(m_fileName, name, sizeof m_fileName - 1);
    const uint32_t access = m_dwAccess | KVOS_GENERIC_READ;
    // An object opened for reading alone also lets others write, so a file that is still being
    // recorded can be played.
    const uint32_t share = m_dwShare | KVOS_FILE_SHARE_READ |
                           (access == KVOS_GENERIC_READ ? KVOS_FILE_SHARE_WRITE : 0);
    // Both members may hold one and the same handle. This is noted before they change, so that it
    // is closed once and the sharing is restored for the new file.
    const bool sameHandle = m_directReadHandle == m_readHandle;
    if (!sameHandle && m_directReadHandle != -1)
        kvOSCloseFile(m_directReadHandle);
    if (m_readHandle != -1)
        kvOSCloseFile(m_readHandle);
    m_readHandle = kvOSCreateFile(m_fileName, access, share, m_pSecurity, m_dwDisposition | KVOS_OPEN_EXISTING,
                                  KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    m_directReadHandle = sameHandle ? m_readHandle
                                    : kvOSCreateFile(m_fileName, access, share, m_pSecurity,
                                                     m_dwDisposition | KVOS_OPEN_EXISTING,
                                                     KVOS_FILE_ATTRIBUTE_NORMAL | KVOS_FILE_FLAG_NO_BUFFERING,
                                                     nullptr);
    // If the unbuffered open fails, direct reads go through the buffered handle.
    if (m_directReadHandle == -1)
        m_directReadHandle = m_readHandle;
    // Both caches: the second may hold samples of the old file too.
    resetReadCaches();
    return 1;
}

// Restarts the recording in another folder: drive and directory come from newName, base name and
// extension from the present file. No samples are copied; the old file is deleted and the new one
// begins with a fresh header.
uint32_t CMFAdvAudio::moveFile(const char *newName)
{
    char dir[KVOS_MAX_DIR], drive[KVOS_MAX_DRIVE], base[KVOS_MAX_FNAME], ext[KVOS_MAX_EXT];
    char path[KVOS_MAX_PATH];
    // Path errors return before anything is closed or deleted, so the present recording goes on
    // unchanged.
    if (kvOSSplitPath(newName, drive, dir, nullptr, nullptr) != 0 ||
        kvOSSplitPath(m_szFileName, nullptr, nullptr, base, ext) != 0 ||
        kvOSMakePath(path, drive, dir, base, ext) != 0)
        return kAdvBadArgument;
    KvxLock lock(m_lock);
    // The silence thread writes to the file through its own handle, so it has to end before the
    // file is closed and deleted.
    joinNullAudio();
    closeHandles();
    if (!kvOSDeleteFile(m_szFileName))
        ErrOut("CMFAdvAudio::SetMode kvOSDeleteFile %s failed with error : %d\n", m_szFileName, errno);
    std::memcpy(m_szFileName, path, sizeof path);
    std::memcpy(m_fileName, path, sizeof path);
    m_hFile = kvOSCreateFile(path, m_dwAccess, m_dwShare, m_pSecurity, m_dwDisposition,
                             KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    // Where reading and writing together are refused, writing alone is tried.
    if (m_hFile == -1 && m_dwAccess == (KVOS_GENERIC_READ | KVOS_GENERIC_WRITE))
        m_hFile = kvOSCreateFile(path, KVOS_GENERIC_WRITE, m_dwShare, m_pSecurity, KVOS_OPEN_EXISTING,
                                 KVOS_FILE_ATTRIBUTE_NORMAL, nullptr);
    // The open above has already dealt with creating the file, so this second handle only opens
    // what exists. If that fails, both members share one handle.
    m_directWriteHandle = kvOSCreateFile(path, m_dwAccess, m_dwShare, m_pSecurity, KVOS_OPEN_EXISTING,
                                         KVOS_FILE_ATTRIBUTE_NORMAL | KVOS_FILE_FLAG_NO_BUFFERING, nullptr);
    if (m_directWriteHandle == -1)
        m_directWriteHandle = m_hFile;
    releaseCaches();
    m_dataOffset = 0;
    m_writeStarted = false;
    // Positions from the old file would make the next access look like a continuation, so each
    // holder is set back to having none.
    for (MFSTREAMHOLDER *holder : m_pAudStream)
        if (holder)
            holder->next = holder->position = MF_NO_POSITION;
    // The length is cleared before the header is written, because the new file has no samples yet.
    m_aud.length = 0;
    m_writeHeader();
    return 0;
}

// ---------------------------------------------------------------------------
// Queries, items and codecs

int CMFAdvAudio::GetOverlappedResult(_OVERLAPPED *overlapped, uint32_t *bytes, int wait)
{
    return CAMediaFile::GetOverlappedResult(overlapped, bytes, wait);
}

uint32_t CMFAdvAudio::Length()
{
    return m_vid.length;
}

uint32_t CMFAdvAudio::GetItem(uint32_t item)
{
    if (item == kItemSampleRate)
        return m_aud.samplesPerSec;
    if (item == kItemBits)
        return m_aud.bitsPerSample;
    return MF_NOT_HANDLED;
}

uint32_t CMFAdvAudio::GetAudItem(uint32_t, uint32_t item)
{
    // Rate and depth are shared by the whole file, so the channel makes no difference.
    return GetItem(item);
}

uint32_t CMFAdvAudio::setItemValue(uint32_t item, uint32_t value)
{
    // The value 0xFFFFFFFF asks for the current setting without changing it. Unknown items take
    // the same way out and get MF_NOT_HANDLED from GetItem.
    if (value == 0xFFFFFFFFu || (item != kItemSampleRate && item != kItemBits))
        return GetItem(item);
    if (item == kItemSampleRate)
        return m_aud.samplesPerSec = roundSampleRate(value, m_aud.samplesPerSec);
    return m_aud.bitsPerSample = uint16_t(roundBits(value, m_aud.bitsPerSample));
}

uint32_t CMFAdvAudio::SetItem(uint32_t item, uint32_t value)
{
    return setItemValue(item, value);
}

uint32_t CMFAdvAudio::SetGraphicItem(uint32_t, uint32_t, uint32_t)
{
    return MF_NOT_HANDLED;
}

uint32_t CMFAdvAudio::SetAudioItem(uint32_t, uint32_t item, uint32_t value, uint32_t)
{
    return setItemValue(item, value);
}

uint32_t CMFAdvAudio::SetCodecOption(uint32_t, uint32_t, uint32_t item, uint32_t value, CODEC_DESCRIPTION *)
{
    return setItemValue(item, value);
}

uint32_t CMFAdvAudio::GetCodecs(uint32_t index, uint32_t kind, char *name, char *description, uint32_t *code,
                                uint32_t *flags)
{
    // Only an index with its top bit set and kind 0 is answered. The lower bits are not looked at,
    // so each such index yields the same PCM entry.
    if (!(index & 0x80000000u) || kind != 0)
        return MF_NOT_HANDLED;
    // The caller's buffers need room for 17 bytes of name and 49 of description, terminators
    // included. Each output pointer may be null.
    if (name)
        std::strcpy(name, "Uncompressed PCM");
    if (description)
        std::strcpy(description, "Uncompressed PCM audio 1..x channels interleaved");
    if (code)
        *code = 0x10000040;
    if (flags)
        *flags = 0;
    return 0;
}

uint32_t CMFAdvAudio::GetCodecOptions(uint32_t, uint32_t, uint32_t option, uint32_t *type, uint32_t *minimum,
                                      uint32_t *maximum, char *name, char *unit, uint32_t *flags)
{
    const size_t count = sizeof kCodecOptions / sizeof kCodecOptions[0];
    // A number past the table falls back to row 0, so the outputs are still set, to empty texts
    // and zeros.
    const CodecOption &o = option < count ? kCodecOptions[option] : kCodecOptions[0];
    const bool known = option < count && *o.name;
    if (name)
        std::strcpy(name, o.name);
    if (unit)
        std::strcpy(unit, o.unit);
    if (type)
        *type = known ? 32 : 0;
    if (minimum)
        *minimum = o.minimum;
    if (maximum)
        *maximum = o.maximum;
    if (flags)
        *flags = o.flag;
    // The outputs are filled even for rows that are not answered: option 11 delivers its name and
    // the limits 16 and 24, yet returns MF_NOT_HANDLED.
    return o.answered ? option : MF_NOT_HANDLED;
}
