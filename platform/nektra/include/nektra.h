/*
 * nektra - the product family's codec library, decoder interface.
 *
 * A codec handle turns one compressed frame into one picture:
 *
 *   KVCODEC codec = kvcodecOpen(KVCODEC_DECODE, KVCODEC_FOURCC_WEBP, 0, fileType);
 *   codecSetColorSpace(codec, KVCODEC_COLOR_BGRA_BOTTOM_UP);
 *   codecSetPrivateData(codec, &videoRecord, &recordBytes);  // HKXVIDEO
 *   codecSetItem(codec, KVCODEC_ITEM_WIDTH, width);
 *   codecSetItem(codec, KVCODEC_ITEM_HEIGHT, height);
 *   codecConvert(codec, source, target, &bytes);
 *   kvcodecClose(codec);
 *
 * Decoding (KVCODEC_FOURCC_WEBP): the source frame's buffer holds one
 * complete WebP still (RIFF record) of dataSize bytes. The picture is written
 * into the target frame's buffer as 32-bit pixels in B, G, R, A byte order,
 * rows bottom-up (or top-down, by the colour space) without gaps (width x 4
 * bytes per row), and the target's dataSize and *bytes receive
 * width x height x 4.
 *
 * The picture size comes from the bitstream. When a width or height item
 * has been set, a bitstream of another size is refused, so a caller that
 * sized its target from those items is never overrun; a target buffer
 * smaller than the picture is refused too.
 *
 * Results: 0 on success, a nonzero KVCODEC_E_* code on failure (the target's
 * dataSize is then 0). A handle is used by one thread at a time; different
 * handles are independent.
 *
 * Link with -lnektra.
 */
#ifndef NEKTRA_H
#define NEKTRA_H

#include <dframe.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NEKTRA_API __attribute__((visibility("default")))

typedef struct NektraCodec *KVCODEC;

/* Direction of kvcodecOpen. */
#define KVCODEC_DECODE 0u

/* Compression code of WebP stills, as the family writes it in format records. */
#define KVCODEC_FOURCC_WEBP 0x77656270u

/* Colour spaces of codecSetColorSpace: 32-bit B, G, R, A pixels. */
#define KVCODEC_COLOR_BGRA_BOTTOM_UP 0u
#define KVCODEC_COLOR_BGRA_TOP_DOWN 1u

/* Items of codecSetItem. */
#define KVCODEC_ITEM_HEIGHT 2u
#define KVCODEC_ITEM_WIDTH 3u

/* Results. */
#define KVCODEC_E_ARGUMENT 0xE8023014u    /* null handle, frame or buffer */
#define KVCODEC_E_UNSUPPORTED 0xE8023019u /* colour space, item or record not handled */
#define KVCODEC_E_BITSTREAM 0xE802300Eu   /* the source is no decodable still */
#define KVCODEC_E_SIZE 0xE8023003u        /* picture size differs from the items */
#define KVCODEC_E_TARGET 0xE8024016u      /* target buffer too small */

/*
 * Opens a codec: direction KVCODEC_DECODE and a compression code the library
 * decodes (KVCODEC_FOURCC_WEBP). flags: pass 0. fileType names the caller's
 * file type and is kept for its log lines. NULL when the code is not
 * supported or memory runs out.
 */
NEKTRA_API KVCODEC kvcodecOpen(uint32_t direction, uint32_t fourcc, uint32_t flags,
                               uint32_t fileType);

/* Releases the codec. NULL is accepted. Returns 0. */
NEKTRA_API uint32_t kvcodecClose(KVCODEC codec);

/* Chooses the picture layout of the output (KVCODEC_COLOR_BGRA_*); a new
 * codec delivers bottom-up rows. */
NEKTRA_API uint32_t codecSetColorSpace(KVCODEC codec, uint32_t colorSpace);

/*
 * Describes the pictures to come with a video format record (HKXVIDEO);
 * *length is the record's size and must be at least HKXVIDEO_BYTES. Width
 * and height (absolute) of the record become the expected picture size.
 */
NEKTRA_API uint32_t codecSetPrivateData(KVCODEC codec, const void *data, const uint32_t *length);

/* Sets one item: KVCODEC_ITEM_WIDTH or KVCODEC_ITEM_HEIGHT (0 = not checked). */
NEKTRA_API uint32_t codecSetItem(KVCODEC codec, uint32_t item, uint32_t value);

/* Decodes source into target as described above; *bytes (may be NULL)
 * receives the picture's byte count. */
NEKTRA_API uint32_t codecConvert(KVCODEC codec, DFRAME *source, DFRAME *target, uint32_t *bytes);

#ifdef __cplusplus
}
#endif

#endif
