/*
 * The product family's format and frame records, shared by the board layer,
 * the media-file library and its plug-ins. Each record is an interface format
 * of fixed size; fields that no caller names stay reserved byte arrays so the
 * offsets of the named ones never move. Every offset is checked below.
 *
 * Four-character codes are stored in memory byte order: "vids" reads as the
 * bytes 'v' 'i' 'd' 's', which is the little-endian word 0x73646976.
 */
#ifndef HKX_HKXRECORDS_H
#define HKX_HKXRECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HKX_FOURCC(a, b, c, d) \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | \
     ((uint32_t)(uint8_t)(c) << 16) | ((uint32_t)(uint8_t)(d) << 24))

#define FRAME_INFO_BYTES 8376
#define HKXVIDEO_BYTES 1428
#define HKXAUDIO_BYTES 1392
#define HKXSYSTEM_BYTES 356
#define HKXINFO_BYTES 1024
#define HKX_NAME_BYTES 256

/* Video record field flags (fieldFlags): two fields per frame. */
#define HKXVIDEO_FIELDS_MASK 0x300u
#define HKXVIDEO_FIELDS_TWO 0x100u

/* Per-frame information of a capture channel, filled by avFrame. */
typedef struct FRAME_INFO {
    uint8_t reserved0[4];
    uint32_t ltcFrame;      /* LTC timecode as a frame number */
    uint32_t ltcUserBits;
    uint32_t vitcFrame;     /* VITC timecode as a frame number */
    uint32_t vitcUserBits;
    uint8_t reserved20[FRAME_INFO_BYTES - 20];
} FRAME_INFO;

/* Video format record: a bitmap header, an extra area, then stream data. */
typedef struct HKXVIDEO {
    uint32_t headerSize;
    int32_t width;
    int32_t height;             /* negative: rows stored top to bottom */
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;       /* fourcc */
    uint32_t imageSize;         /* bytes of one frame */
    uint8_t reserved24[16];
    uint8_t extra[1024];        /* media-type description, when any */
    uint32_t streamType;        /* "vids" */
    uint32_t handler;           /* fourcc */
    uint8_t reserved1072[12];
    uint32_t scale;             /* frame rate = rate / scale */
    uint32_t rate;
    uint32_t start;             /* first frame */
    uint32_t length;            /* frames (fields for some readers) */
    uint32_t reorder;           /* picture reorder depth + 1, 0 when unknown */
    uint32_t bufferSize;        /* suggested buffer for one frame */
    uint32_t quality;
    uint32_t dataRate;          /* bits per second */
    int32_t frameLeft;          /* frame rectangle */
    int32_t frameTop;
    int32_t frameRight;
    int32_t frameBottom;
    uint32_t writeFlags;
    uint32_t streamFlags;
    char name[HKX_NAME_BYTES];
    int32_t lineStride;         /* bytes per line */
    uint32_t fieldFlags;        /* HKXVIDEO_FIELDS_MASK */
    uint32_t fileType;
    uint8_t reserved1408[20];
} HKXVIDEO;

/* Audio format record: a WAVEFORMATEX-like head, codec data, stream data. */
typedef struct HKXAUDIO {
    uint16_t formatTag;         /* 1 PCM, 3 IEEE float, 0xFFFE extensible */
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;        /* bytes of one sample frame, all channels */
    uint16_t bitsPerSample;
    uint16_t privateBytes;      /* codec private data length */
    uint8_t reserved18[2];
    union {
        uint8_t privateData[1024];
        struct {
            uint16_t validBits;
            uint8_t reserved[2];
            uint32_t channelMask;
            uint8_t subFormat[16];
        } extensible;
    } codec;
    uint32_t streamType;        /* "auds" */
    uint32_t compression;       /* fourcc */
    uint8_t reserved1052[10];
    uint16_t language;
    uint32_t scale;
    uint32_t rate;
    uint8_t reserved1072[4];
    uint32_t length;            /* samples */
    uint32_t initialFrames;
    uint32_t bufferSize;
    uint32_t quality;
    uint32_t sampleSize;        /* bytes per sample frame */
    uint8_t reserved1096[24];
    char name[HKX_NAME_BYTES];
    uint8_t reserved1376[8];
    uint32_t fileType;
    uint8_t reserved1388[4];
} HKXAUDIO;

/* System record: what a clip or channel is as a whole. */
typedef struct HKXSYSTEM {
    uint32_t microSecPerFrame;
    uint32_t maxBytesPerSec;
    uint32_t paddingGranularity;
    uint32_t flags;
    uint32_t totalFrames;
    uint32_t initialFrames;
    uint32_t streams;
    uint32_t bufferSize;
    uint32_t width;
    uint32_t height;
    uint8_t reserved40[20];
    uint32_t scale;
    uint32_t rate;
    uint32_t length;
    uint8_t reserved72[4];
    char name[HKX_NAME_BYTES];
    uint8_t reserved332[16];
    uint32_t fileType;
    uint8_t reserved352[4];
} HKXSYSTEM;

/* Clip information. Its two texts are allocated with KVAlloc and owned by the
 * record; hkxInfoSet copies them. */
typedef struct HKXINFO {
    uint32_t startTimecode;     /* frame number of the clip's first frame */
    uint32_t userBits;
    uint32_t secondTimecode;
    uint32_t tcRate;            /* timecode frame rate = tcRate / tcScale */
    uint32_t tcScale;
    uint32_t bextVersion;       /* Broadcast Wave bext version */
    char project[64];           /* clip texts, NUL-terminated */
    char scene[64];
    char tape[64];
    char take[32];
    char shot[32];
    char originator[32];
    char originatorReference[32];
    uint8_t reserved344[120];
    char *versionText;
    uint8_t reserved472[24];
    char *descriptionText;
    uint8_t reserved504[320];
    uint32_t aspectRatio;       /* vidGetAspectRatio code */
    uint8_t reserved828[76];
    uint32_t tcType;            /* timecode type word */
    uint32_t tcTypeAlt1;
    uint32_t tcTypeAlt2;
    uint8_t reserved916[HKXINFO_BYTES - 916];
} HKXINFO;

#ifdef __cplusplus
}
#define HKX_RECORD_ASSERT static_assert
#else
#define HKX_RECORD_ASSERT _Static_assert
#endif

HKX_RECORD_ASSERT(sizeof(FRAME_INFO) == FRAME_INFO_BYTES, "FRAME_INFO size");
HKX_RECORD_ASSERT(offsetof(FRAME_INFO, ltcFrame) == 4, "FRAME_INFO ltcFrame");
HKX_RECORD_ASSERT(offsetof(FRAME_INFO, ltcUserBits) == 8, "FRAME_INFO ltcUserBits");
HKX_RECORD_ASSERT(offsetof(FRAME_INFO, vitcFrame) == 12, "FRAME_INFO vitcFrame");
HKX_RECORD_ASSERT(offsetof(FRAME_INFO, vitcUserBits) == 16, "FRAME_INFO vitcUserBits");

HKX_RECORD_ASSERT(sizeof(HKXVIDEO) == HKXVIDEO_BYTES, "HKXVIDEO size");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, width) == 4, "HKXVIDEO width");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, height) == 8, "HKXVIDEO height");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, planes) == 12, "HKXVIDEO planes");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, bitCount) == 14, "HKXVIDEO bitCount");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, compression) == 16, "HKXVIDEO compression");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, imageSize) == 20, "HKXVIDEO imageSize");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, extra) == 40, "HKXVIDEO extra");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, streamType) == 1064, "HKXVIDEO streamType");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, handler) == 1068, "HKXVIDEO handler");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, scale) == 1084, "HKXVIDEO scale");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, rate) == 1088, "HKXVIDEO rate");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, start) == 1092, "HKXVIDEO start");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, length) == 1096, "HKXVIDEO length");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, reorder) == 1100, "HKXVIDEO reorder");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, bufferSize) == 1104, "HKXVIDEO bufferSize");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, quality) == 1108, "HKXVIDEO quality");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, dataRate) == 1112, "HKXVIDEO dataRate");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, frameLeft) == 1116, "HKXVIDEO frameLeft");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, frameRight) == 1124, "HKXVIDEO frameRight");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, frameBottom) == 1128, "HKXVIDEO frameBottom");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, writeFlags) == 1132, "HKXVIDEO writeFlags");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, streamFlags) == 1136, "HKXVIDEO streamFlags");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, name) == 1140, "HKXVIDEO name");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, lineStride) == 1396, "HKXVIDEO lineStride");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, fieldFlags) == 1400, "HKXVIDEO fieldFlags");
HKX_RECORD_ASSERT(offsetof(HKXVIDEO, fileType) == 1404, "HKXVIDEO fileType");

HKX_RECORD_ASSERT(sizeof(HKXAUDIO) == HKXAUDIO_BYTES, "HKXAUDIO size");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, channels) == 2, "HKXAUDIO channels");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, samplesPerSec) == 4, "HKXAUDIO samplesPerSec");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, avgBytesPerSec) == 8, "HKXAUDIO avgBytesPerSec");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, blockAlign) == 12, "HKXAUDIO blockAlign");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, bitsPerSample) == 14, "HKXAUDIO bitsPerSample");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, privateBytes) == 16, "HKXAUDIO privateBytes");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, codec) == 20, "HKXAUDIO codec");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, codec.extensible.channelMask) == 24, "HKXAUDIO channelMask");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, codec.extensible.subFormat) == 28, "HKXAUDIO subFormat");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, streamType) == 1044, "HKXAUDIO streamType");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, compression) == 1048, "HKXAUDIO compression");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, language) == 1062, "HKXAUDIO language");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, scale) == 1064, "HKXAUDIO scale");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, rate) == 1068, "HKXAUDIO rate");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, length) == 1076, "HKXAUDIO length");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, initialFrames) == 1080, "HKXAUDIO initialFrames");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, bufferSize) == 1084, "HKXAUDIO bufferSize");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, quality) == 1088, "HKXAUDIO quality");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, sampleSize) == 1092, "HKXAUDIO sampleSize");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, name) == 1120, "HKXAUDIO name");
HKX_RECORD_ASSERT(offsetof(HKXAUDIO, fileType) == 1384, "HKXAUDIO fileType");

HKX_RECORD_ASSERT(sizeof(HKXSYSTEM) == HKXSYSTEM_BYTES, "HKXSYSTEM size");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, totalFrames) == 16, "HKXSYSTEM totalFrames");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, initialFrames) == 20, "HKXSYSTEM initialFrames");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, streams) == 24, "HKXSYSTEM streams");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, bufferSize) == 28, "HKXSYSTEM bufferSize");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, width) == 32, "HKXSYSTEM width");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, height) == 36, "HKXSYSTEM height");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, scale) == 60, "HKXSYSTEM scale");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, rate) == 64, "HKXSYSTEM rate");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, length) == 68, "HKXSYSTEM length");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, name) == 76, "HKXSYSTEM name");
HKX_RECORD_ASSERT(offsetof(HKXSYSTEM, fileType) == 348, "HKXSYSTEM fileType");

HKX_RECORD_ASSERT(sizeof(HKXINFO) == HKXINFO_BYTES, "HKXINFO size");
HKX_RECORD_ASSERT(offsetof(HKXINFO, originatorReference) == 312, "HKXINFO originatorReference");
HKX_RECORD_ASSERT(offsetof(HKXINFO, versionText) == 464, "HKXINFO versionText");
HKX_RECORD_ASSERT(offsetof(HKXINFO, descriptionText) == 496, "HKXINFO descriptionText");
HKX_RECORD_ASSERT(offsetof(HKXINFO, aspectRatio) == 824, "HKXINFO aspectRatio");
HKX_RECORD_ASSERT(offsetof(HKXINFO, tcType) == 904, "HKXINFO tcType");
HKX_RECORD_ASSERT(offsetof(HKXINFO, tcTypeAlt1) == 908, "HKXINFO tcTypeAlt1");
HKX_RECORD_ASSERT(offsetof(HKXINFO, tcTypeAlt2) == 912, "HKXINFO tcTypeAlt2");

#endif
