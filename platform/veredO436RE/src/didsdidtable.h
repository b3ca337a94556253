#ifndef VEREDO436RE_DIDSDIDTABLE_H
#define VEREDO436RE_DIDSDIDTABLE_H

#include <cstddef>
#include <cstdint>

namespace vered {

struct PacketKind {
    uint16_t did;
    uint8_t sdid;
    const char *format;   // the defining document
    const char *name;
};

// The registered pairs in ascending (DID, SDID) order.
const PacketKind *packetKinds(size_t *count);
const PacketKind *findPacketKind(uint16_t did, uint8_t sdid);

} // namespace vered

#endif
