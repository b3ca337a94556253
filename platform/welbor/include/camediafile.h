/*
 * CAMediaFile: base class of every media-file object a plug-in creates.
 *
 * Contract for subclasses:
 * - The library calls an object from one thread at a time (the caller of the
 *   mf functions); an object that starts threads of its own guards what they
 *   share itself. forbid()/permit() hold the object's own recursive lock for
 *   callers that need several calls to be one step.
 * - The order of the virtual operations below is the interface between the
 *   library and plug-ins built on their own: never insert, remove or reorder
 *   one. Slot numbers are given in the comments.
 * - A subclass implements Open and Close at least. Open records its
 *   arguments with m_setOpen before it touches a file, asks m_fCreateFile
 *   whether it creates, and after a successful open registers itself with
 *   mfSetMediaInfo. Close calls m_setClose. The destructor of a subclass
 *   closes what it opened.
 * - The protected members are the base's state that the plug-ins read and
 *   fill directly: file name and open arguments, type, channel masks, file
 *   handle, format records and stream holders.
 * - MFXCmd is not meant to be overridden: it turns command 1 into Open and
 *   command 2 into Close. Close reads nothing of its request record.
 * - Clip-information records own their texts: they are copied with
 *   hkxInfoSet, so a record handed to GetFileInfo must be zeroed or own its
 *   texts.
 */
#ifndef WELBOR_CAMEDIAFILE_H
#define WELBOR_CAMEDIAFILE_H

#include "welbor.h"

#include <zedarezadu.h>

#include <memory>

struct CODEC_DESCRIPTION;

/* Most per-object stream slots the base keeps. */
#define MF_MAX_VIDEO_STREAMS 16
#define MF_MAX_AUDIO_STREAMS 64
/* Sector size assumed for unbuffered transfers. */
#define MF_SECTOR_BYTES 4096u

/* Kind word of a stream holder. */
#define MF_STREAM_VIDEO 0x10u
#define MF_STREAM_AUDIO 0x100u
/* An unset position word. */
#define MF_NO_POSITION 0xFFFFFFFFu

/* One stream (a video channel or an audio pair) of an object: its own copy of
 * the format record from byte 12, and the read or write position words. */
#pragma pack(push, 4)
typedef struct tagMFSTREAMHOLDER {
    uint32_t kind;       /* MF_STREAM_VIDEO or MF_STREAM_AUDIO */
    uint32_t channels;   /* audio channels of the stream (1 or 2), 1 for video */
    uint32_t length;     /* frames (video) or samples (audio) */
    union {
        HKXVIDEO video;
        HKXAUDIO audio;
    };
    uint32_t position;   /* last position read or written */
    uint32_t count;      /* data size or count of the last transfer */
    uint32_t next;       /* next position, used for frame MF_NO_POSITION */
    uint32_t frames;     /* frames transferred so far */
    uint32_t bufferHint; /* bytes a caller should offer for one transfer */
} MFSTREAMHOLDER;
#pragma pack(pop)
static_assert(offsetof(MFSTREAMHOLDER, video) == 12, "record copy at byte 12");

/* Open request carried by MFXCmd command 1. The first word is the file type
 * the object is constructed with; the rest belongs to the library. */
typedef struct MFXCmdV1 {
    uint32_t fileType;
    uint32_t access;
    uint32_t share;
    uint32_t disposition;
    uint32_t attributes;
    uint32_t flags;
    struct _SECURITY_ATTRIBUTES *security;
    const char *fileName;
} MFXCmdV1;

/* Audio layouts m_audioGetSize and m_audioConvert deliver. */
enum {
    MF_AUDIO_S32 = 0, /* signed 32-bit, left-aligned, interleaved */
    MF_AUDIO_S16 = 1  /* signed 16-bit, interleaved */
};

class WELBOR_API CAMediaFile
{
public:
    enum mfxfcn : uint32_t {
        MFX_CREATE = 0,
        MFX_OPEN = 1,
        MFX_CLOSE = 2,
        MFX_DESTROY = 0x7FFFFFFD,
        MFX_GET_OPEN_FLAGS = 0x7FFFFFFE,
        MFX_GET_FILE_NAME = 0x7FFFFFFF
    };

    explicit CAMediaFile(uint32_t fileType);
    CAMediaFile(const CAMediaFile &) = delete;
    CAMediaFile &operator=(const CAMediaFile &) = delete;

    virtual ~CAMediaFile(); // 0, 1
    virtual uint32_t Open(const char *name, uint32_t access, uint32_t share,
                          _SECURITY_ATTRIBUTES *security, uint32_t disposition,
                          uint32_t attributes, uint32_t flags); // 2
    virtual uint32_t Close(); // 3

    virtual uint32_t Channels(uint32_t *video, uint32_t *audio, uint32_t *info); // 4
    virtual uint32_t AudChan() { return m_dwAudChan; } // 5
    virtual uint32_t VidChan() { return m_dwVidChan; } // 6
    virtual uint32_t InfChan() { return m_dwInfChan; } // 7

    virtual uint32_t GetFileInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                 HKXAUDIO *audio, HKXINFO *info); // 8
    virtual uint32_t SetFileInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                 HKXAUDIO *audio, HKXINFO *info); // 9
    virtual uint32_t GetSysInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                HKXAUDIO *audio, HKXINFO *info); // 10
    virtual uint32_t SetSysInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                HKXAUDIO *audio, HKXINFO *info); // 11

    virtual uint32_t SetMode(MEDIACMD *cmd); // 12
    virtual int GetActive(); // 13
    virtual uint32_t SetActive(int active, int flags); // 14

    virtual uint32_t WriteUnc(uint32_t frame, uint32_t count, uint32_t channels,
                              uint32_t request, DFRAME *record, _OVERLAPPED *overlapped,
                              uint32_t format); // 15
    virtual uint32_t ReadUnc(uint32_t frame, uint32_t count, uint32_t channels,
                             uint32_t request, DFRAME *record, _OVERLAPPED *overlapped,
                             uint32_t format); // 16
    virtual uint32_t Write(uint32_t frame, uint32_t count, uint32_t channels,
                           uint32_t request, DFRAME *record, _OVERLAPPED *overlapped); // 17
    virtual uint32_t Read(uint32_t frame, uint32_t count, uint32_t channels,
                          uint32_t request, DFRAME *record, _OVERLAPPED *overlapped); // 18

    virtual int GetOverlappedResult(_OVERLAPPED *overlapped, uint32_t *bytes, int wait); // 19
    virtual int GetOverlappedResult(int64_t handle, _OVERLAPPED *overlapped,
                                    uint32_t *bytes, int wait); // 20
    virtual uint32_t Status(uint32_t what, uint32_t flags); // 21
    virtual uint32_t Length(); // 22
    virtual uint32_t GetCurFrame(); // 23
    virtual uint32_t FindKeyFrame(uint32_t channels, uint32_t request, uint32_t frame,
                                  uint32_t direction); // 24

    virtual uint32_t OpenCopyFileInfo() // 25
    {
        return static_cast<uint32_t>(hkxInfoSet(&m_info[1], &m_info[0]));
    }
    virtual uint32_t Rename(const char *name, uint32_t flags); // 26
    virtual uint32_t Move(const char *name, uint32_t flags); // 27
    virtual uint32_t Copy(const char *name, uint32_t flags); // 28
    virtual uint32_t Alias(const char *name, uint32_t flags); // 29
    virtual uint32_t Delete(uint32_t flags); // 30

    virtual uint32_t GetCodecs(uint32_t kind, uint32_t index, char *name, char *description,
                               uint32_t *value1, uint32_t *value2); // 31
    virtual uint32_t GetCodecOptions(uint32_t kind, uint32_t codec, uint32_t option,
                                     uint32_t *type, uint32_t *minimum, uint32_t *maximum,
                                     char *name, char *units, uint32_t *flags); // 32
    virtual uint32_t SetCodecOption(uint32_t kind, uint32_t codec, uint32_t item,
                                    uint32_t value, CODEC_DESCRIPTION *description); // 33

    virtual uint32_t GetItem(uint32_t item); // 34
    virtual uint32_t GetAudItem(uint32_t channel, uint32_t item); // 35
    virtual uint32_t SetItem(uint32_t item, uint32_t value); // 36
    virtual uint32_t SetGraphicItem(uint32_t graphic, uint32_t item, uint32_t value); // 37
    virtual uint32_t SetAudioItem(uint32_t channel, uint32_t item, uint32_t value,
                                  uint32_t flags); // 38

    virtual uint32_t InstanceData(void *data); // 39
    virtual uint32_t forbid(); // 40
    virtual uint32_t permit(); // 41
    virtual uint32_t MFXCmd(mfxfcn command, MFXCmdV1 *request); // 42
    virtual uint32_t GetPreferredAudType(); // 43

    // Separate audio file: the base has none.
    virtual uint32_t SepAudOpen(const char *name, uint32_t access, uint32_t share,
                                _SECURITY_ATTRIBUTES *security, uint32_t disposition,
                                uint32_t attributes, uint32_t flags); // 44
    virtual uint32_t SepAudClose(); // 45
    virtual uint32_t SepAudChannels(uint32_t *video, uint32_t *audio, uint32_t *info); // 46
    virtual uint32_t SepAudGetFileInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                       HKXAUDIO *audio, HKXINFO *info); // 47
    virtual uint32_t SepAudSetFileInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                       HKXAUDIO *audio, HKXINFO *info); // 48
    virtual uint32_t SepAudGetSysInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                      HKXAUDIO *audio, HKXINFO *info); // 49
    virtual uint32_t SepAudSetSysInfo(uint32_t index, HKXSYSTEM *sys, HKXVIDEO *video,
                                      HKXAUDIO *audio, HKXINFO *info); // 50
    virtual uint32_t SepAudSetMode(MEDIACMD *cmd); // 51
    virtual uint32_t SepAudSetActive(int active, int flags); // 52
    virtual uint32_t SepAudWriteUnc(uint32_t frame, uint32_t count, uint32_t channels,
                                    uint32_t request, DFRAME *record,
                                    _OVERLAPPED *overlapped, uint32_t format); // 53
    virtual uint32_t SepAudReadUnc(uint32_t frame, uint32_t count, uint32_t channels,
                                   uint32_t request, DFRAME *record,
                                   _OVERLAPPED *overlapped, uint32_t format); // 54
    virtual uint32_t SepAudWrite(uint32_t frame, uint32_t count, uint32_t channels,
                                 uint32_t request, DFRAME *record,
                                 _OVERLAPPED *overlapped); // 55
    virtual uint32_t SepAudRead(uint32_t frame, uint32_t count, uint32_t channels,
                                uint32_t request, DFRAME *record,
                                _OVERLAPPED *overlapped); // 56
    virtual int SepAudGetOverlappedResult(_OVERLAPPED *overlapped, uint32_t *bytes,
                                          int wait); // 57
    virtual uint32_t SepAudStatus(uint32_t what, uint32_t flags); // 58
    virtual uint32_t SepAudRename(const char *name, uint32_t flags); // 59
    virtual uint32_t SepAudMove(const char *name, uint32_t flags); // 60
    virtual uint32_t SepAudCopy(const char *name, uint32_t flags); // 61
    virtual uint32_t SepAudAlias(const char *name, uint32_t flags); // 62
    virtual uint32_t SepAudDelete(uint32_t flags); // 63

    // Closed-caption and time-code side files: the base has none.
    virtual uint32_t ccOpenFile(char *name, uint32_t flags); // 64
    virtual uint32_t ccCreateFile(char *name, uint32_t flags); // 65
    virtual uint32_t ccCloseFile(); // 66
    virtual uint32_t ccReadFile(DFRAME *record); // 67
    virtual uint32_t ccWriteFile(DFRAME *record); // 68
    virtual uint32_t ccPluginCanWriteCC(); // 69
    virtual uint32_t tcOpenFile(char *name, uint32_t flags); // 70
    virtual uint32_t tcCreateFile(char *name, uint32_t flags); // 71
    virtual uint32_t tcCloseFile(); // 72
    virtual uint32_t tcReadFile(DFRAME *record); // 73
    virtual uint32_t tcWriteFile(DFRAME *record); // 74

    virtual uint32_t m_GetFileType() { return m_dwFileType; } // 75
    virtual uint32_t m_GetfccCodec() // 76
    {
        return m_vid.compression ? m_vid.compression : m_vid.handler;
    }
    virtual uint32_t m_GetOpenFlags() { return m_dwOpenFlags; } // 77
    virtual uint32_t m_SetOpenFlags(uint32_t flags) { return m_dwOpenFlags = flags; } // 78
    virtual void m_SetFileType(uint32_t fileType) { m_dwFileType = fileType; } // 79
    virtual uint32_t m_getFileType() { return m_dwFileType; } // 80
    virtual int64_t m_GetHandle() { return m_hFile; } // 81
    virtual uint32_t m_GetCodecPrivateData(HKXVIDEO **video, uint32_t *bytes); // 82
    virtual uint32_t m_SetCodecPrivateData(HKXVIDEO *video, uint32_t *bytes); // 83
    virtual void __Dump(); // 84

    // Base services for the plug-ins (not virtual).
    void m_setOpen(const char *name, uint32_t access, uint32_t share,
                   _SECURITY_ATTRIBUTES *security, uint32_t disposition, uint32_t attributes,
                   uint32_t flags);
    bool m_fCreateFile() const;
    void m_setClose();
    // The name recorded by m_setOpen (at most MF_MAX_PATH bytes with its NUL).
    const char *m_getFileName() const { return m_szFileName; }

    MFSTREAMHOLDER *m_AllocAStream();
    void m_FreeAStream(MFSTREAMHOLDER *holder);
    // Frees every holder in the video and audio slots and empties them.
    void m_FreeAllStreams();

    uint32_t m_addSecondaryFile(const char *path);
    uint32_t m_totalSecondaryFiles() const;
    const char *m_getSecondaryFile(uint32_t index) const;

    void m_recalcAudio();
    uint32_t m_audioGetSize(uint32_t samples, uint32_t layout) const;
    uint32_t m_audioConvert(DFRAME *record, uint32_t layout) const;

protected:
    char m_szFileName[MF_MAX_PATH];
    uint32_t m_dwAccess;
    uint32_t m_dwShare;
    _SECURITY_ATTRIBUTES *m_pSecurity;
    uint32_t m_dwDisposition;
    uint32_t m_dwAttributes;
    uint32_t m_dwOpenFlags;
    uint32_t m_dwFileType;

    uint32_t m_dwVidChan;
    uint32_t m_dwAudChan;
    uint32_t m_dwInfChan;

    int64_t m_hFile;           // -1 when no file is open
    uint64_t m_qwFileSize;
    uint32_t m_dwSectorSize;

    HKXSYSTEM m_sys;
    HKXVIDEO m_vid;
    HKXAUDIO m_aud;
    HKXINFO m_info[2];         // clip information: current and copy; owns its texts

    MFSTREAMHOLDER *m_pVidStream[MF_MAX_VIDEO_STREAMS];
    MFSTREAMHOLDER *m_pAudStream[MF_MAX_AUDIO_STREAMS]; // one per audio pair

    // Audio samples per video frame as a fraction with a running carry.
    uint64_t m_qwSpfNumerator;
    uint64_t m_qwSpfDenominator;
    uint64_t m_qwSpfCarry;
    uint32_t m_dwSpfLastFrame;
    uint64_t m_qwSpfTotal;

    // Stored audio layout, kept by m_recalcAudio.
    uint32_t m_dwAudioChannels;
    uint32_t m_dwAudioBytesPerSample;
    uint32_t m_dwAudioBits;

private:
    struct Private;
    std::unique_ptr<Private> d;
    bool m_fOpen; // between m_setOpen and m_setClose
};

#endif
