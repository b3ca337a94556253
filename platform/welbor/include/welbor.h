/*
 * libwelbor: the media-file library.
 *
 * Opens media files by type through plug-ins (shared objects "kvx_*.so")
 * that it finds at run time, and reads and writes frames through them. A file
 * is reached through the handle mfOpen returns; every mf function takes that
 * handle. Results are 0 for success unless a function says otherwise.
 *
 * Plug-in folders, searched once on first use, in this order:
 *  1. the folder that holds libwelbor.so itself;
 *  2. the folder named by the configuration-store string "PluginPath" under
 *     "Orvanta\Advanced" (absent: nothing further).
 * A plug-in whose file name was already loaded from an earlier folder is
 * skipped. Files are probed against the plug-ins in a fixed order: those
 * whose file-name patterns match the file's extension first, then the
 * others, each group in file-name order.
 *
 * The plug-ins name FFmpeg functions without linking them and find them in
 * the process: the library loads FFmpeg (libavcodec, libavutil) into the
 * process's global scope when it first loads the plug-ins, and not before,
 * so a process that never opens a media file does not load FFmpeg.
 */
#ifndef WELBOR_H
#define WELBOR_H

#include <dframe.h>
#include <hkxrecords.h>
#include <mediacmd.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WELBOR_API __attribute__((visibility("default")))

/* Interface version a plug-in must answer to be used. */
#define MF_PLUGIN_INTERFACE_VERSION 23
/* Longest path the library records, with its terminating NUL. */
#define MF_MAX_PATH 4096
/* Size of the text buffer mfGetFileTypeInfo fills. */
#define MF_TYPE_TEXT_BYTES 256

/* The answer of an item, codec or read request a media file does not handle
 * or cannot carry out. */
#define MF_NOT_HANDLED 0xFFFFFFFFu

/* Error codes of the family's common set used by the library and the
 * plug-ins. */
#define MF_E_ALLOC 0xE8022007u
#define MF_E_BAD_FORMAT 0xE8023003u
#define MF_E_OPEN_FAILED 0xE802300Cu
#define MF_E_READ_FAILED 0xE802300Eu
#define MF_E_WRITE_FAILED 0xE802300Fu
#define MF_E_BAD_ARGUMENT 0xE8023014u
#define MF_E_NO_RECORD 0xE8023026u
#define MF_E_READ_COUNT 0xE8024015u
#define MF_E_FRAME_SIZE 0xE8024018u

/* Windows-style open arguments, passed through to the plug-ins literally. */
#define MF_ACCESS_READ 0x80000000u
#define MF_ACCESS_WRITE 0x40000000u
#define MF_CREATE_NEW 1u
#define MF_CREATE_ALWAYS 2u
#define MF_OPEN_EXISTING 3u
#define MF_ATTRIBUTE_NORMAL 0x80u

/* Request word of Read/Write: low byte kind, plus the location flag. */
#define MF_KIND_AUDIO 0u
#define MF_KIND_VIDEO 1u
#define MF_KIND_INFO 4u
#define MF_REQUEST_LOCATION 0x8000000u

/* Format record of a plug-in, 56 bytes, as xCheckVersionAndFile copies it. */
typedef struct MFFORMATINFO {
    uint32_t fileType;
    uint32_t zero;
    const char *filter;     /* "*.ext;*.ext2" */
    const char *shortName;
    const char *longName;
    uint32_t typeFlags;
    uint32_t typeFlags2;
    uint8_t reserved[16];
} MFFORMATINFO;

struct _SECURITY_ATTRIBUTES;
struct _OVERLAPPED;
struct MFFILE;
/* An open media file; NULL is no file. */
typedef struct MFFILE *HMFFILE;

/* Set to 1 to ask long loads (header walks, indexing) to stop. */
WELBOR_API extern volatile uint32_t gdwAbortMediaFileLoad;

/* Opens or creates a media file. fileType 0 lets the library choose: by
 * probing for a file opened for reading, by the name's extension for one
 * being created. Returns NULL on failure (logged). */
WELBOR_API HMFFILE mfOpen(const char *path, uint32_t access, uint32_t share,
                          struct _SECURITY_ATTRIBUTES *security, uint32_t disposition,
                          uint32_t attributes, uint32_t fileType);
/* Closes and destroys the file's object; NULL is ignored. */
WELBOR_API uint32_t mfClose(HMFFILE file);

WELBOR_API uint32_t mfSetFileInfo(HMFFILE file, uint32_t index, HKXSYSTEM *sys,
                                  HKXVIDEO *video, HKXAUDIO *audio, HKXINFO *info);
WELBOR_API uint32_t mfSetSysInfo(HMFFILE file, uint32_t index, HKXSYSTEM *sys,
                                 HKXVIDEO *video, HKXAUDIO *audio, HKXINFO *info);
WELBOR_API uint32_t mfGetFileInfo(HMFFILE file, uint32_t channel, HKXSYSTEM *sys,
                                  HKXVIDEO *video, HKXAUDIO *audio, HKXINFO *info);
WELBOR_API uint32_t mfChannels(HMFFILE file, uint32_t *videoMask, uint32_t *audioMask,
                               uint32_t *infoMask);

/* Read (frame, count, channels, request, frame record, overlapped); without a
 * frame record the answer is the buffer size a caller should offer. */
WELBOR_API uint32_t mfReadFrame(HMFFILE file, uint32_t frame, uint32_t count,
                                uint32_t channels, uint32_t request, DFRAME *record,
                                struct _OVERLAPPED *overlapped);
/* WriteUnc (frame, count, channels, request, frame record, overlapped, format). */
WELBOR_API uint32_t mfWriteFrameUnc(HMFFILE file, uint32_t frame, uint32_t count,
                                    uint32_t channels, uint32_t request, DFRAME *record,
                                    struct _OVERLAPPED *overlapped, uint32_t format);
WELBOR_API uint32_t mfSetMode(HMFFILE file, MEDIACMD *cmd);

/* Called by a plug-in object after a successful open: registers the object
 * under the file name so the library can tell which object serves a name. */
WELBOR_API uint32_t mfSetMediaInfo(const char *fileName, void *object);

/* Writes the file-name pattern text of a file type ("*.wav") into text
 * (MF_TYPE_TEXT_BYTES); shortName and longName (MF_TYPE_TEXT_BYTES each) and
 * the two flag words are optional. 0, or -1 for an unknown type (nothing
 * written). */
WELBOR_API uint32_t mfGetFileTypeInfo(uint32_t fileType, char *text, char *shortName,
                                      char *longName, uint32_t *typeFlags,
                                      uint32_t *typeFlags2);

/* Lists the loaded plug-ins' format records: the record of the given index
 * (0 on) and the path of the plug-in that gave it. 0, or -1 past the last. */
WELBOR_API uint32_t mfEnumFileTypes(uint32_t index, MFFORMATINFO *record,
                                    char *pluginPath, size_t pluginPathBytes);

#ifdef __cplusplus
}
#endif

#endif
