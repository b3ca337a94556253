/*
 * The product family's frame record. One DFRAME carries one frame (video
 * picture, a run of audio samples or a location answer) between the
 * media-file library, its plug-ins and the board layer.
 *
 * Two sizes exist. The full record is DFRAME_BYTES long; the location and
 * reference queries of the plug-ins write a file name of up to 4096 bytes at
 * byte 8428 and therefore refuse any other size. The short form
 * (DFRAME_SHORT_BYTES) ends after the position word and is what the frame
 * allocator and the UI stream hand around; its `size` field says which form a
 * record is. Offsets below are the interface's and are checked at compile
 * time; the record is packed to 4 bytes, so 64-bit fields may sit at offsets
 * that are not multiples of 8.
 */
#ifndef HKX_DFRAME_H
#define HKX_DFRAME_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DFRAME_BYTES 12524u
#define DFRAME_SHORT_BYTES 8480u
#define DFRAME_CAPTION_BYTES 8188u
#define DFRAME_NAME_OFFSET 8428u
#define DFRAME_NAME_BYTES (DFRAME_BYTES - DFRAME_NAME_OFFSET)

/* flags: picture kinds of a video frame */
enum {
    DFRAME_FLAG_PICTURE_TYPE = 0x2000000, /* the kind bits below are valid */
    DFRAME_FLAG_KEY = 0x10000000,         /* key (intra) picture */
    DFRAME_FLAG_PREDICTED = 0x20000000,   /* forward-predicted picture */
    DFRAME_FLAG_BIDIRECTIONAL = 0x80000000u
};

/* position word */
enum {
    DFRAME_POS_FIRST = 2,
    DFRAME_POS_LAST = 4
};

#pragma pack(push, 4)
typedef struct DFRAME {
    uint8_t reserved0[24];
    uint32_t size;          /* 24: DFRAME_BYTES or DFRAME_SHORT_BYTES */
    uint32_t flags;         /* 28 */
    uint32_t framesLeft;    /* 32: frames or samples left, repeat count */
    uint32_t frame;         /* 36: frame or first sample */
    uint32_t timeCode;      /* 40: time code (or frame number copy) */
    uint32_t reserved44;
    uint32_t altTimeCode;   /* 48: alternate time code */
    uint8_t reserved52[20];
    uint32_t captionKind;   /* 72 */
    uint32_t captionCount;  /* 76: bytes from captionMark on */
    uint32_t captionMark;   /* 80: 0x80808080 when captions follow */
    uint8_t captionData[DFRAME_CAPTION_BYTES]; /* 84 */
    uint64_t ancillary;     /* 8272 */
    uint32_t ancillaryCount; /* 8280 */
    uint8_t reserved8284[128];
    uint32_t reorderRef;    /* 8412: reorder value of a reference answer */
    uint64_t fileOffset;    /* 8416: where the data lies (location form) */
    uint32_t length;        /* 8424: bytes there (location form) */
    union {
        /* data form */
        struct {
            uint8_t *buffer;     /* 8428 */
            uint32_t bufferSize; /* 8436 */
            uint32_t dataSize;   /* 8440 */
            uint64_t reorder;    /* 8444 */
            uint32_t position;   /* 8452: DFRAME_POS_FIRST / DFRAME_POS_LAST */
            uint8_t reserved8456[24];
        };
        /* location form: the file that holds the data (full record only) */
        char fileName[DFRAME_NAME_BYTES];
    };
} DFRAME;
#pragma pack(pop)

#ifdef __cplusplus
}
#endif

#ifndef HKX_STATIC_ASSERT
#ifdef __cplusplus
#define HKX_STATIC_ASSERT static_assert
#else
#define HKX_STATIC_ASSERT _Static_assert
#endif
#endif
HKX_STATIC_ASSERT(sizeof(DFRAME) == DFRAME_BYTES, "DFRAME is 12524 bytes");
HKX_STATIC_ASSERT(offsetof(DFRAME, size) == 24, "size");
HKX_STATIC_ASSERT(offsetof(DFRAME, flags) == 28, "flags");
HKX_STATIC_ASSERT(offsetof(DFRAME, framesLeft) == 32, "framesLeft");
HKX_STATIC_ASSERT(offsetof(DFRAME, frame) == 36, "frame");
HKX_STATIC_ASSERT(offsetof(DFRAME, timeCode) == 40, "timeCode");
HKX_STATIC_ASSERT(offsetof(DFRAME, altTimeCode) == 48, "altTimeCode");
HKX_STATIC_ASSERT(offsetof(DFRAME, captionKind) == 72, "captionKind");
HKX_STATIC_ASSERT(offsetof(DFRAME, captionCount) == 76, "captionCount");
HKX_STATIC_ASSERT(offsetof(DFRAME, captionMark) == 80, "captionMark");
HKX_STATIC_ASSERT(offsetof(DFRAME, captionData) == 84, "captionData");
HKX_STATIC_ASSERT(offsetof(DFRAME, ancillary) == 8272, "ancillary");
HKX_STATIC_ASSERT(offsetof(DFRAME, ancillaryCount) == 8280, "ancillaryCount");
HKX_STATIC_ASSERT(offsetof(DFRAME, reorderRef) == 8412, "reorderRef");
HKX_STATIC_ASSERT(offsetof(DFRAME, fileOffset) == 8416, "fileOffset");
HKX_STATIC_ASSERT(offsetof(DFRAME, length) == 8424, "length");
HKX_STATIC_ASSERT(offsetof(DFRAME, buffer) == 8428, "buffer");
HKX_STATIC_ASSERT(offsetof(DFRAME, fileName) == DFRAME_NAME_OFFSET, "fileName");
HKX_STATIC_ASSERT(offsetof(DFRAME, bufferSize) == 8436, "bufferSize");
HKX_STATIC_ASSERT(offsetof(DFRAME, dataSize) == 8440, "dataSize");
HKX_STATIC_ASSERT(offsetof(DFRAME, reorder) == 8444, "reorder");
HKX_STATIC_ASSERT(offsetof(DFRAME, position) == 8452, "position");
HKX_STATIC_ASSERT(offsetof(DFRAME, reserved8456) + 24 == DFRAME_SHORT_BYTES,
                  "the short form ends after the data-form fields");

#endif
