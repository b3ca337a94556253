/*
 * libkvcc: closed-caption helpers of the product family.
 */
#ifndef KVCC_H
#define KVCC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVCC_API __attribute__((visibility("default")))

/* The mark that opens a caption block in a frame record. */
#define KVCC_BLOCK_MARK 0x80808080u

/*
 * Checks a CEA-708 caption block as a frame record carries it: the 32-bit
 * mark KVCC_BLOCK_MARK, the ancillary DID 0x61, SDID 0x01 and data count,
 * then the caption distribution packet (identifier 0x96 0x69, its length,
 * frame rate, flags, sequence counter, optional time-code section 0x71,
 * caption data section 0x72 with its count of three-byte CEA-608/708
 * constructs, ..., footer 0x74 and a checksum making the packet's byte sum
 * 0 modulo 256). Reads at most `length` bytes.
 *
 * Returns the number of valid caption constructs (cc_valid set; 608 and 708
 * alike), or -1 when the block is not a whole, well-formed packet.
 */
KVCC_API int kvccCheck608708(const uint8_t *block, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
