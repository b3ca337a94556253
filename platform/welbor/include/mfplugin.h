/*
 * The media-file plug-in contract: the three C entry points every plug-in
 * ("kvx_*.so") exports and the library binds by name.
 *
 * xCheckVersionAndFile (path, indexOrFlags, out):
 *   path NULL, indexOrFlags 0xFFFFFFFF: version query; *out (when not NULL)
 *     receives the number of format records; returns
 *     MF_PLUGIN_INTERFACE_VERSION.
 *   path NULL, out not NULL: copies record indexOrFlags (an MFFORMATINFO,
 *     so out points to a record, not an int) and returns 0, or returns
 *     MF_E_NO_RECORD past the last record.
 *   otherwise: file probe with flags; 0 takes the file, -1 refuses it.
 * xMediaFile (object, command, data): object commands
 *   (CAMediaFile::mfxfcn); returns the object, 0 or a 32-bit result.
 * xValidateFile (): 0.
 */
#ifndef WELBOR_MFPLUGIN_H
#define WELBOR_MFPLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MF_ENTRY_CHECK "xCheckVersionAndFile"
#define MF_ENTRY_MEDIA_FILE "xMediaFile"
#define MF_ENTRY_VALIDATE "xValidateFile"
/* Exported by plug-ins that decode through FFmpeg: 1 while they may call it. */
#define MF_SYMBOL_HAVE_FFMPEG "gfHaveFFMpeg"

/* Probe flag: take the file without looking at it (plug-ins that honour it). */
#define MF_PROBE_UNSEEN 0x40000000u
/* Version query marker of indexOrFlags. */
#define MF_QUERY_VERSION 0xFFFFFFFFu
/* Result of xMediaFile commands 0x7FFFFFFE/0x7FFFFFFF without object or buffer. */
#define MF_X_NO_TARGET ((intptr_t)-33)

typedef int32_t (*MfCheckVersionAndFileFn)(const char *path, uint32_t indexOrFlags, int *out);
typedef intptr_t (*MfMediaFileFn)(void *object, uint32_t command, void *data);
typedef int32_t (*MfValidateFileFn)(void);

#ifdef __cplusplus
}
#endif

#endif
