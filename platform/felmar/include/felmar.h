/*
 * libfelmar: the board layer. Opens capture and playback channels and carries
 * out MEDIACMD blocks on them, answering in the same block.
 *
 * Handles are 64-bit; 0 is never a channel. Operations that may change the
 * handle take its address. Every operation may be called from any thread.
 * Results are 0 for success and -1 for failure unless stated otherwise.
 */
#ifndef FELMAR_H
#define FELMAR_H

#include <dframe.h>
#include <hkxrecords.h>
#include <mcvalues.h>
#include <mediacmd.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FELMAR_API __attribute__((visibility("default")))

/* avOpen flags */
#define AV_OPEN_CAPTURE 0x700u     /* the installed board */
#define AV_OPEN_NAMED 0x1000u      /* with 0x700: a network source or back end named by name */
#define AV_OPEN_PLAYBACK 0x4000u

/* Transport states answered by avStatus and MCMD_STATUS. */
#define AV_STATE_PLAY 2
#define AV_STATE_PAUSE 3
#define AV_STATE_STOP 4

/* avGetInfo kinds */
#define AV_INFO_AUDIO 0
#define AV_INFO_VIDEO 1

/* Selects the board family that the next avOpen uses. */
FELMAR_API int avSetActiveBoard(uint32_t board);
FELMAR_API uint32_t avGetActiveBoard(void);

/* The back ends the board layer offers: count names (UTF-8, zero-terminated)
 * and their board types, in the order they are offered. */
typedef struct AV_BOARD_LIST {
    uint32_t count;
    char **names;
    uint32_t *types;
} AV_BOARD_LIST;

/* Fills the list (0) or leaves it empty (-1); free it with avReleaseAllBoards. */
FELMAR_API int avGetAllBoards(AV_BOARD_LIST *list);
FELMAR_API void avReleaseAllBoards(AV_BOARD_LIST *list);

/* Opens a channel: a handle, 0 on failure. name is UTF-8 or null. */
FELMAR_API uint64_t avOpen(uint32_t videoMask, uint32_t audioMask, uint32_t flags,
                           const char *name, uint32_t reserved1, uint32_t reserved2,
                           uint32_t reserved3);
/* Closes the channel and zeroes *handle. */
FELMAR_API int avClose(uint64_t *handle);
/* Writes the channel's video, audio and information masks (null: skipped). */
FELMAR_API int avChannels(uint64_t *handle, uint32_t *videoMask, uint32_t *audioMask,
                          uint32_t *infoMask);
/* Fills an HKXVIDEO (kind AV_INFO_VIDEO) or HKXAUDIO (AV_INFO_AUDIO) record
 * with the current format of the channel. */
FELMAR_API int avGetInfo(uint64_t *handle, uint32_t mask, uint32_t kind, void *record);
/* Carries out the block; the answer is in the block. Result: the answer's
 * size in bytes, or -1 when the block is refused (no channel, bad tag or
 * size, unknown command) or the value is unsupported (value -1). */
FELMAR_API int64_t avSetMode(uint64_t *handle, MEDIACMD *cmd);
/* Fills the information of the latest frame. */
FELMAR_API int avFrame(uint64_t handle, uint32_t videoMask, uint32_t frame, FRAME_INFO *info,
                       uint32_t flags);
/* The transport state (AV_STATE_...), -1 for no channel. */
FELMAR_API int avStatus(uint64_t handle, uint32_t videoMask, uint32_t flags);
/*
 * Playback channels: avOpen with AV_OPEN_PLAYBACK in the flags opens one
 * (videoMask is then its channel number, 0 included). Set the signal format
 * (MCV_SIGNAL_FORMAT) and the frame record (avSetInfo, kind AV_INFO_VIDEO:
 * width, height, UYVY) and send MCMD_PLAY; then take a record with
 * avGetPlayFrame, fill its buffer with one UYVY frame and its frame number,
 * and queue it with avPutPlayFrame, which takes the record back. A record
 * taken and not queued returns to the channel when it closes.
 * Results: 0 on success, nonzero otherwise.
 */
#define AV_OPEN_PLAYBACK 0x4000u
FELMAR_API int avSetInfo(uint64_t *handle, uint32_t mask, uint32_t kind, void *record);
FELMAR_API int avGetPlayFrame(uint64_t *handle, uint32_t mask, uint32_t kind, DFRAME **frame,
                              uint32_t bytes);
FELMAR_API int avPutPlayFrame(uint64_t *handle, uint32_t mask, uint32_t kind, DFRAME *frame,
                              uint32_t flags);
/* Compiles the display shaders in the current OpenGL context. */
FELMAR_API int kvAvHalCompileShaders(void);

#ifdef __cplusplus
}
#endif

#endif
