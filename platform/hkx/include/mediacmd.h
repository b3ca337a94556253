/*
 * The product family's command block. Every request to the board layer, the
 * media-file library and the HTTP server library travels in one MEDIACMD,
 * answered in place. The layout is an interface format: offsets and widths
 * below are fixed and checked at compile time.
 */
#ifndef HKX_MEDIACMD_H
#define HKX_MEDIACMD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MEDIACMD_TAG 0xFA250200u
#define MEDIACMD_TEXT_BYTES 4112
#define MEDIACMD_HEAD_BYTES 76
#define MEDIACMD_BYTES (MEDIACMD_HEAD_BYTES + MEDIACMD_TEXT_BYTES)

/* Command codes */
enum {
    MCMD_CLOSE = 0,
    MCMD_DEFAULT = 1,
    MCMD_PLAY = 2,
    MCMD_PAUSE = 3,
    MCMD_STOP = 4,
    MCMD_STATUS = 12,
    MCMD_GET_VALUE = 14,
    MCMD_SET_VALUE = 15,
    MCMD_REOPEN = 21
};

/* validMask bits */
enum {
    MCMD_VALID_EXTRA1 = 0x10,
    MCMD_VALID_INDEX = 0x20,
    MCMD_VALID_VALUE = 0x40,
    MCMD_VALID_VALUE2 = 0x100,
    MCMD_VALID_VALUE3 = 0x400,
    MCMD_VALID_TEXT = 0x2000,
    MCMD_VALID_VALUECMD = 0x10000,
    MCMD_VALID_ANCDATA = 0x200000
};

typedef struct MEDIACMD {
    uint8_t reserved[24];
    uint32_t tag;
    uint32_t size;
    int32_t aux;
    uint32_t command;
    uint32_t validMask;
    int32_t extra1;
    int32_t extra2;
    int32_t extra3;
    int32_t index;
    uint32_t valueId;
    int32_t value;
    int32_t value2;
    int32_t value3;
    char text[MEDIACMD_TEXT_BYTES];
} MEDIACMD;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define HKX_STATIC_ASSERT static_assert
#else
#define HKX_STATIC_ASSERT _Static_assert
#endif
HKX_STATIC_ASSERT(sizeof(MEDIACMD) == MEDIACMD_BYTES, "MEDIACMD is 4188 bytes");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, tag) == 24, "tag");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, size) == 28, "size");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, aux) == 32, "aux");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, command) == 36, "command");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, validMask) == 40, "validMask");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, extra1) == 44, "extra1");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, extra2) == 48, "extra2");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, extra3) == 52, "extra3");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, index) == 56, "index");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, valueId) == 60, "valueId");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, value) == 64, "value");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, value2) == 68, "value2");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, value3) == 72, "value3");
HKX_STATIC_ASSERT(offsetof(MEDIACMD, text) == 76, "text");

#endif
