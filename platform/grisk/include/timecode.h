/*
 * Timecode conversions between a frame number and its timecode, for every
 * rate the board layer reports: text in several styles, four BCD bytes, four
 * binary bytes and a packed 32-bit word, in both directions, plus user-bits
 * text.
 *
 * The six GRISK_EXPORT functions are the exports of libgrisk and part of the
 * program's dynamic symbol table (the family's libraries and the media-file
 * plug-ins bind to them by these plain names): the program links the same
 * objects statically. tc2AddColons and tctype2String are ours only.
 *
 * Every function is pure: no state, no allocation, no locks. Any thread may
 * call them.
 *
 * The type word selects the rate and the form:
 *   0x000000FF rate code                  0x00020000 text: all four parts
 *   0x00000F00 form (0x200 BCD, 0x400     0x00040000 text: space and rate letter
 *              bytes, 0x800 packed,       0x00080000 text: ':' before frames
 *              anything else text)        0x00100000 BCD: drop-frame bit 0x40
 *   0x00001000 parts reversed (F S M H)   0x00200000 BCD: bit 0x80
 *   0x00002000 not clamped to one day     0x00400000 frame digits count pairs
 *   0x00010000 text: separators           0x0F000000 IRIG type (rate 69)
 *   0x10000000 the number counts fields   0x40000000 packed: second layout
 *   0x80000000 packed: keep the destination's other bits
 */
#ifndef VIREMO_TIMECODE_H
#define VIREMO_TIMECODE_H

#include <stdint.h>

/* A function libgrisk and the program export by its plain name. */
#define GRISK_EXPORT __attribute__((visibility("default")))

/*
 * Bytes a tc2String text buffer must hold: 14 characters and the NUL. The
 * longest text written is 13 characters ("HH:MM:SS;FF" and a space and the
 * rate letter); no frame number or type word writes more. The binary forms
 * write exactly 4 bytes.
 */
#define TC2_STRING_BUFFER_SIZE 15

/* Bytes a ub2String buffer must hold: eight hex digits and the NUL. */
#define UB2_STRING_BUFFER_SIZE 9

/* Bytes a tctype2String buffer must hold: the longest rate name and the NUL. */
#define TCTYPE_NAME_BUFFER_SIZE 20

#ifdef __cplusplus
extern "C" {
#endif

/* The last frame number of a 24-hour day at the type's rate. */
GRISK_EXPORT uint32_t tc2Maximum(uint32_t type);

/* The frame number wrapped into 0 .. tc2Maximum(type). */
GRISK_EXPORT int32_t tc2Range(int32_t frame, uint32_t type);

/*
 * Writes the timecode of a frame number in the type's form: 4 bytes for the
 * BCD, byte and packed forms (the packed form may read the previous word
 * there), otherwise NUL-terminated text into TC2_STRING_BUFFER_SIZE bytes.
 * Never fails; returns 0.
 */
GRISK_EXPORT int32_t tc2String(uint32_t frame, uint32_t type, void *out);

/*
 * Reads a timecode in the type's form, stores its frame number in *frame and
 * returns it; -1 for a rate that cannot be counted, 0 for a null input. Text
 * is read up to its first character below '!' and never beyond 15
 * characters. The BCD form masks the word in place (hence the non-const
 * input).
 */
GRISK_EXPORT int32_t tc2Frame(void *input, uint32_t type, int32_t *frame);

/* Writes the user bits as eight upper-case hex digits; returns 0. */
GRISK_EXPORT int32_t ub2String(uint32_t bits, uint32_t type, char *out);

/* Reads user bits from hex text (up to eight places), stores and returns them. */
GRISK_EXPORT uint32_t ub2Value(const char *text, uint32_t type, uint32_t *bits);

/*
 * Copies up to eight characters of digits with a separator before every pair
 * counted from the right (the rate's before the last pair, ':' before the
 * others) into TC2_STRING_BUFFER_SIZE bytes. With 0x20000 the digits are
 * first padded with leading zeros to eight, giving "00:00:00:00" for none.
 */
void tc2AddColons(char *out, const char *digits, uint32_t type);

/* Writes the rate's name into TCTYPE_NAME_BUFFER_SIZE bytes; returns 0. */
int32_t tctype2String(uint32_t type, char *out);

#ifdef __cplusplus
}
#endif

#endif
