/*
 * veredO436RE: the product family's table of registered ancillary-data
 * packets (SMPTE ST 291 DID/SDID pairs) with their names, and a short decode
 * of the payload of the better-known ones.
 *
 * Every text is UTF-8 in plain `char`, the "W" of the info call not
 * withstanding.
 */
#ifndef VEREDO436RE_H
#define VEREDO436RE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVS436_API __attribute__((visibility("default")))

/*
 * Names the pair. Returns 0 when the pair is in the table and sets *format
 * to the document that defines the packet and *name to its short name
 * (static texts; either pointer may be null); -1 for any other pair, leaving
 * both outputs untouched.
 */
KVS436_API int kvS436CCDIDSDIDToString(uint16_t did, uint8_t sdid, const char **format,
                                       const char **name);

/*
 * The identifier at table position `index` (DID in bits 8-23, SDID in bits
 * 0-7), or -1 for a negative position or one past the end. Positions run in
 * ascending identifier order.
 */
KVS436_API int kvS436CCDIDSDIDGetList(int index);

/*
 * Describes one packet. `words` points at its DID word and holds `wordCount`
 * words (the caller passes data count + 3: DID, SDID, DC and the user data);
 * only the low byte of each word counts and never more than `wordCount` words
 * are read, whatever the DC word claims. Writes a short format text and an
 * info text (what the payload says: caption frame rate and count, AFD code,
 * time code, ...) into the two buffers, each terminated and cut to
 * `size` - 1 bytes. Returns 0 when the pair is in the table, -1 when it is
 * not (the texts then say so), -2 when a buffer is null or `size` is 0.
 */
KVS436_API int kvS436CCDIDSDIDGetInfoW(uint16_t did, uint8_t sdid, const uint16_t *words,
                                       int wordCount, char *format, char *info, int size);

#ifdef __cplusplus
}
#endif

#endif
