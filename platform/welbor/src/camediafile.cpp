/*
 * Gives media file plug-ins a default for each operation, so that a subclass overrides only what
 * its format supports. Opening records the request and refuses it, transfers and file operations
 * answer kUnsupported, and closing succeeds. The object keeps one system, video, audio and info
 * record, which the info calls copy in and out whatever channel index is given. ReadUnc and
 * WriteUnc are built on Read and Write, so a format with those two gets both, with stored audio
 * converted to 32-bit on reading. Private holds the lock, the active flag and the secondary file
 * list.
 */
#include "camediafile.h"

#include "welborlog.h"

#include <zivereraz.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {
// Answer of operations the base does not offer. ReadUnc also compares its format argument with
// this value, where it asks for the library's own audio layout.
constexpr uint32_t kUnsupported = 0xFFFFFFFFu;
}

// State reached only through d. The lock is recursive so that a thread already inside forbid may
// call it again, with one permit owed for each.
struct CAMediaFile::Private {
    std::recursive_mutex lock; // forbid/permit
    std::vector<std::string> secondaryFiles;
    int active = 0;
};

// A new object is closed, with no file handle (-1) and empty channel masks.
CAMediaFile::CAMediaFile(uint32_t fileType)
    : m_dwAccess(0), m_dwShare(0), m_pSecurity(nullptr), m_dwDisposition(0), m_dwAttributes(0),
      m_dwOpenFlags(0), m_dwFileType(fileType), m_dwVidChan(0), m_dwAudChan(0), m_dwInfChan(0),
      m_hFile(-1), m_qwFileSize(0), m_dwSectorSize(MF_SECTOR_BYTES), m_qwSpfNumerator(0),
      m_qwSpfDenominator(1), m_qwSpfCarry(0), m_dwSpfLastFrame(0), m_qwSpfTotal(0),
      m_dwAudioChannels(0), m_dwAudioBytesPerSample(0), m_dwAudioBits(0), d(new Private),
      m_fOpen(false)
{
    m_szFileName[0] = '\0';
    std::memset(&m_sys, 0, sizeof m_sys);
    std::memset(&m_vid, 0, sizeof m_vid);
    std::memset(&m_aud, 0, sizeof m_aud);
    // The info records hold text pointers that the destructor releases, so they must start as null
    // and not as stray memory.
    std::memset(m_info, 0, sizeof m_info);
    std::fill(std::begin(m_pVidStream), std::end(m_pVidStream), nullptr);
    std::fill(std::begin(m_pAudStream), std::end(m_pAudStream), nullptr);
}

CAMediaFile::~CAMediaFile()
{
    // The two texts of each info record belong to this object.
    for (HKXINFO &info : m_info) {
        KVFree(info.versionText);
        KVFree(info.descriptionText);
    }
    // Holders a subclass left in the slots go with the object.
    m_FreeAllStreams();
}

// ---------------------------------------------------------------------------
// Open state

void CAMediaFile::m_setOpen(const char *name, uint32_t access, uint32_t share,
                            _SECURITY_ATTRIBUTES *security, uint32_t disposition,
                            uint32_t attributes, uint32_t flags)
{
    // The search for the end stops at MF_MAX_PATH, so a name without a terminator in that range
    // counts as too long and is never read further.
    const size_t length = name ? strnlen(name, MF_MAX_PATH) : 0;
    if (length >= MF_MAX_PATH)
        welborLog(WelborLevel::Warning, "file name too long to record, cut: %.64s...", name);
    // One byte stays free for the terminator; a null name gives 0 here and is recorded as an empty
    // string.
    const size_t kept = std::min<size_t>(length, MF_MAX_PATH - 1);
    if (name)
        std::memmove(m_szFileName, name, kept); // a subclass may pass m_szFileName itself
    m_szFileName[kept] = '\0';
    m_dwAccess = access;
    m_dwShare = share;
    // Only the pointer is kept, so the security record stays the caller's.
    m_pSecurity = security;
    m_dwDisposition = disposition;
    m_dwAttributes = attributes;
    m_dwOpenFlags = flags;
    m_fOpen = true;
}

bool CAMediaFile::m_fCreateFile() const
{
    // Writing to a file that need not exist yet: everything but "open existing".
    return (m_dwAccess & MF_ACCESS_WRITE) && m_dwDisposition != MF_OPEN_EXISTING;
}

void CAMediaFile::m_setClose()
{
    // Only the flag changes: name, access and the format records keep their last values and can
    // still be read after closing.
    m_fOpen = false;
}

uint32_t CAMediaFile::Open(const char *name, uint32_t access, uint32_t share,
                           _SECURITY_ATTRIBUTES *security, uint32_t disposition,
                           uint32_t attributes, uint32_t flags)
{
    // The base knows no format: it records the request and refuses it.
    m_setOpen(name, access, share, security, disposition, attributes, flags);
    // The flag was raised by m_setOpen and must drop again, or a refused file would count as open.
    // The recorded name stays for __Dump.
    m_setClose();
    return MF_E_BAD_FORMAT;
}

uint32_t CAMediaFile::Close()
{
    // Closing an object that is not open is no error.
    m_setClose();
    return 0;
}

uint32_t CAMediaFile::MFXCmd(mfxfcn command, MFXCmdV1 *request)
{
    // Turns the numbered commands of a plug-in entry into method calls. Only MFX_OPEN reads the
    // request, so MFX_CLOSE works with a null one.
    switch (command) {
    case MFX_OPEN:
        if (!request || !request->fileName)
            return MF_E_BAD_ARGUMENT;
        return Open(request->fileName, request->access, request->share, request->security,
                    request->disposition, request->attributes, request->flags);
    case MFX_CLOSE:
        return Close();
    default:
        return kUnsupported;
    }
}

// ---------------------------------------------------------------------------
// Format records

uint32_t CAMediaFile::Channels(uint32_t *video, uint32_t *audio, uint32_t *info)
{
    // Each mask is optional; a null pointer skips it.
    if (video)
        *video = VidChan();
    if (audio)
        *audio = AudChan();
    if (info)
        *info = InfChan();
    return 0;
}

// The index is ignored, since the base holds one set of records for the whole file. Null records
// are skipped.
uint32_t CAMediaFile::GetFileInfo(uint32_t, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                                  HKXINFO *info)
{
    if (sys)
        *sys = m_sys;
    if (video)
        *video = m_vid;
    if (audio)
        *audio = m_aud;
    // The info record carries texts with an owner, so it goes through hkxInfoSet instead of a
    // plain assignment, which would leave two records pointing at the same text. It comes last: on
    // MF_E_ALLOC the other records have already been filled.
    if (info && hkxInfoSet(info, &m_info[0]) != 0)
        return MF_E_ALLOC;
    return 0;
}

uint32_t CAMediaFile::SetFileInfo(uint32_t, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *audio,
                                  HKXINFO *info)
{
    if (sys)
        m_sys = *sys;
    if (video)
        m_vid = *video;
    if (audio) {
        // The new record must be in place first, because m_recalcAudio reads m_aud and fills in a
        // block align or byte rate left at 0. For 2 channels of 24 bits at 48000 samples per
        // second it finds 3 bytes per sample, a block align of 6 and 288000 bytes per second.
        m_aud = *audio;
        m_recalcAudio();
    }
    // When this fails, the system, video and audio records have already been replaced.
    if (info && hkxInfoSet(&m_info[0], info) != 0)
        return MF_E_ALLOC;
    return 0;
}

uint32_t CAMediaFile::GetSysInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                 HKXAUDIO *audio, HKXINFO *info)
{
    // System and file records are the same thing in the base, although SetSysInfo takes less than
    // SetFileInfo does.
    return GetFileInfo(index, sys, video, audio, info);
}

uint32_t CAMediaFile::SetSysInfo(uint32_t, HKXSYSTEM *sys, HKXVIDEO *video, HKXAUDIO *,
                                 HKXINFO *)
{
    // The system record describes the clip's timing; from a video record only
    // its timing is taken, so a companion file keeps its own picture format.
    if (sys)
        m_sys = *sys;
    if (video) {
        m_vid.scale = video->scale;
        m_vid.rate = video->rate;
        // Length() answers from this field, so it changes with the clip's timing. Audio and info
        // arguments are accepted and ignored.
        m_vid.length = video->length;
    }
    return 0;
}

uint32_t CAMediaFile::m_GetCodecPrivateData(HKXVIDEO **video, uint32_t *bytes)
{
    // Hands out the address of the object's own record, not a copy: writing through it changes the
    // format, and it ends with the object.
    if (video)
        *video = &m_vid;
    if (bytes)
        *bytes = sizeof m_vid;
    return 0;
}

uint32_t CAMediaFile::m_SetCodecPrivateData(HKXVIDEO *video, uint32_t *bytes)
{
    // A null size means the caller vouches for a full record. A larger size is accepted and only
    // the known part is taken.
    if (!video || (bytes && *bytes < sizeof m_vid))
        return MF_E_BAD_ARGUMENT;
    m_vid = *video;
    return 0;
}

// ---------------------------------------------------------------------------
// Commands and state

uint32_t CAMediaFile::SetMode(MEDIACMD *cmd)
{
    if (!cmd)
        return MF_E_BAD_ARGUMENT;
    // Only a request for a value is refused. Every other command is accepted without effect, so
    // callers may send commands the format does not know.
    if (cmd->command == MCMD_GET_VALUE) {
        cmd->value = -1; // the base answers no value
        return kUnsupported;
    }
    return 0;
}

int CAMediaFile::GetActive()
{
    return d->active;
}

uint32_t CAMediaFile::SetActive(int active, int)
{
    // The base only remembers the flag for GetActive; the second argument has no effect.
    d->active = active;
    return 0;
}

uint32_t CAMediaFile::forbid()
{
    // Blocks while another thread is between forbid and permit. The methods here do not take this
    // lock themselves, so it protects only callers that all use the pair.
    d->lock.lock();
    return 0;
}

uint32_t CAMediaFile::permit()
{
    // Must run on the thread that called forbid, once for each call; unlocking a mutex the thread
    // does not hold is undefined.
    d->lock.unlock();
    return 0;
}

uint32_t CAMediaFile::InstanceData(void *)
{
    return 0;
}

uint32_t CAMediaFile::GetPreferredAudType()
{
    return 0;
}

uint32_t CAMediaFile::Status(uint32_t, uint32_t)
{
    return 0;
}

uint32_t CAMediaFile::Length()
{
    return m_vid.length;
}

uint32_t CAMediaFile::GetCurFrame()
{
    return 0;
}

uint32_t CAMediaFile::FindKeyFrame(uint32_t, uint32_t, uint32_t frame, uint32_t)
{
    return frame; // without an index every frame counts as a key frame
}

// ---------------------------------------------------------------------------
// Transfers

uint32_t CAMediaFile::Read(uint32_t, uint32_t, uint32_t, uint32_t, DFRAME *, _OVERLAPPED *)
{
    // ReadUnc ends here too, so a subclass that overrides Read serves both.
    return kUnsupported;
}

uint32_t CAMediaFile::Write(uint32_t, uint32_t, uint32_t, uint32_t, DFRAME *, _OVERLAPPED *)
{
    return kUnsupported;
}

uint32_t CAMediaFile::ReadUnc(uint32_t frame, uint32_t count, uint32_t channels,
                              uint32_t request, DFRAME *record, _OVERLAPPED *overlapped,
                              uint32_t format)
{
    // Uncompressed audio in the library's layout is the stored audio
    // converted; everything else is what Read delivers.
    const bool convert = (request & 0xFF) == MF_KIND_AUDIO && !(request & MF_REQUEST_LOCATION)
                         && format == kUnsupported;
    // Without a record this call asks for a size, and the result is a byte count; with one it is 0
    // or an error.
    const uint32_t result = Read(frame, count, channels, request, record, overlapped);
    if (!convert)
        return result;
    // Conversion happens inside the caller's buffer, which must therefore hold the larger of the
    // two forms. For 1600 samples of 2 channels at 16 bits, Read may answer 6400 while the 32-bit
    // form takes 1600 * 2 * 4 = 12800, so 12800 is returned.
    if (!record)
        return result == kUnsupported ? result
                                      : std::max(result, m_audioGetSize(count, MF_AUDIO_S32));
    // After a failed read the buffer holds nothing to convert.
    if (result != 0)
        return result;
    // Rewrites the samples in place and updates dataSize. A buffer too small for the result gives
    // MF_E_FRAME_SIZE before any sample is touched.
    return m_audioConvert(record, MF_AUDIO_S32);
}

uint32_t CAMediaFile::WriteUnc(uint32_t frame, uint32_t count, uint32_t channels,
                               uint32_t request, DFRAME *record, _OVERLAPPED *overlapped,
                               uint32_t)
{
    // There is no counterpart to the conversion in ReadUnc: the format is ignored and the record
    // reaches Write as it came.
    return Write(frame, count, channels, request, record, overlapped);
}

int CAMediaFile::GetOverlappedResult(_OVERLAPPED *, uint32_t *bytes, int)
{
    // Every transfer of the base completes before it returns.
    if (bytes)
        *bytes = 0;
    // Nonzero means finished, so a caller waiting for a transfer never waits on the base.
    return 1;
}

int CAMediaFile::GetOverlappedResult(int64_t, _OVERLAPPED *overlapped, uint32_t *bytes,
                                     int wait)
{
    // The file handle adds nothing here, as no transfer is ever pending.
    return GetOverlappedResult(overlapped, bytes, wait);
}

// ---------------------------------------------------------------------------
// File operations, codecs and items: the base offers none.

uint32_t CAMediaFile::Rename(const char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::Move(const char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::Copy(const char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::Alias(const char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::Delete(uint32_t) { return kUnsupported; }

uint32_t CAMediaFile::GetCodecs(uint32_t, uint32_t, char *, char *, uint32_t *, uint32_t *)
{
    return kUnsupported;
}

uint32_t CAMediaFile::GetCodecOptions(uint32_t, uint32_t, uint32_t, uint32_t *, uint32_t *,
                                      uint32_t *, char *, char *, uint32_t *)
{
    return kUnsupported;
}

uint32_t CAMediaFile::SetCodecOption(uint32_t, uint32_t, uint32_t, uint32_t,
                                     CODEC_DESCRIPTION *)
{
    return kUnsupported;
}

uint32_t CAMediaFile::GetItem(uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::GetAudItem(uint32_t, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::SetItem(uint32_t, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::SetGraphicItem(uint32_t, uint32_t, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::SetAudioItem(uint32_t, uint32_t, uint32_t, uint32_t) { return kUnsupported; }

// ---------------------------------------------------------------------------
// Separate audio, caption and time-code files: the base has none.

uint32_t CAMediaFile::SepAudOpen(const char *, uint32_t, uint32_t, _SECURITY_ATTRIBUTES *,
                                 uint32_t, uint32_t, uint32_t)
{
    return kUnsupported;
}
// Nothing can be open, so closing succeeds, and shared clean-up code need not ask first.
uint32_t CAMediaFile::SepAudClose() { return 0; }
uint32_t CAMediaFile::SepAudChannels(uint32_t *video, uint32_t *audio, uint32_t *info)
{
    // Having no separate audio is reported as success with empty masks, not as an error.
    for (uint32_t *mask : {video, audio, info})
        if (mask)
            *mask = 0;
    return 0;
}
uint32_t CAMediaFile::SepAudGetFileInfo(uint32_t, HKXSYSTEM *, HKXVIDEO *, HKXAUDIO *, HKXINFO *)
{
    return kUnsupported;
}
uint32_t CAMediaFile::SepAudSetFileInfo(uint32_t, HKXSYSTEM *, HKXVIDEO *, HKXAUDIO *, HKXINFO *)
{
    return kUnsupported;
}
uint32_t CAMediaFile::SepAudGetSysInfo(uint32_t, HKXSYSTEM *, HKXVIDEO *, HKXAUDIO *, HKXINFO *)
{
    return kUnsupported;
}
uint32_t CAMediaFile::SepAudSetSysInfo(uint32_t, HKXSYSTEM *, HKXVIDEO *, HKXAUDIO *, HKXINFO *)
{
    return kUnsupported;
}
uint32_t CAMediaFile::SepAudSetMode(MEDIACMD *) { return kUnsupported; }
uint32_t CAMediaFile::SepAudSetActive(int, int) { return 0; }
uint32_t CAMediaFile::SepAudWriteUnc(uint32_t, uint32_t, uint32_t, uint32_t, DFRAME *,
                                     _OVERLAPPED *, uint32_t)
{
    return kUnsupported;
}
uint32_t CAMediaFile::SepAudReadUnc(uint32_t, uint32_t, uint32_t, uint32_t, DFRAME *,
                                    _OVERLAPPED *, uint32_t)
{
    return kUnsupported;
}
uint32_t CAMediaFile::SepAudWrite(uint32_t, uint32_t, uint32_t, uint32_t, DFRAME *, _OVERLAPPED *)
{
    return kUnsupported;
}
uint32_t CAMediaFile::SepAudRead(uint32_t, uint32_t, uint32_t, uint32_t, DFRAME *, _OVERLAPPED *)
{
    return kUnsupported;
}
int CAMediaFile::SepAudGetOverlappedResult(_OVERLAPPED *, uint32_t *bytes, int)
{
    if (bytes)
        *bytes = 0;
    // Differs from GetOverlappedResult, which answers 1: no separate audio transfer can have been
    // started, so none is complete.
    return 0;
}
uint32_t CAMediaFile::SepAudStatus(uint32_t, uint32_t) { return 0; }
uint32_t CAMediaFile::SepAudRename(const char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::SepAudMove(const char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::SepAudCopy(const char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::SepAudAlias(const char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::SepAudDelete(uint32_t) { return kUnsupported; }

uint32_t CAMediaFile::ccOpenFile(char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::ccCreateFile(char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::ccCloseFile() { return 0; }
uint32_t CAMediaFile::ccReadFile(DFRAME *) { return kUnsupported; }
uint32_t CAMediaFile::ccWriteFile(DFRAME *) { return kUnsupported; }
// Zero says that captions cannot be written, in line with ccWriteFile refusing them.
uint32_t CAMediaFile::ccPluginCanWriteCC() { return 0; }
uint32_t CAMediaFile::tcOpenFile(char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::tcCreateFile(char *, uint32_t) { return kUnsupported; }
uint32_t CAMediaFile::tcCloseFile() { return 0; }
uint32_t CAMediaFile::tcReadFile(DFRAME *) { return kUnsupported; }
uint32_t CAMediaFile::tcWriteFile(DFRAME *) { return kUnsupported; }

// ---------------------------------------------------------------------------
// Stream holders and secondary files

MFSTREAMHOLDER *CAMediaFile::m_AllocAStream()
{
    // Reports a lack of memory as null instead of throwing. The caller owns the holder until it is
    // put in a stream slot, from where m_FreeAllStreams releases it.
    auto *holder = new (std::nothrow) MFSTREAMHOLDER;
    if (!holder)
        return nullptr;
    std::memset(holder, 0, sizeof *holder);
    // Zero from the memset would read as a real position, so both fields are set to the "none"
    // value after it.
    holder->position = MF_NO_POSITION;
    holder->next = MF_NO_POSITION;
    return holder;
}

void CAMediaFile::m_FreeAStream(MFSTREAMHOLDER *holder)
{
    // Takes holders from m_AllocAStream only; null is allowed, as delete ignores it.
    delete holder;
}

void CAMediaFile::m_FreeAllStreams()
{
    // The loops go by reference so that each slot is cleared once its holder is gone. That lets a
    // subclass call this on closing and the destructor call it again. A holder must sit in one
    // slot only, or it would be deleted twice.
    for (MFSTREAMHOLDER *&holder : m_pVidStream) {
        m_FreeAStream(holder);
        holder = nullptr;
    }
    for (MFSTREAMHOLDER *&holder : m_pAudStream) {
        m_FreeAStream(holder);
        holder = nullptr;
    }
}

uint32_t CAMediaFile::m_addSecondaryFile(const char *path)
{
    // Empty paths and those that would not fit MF_MAX_PATH with their terminator are refused.
    if (!path || !*path || strnlen(path, MF_MAX_PATH) >= MF_MAX_PATH)
        return MF_E_BAD_ARGUMENT;
    // An exception must not leave this method, whose callers expect an error code. Duplicate paths
    // are kept as separate entries.
    try {
        d->secondaryFiles.emplace_back(path);
    } catch (const std::bad_alloc &) {
        return MF_E_ALLOC;
    }
    return 0;
}

uint32_t CAMediaFile::m_totalSecondaryFiles() const
{
    return static_cast<uint32_t>(d->secondaryFiles.size());
}

const char *CAMediaFile::m_getSecondaryFile(uint32_t index) const
{
    // The pointer belongs to the list and holds only until the next m_addSecondaryFile, which may
    // move the strings. An index past the end gives null, so a caller can count up until then.
    return index < d->secondaryFiles.size() ? d->secondaryFiles[index].c_str() : nullptr;
}

// ---------------------------------------------------------------------------

void CAMediaFile::__Dump()
{
    ErrOut("CAMediaFile type %u '%s' open %d video 0x%X audio 0x%X info 0x%X secondary %u",
           m_dwFileType, m_szFileName, m_fOpen ? 1 : 0, m_dwVidChan, m_dwAudChan, m_dwInfChan,
           m_totalSecondaryFiles());
}
