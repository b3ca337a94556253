/*
 * Holds the constant table of known DID/SDID pairs and answers lookups by pair and by index. Both
 * the table order and the binary search rest on one key, the DID shifted left by eight bits with
 * the SDID in the low byte. The exported functions wrap these lookups for C callers and hand out
 * pointers into the constant table, which callers must not free.
 */
#include "veredO436RE.h"
#include "didsdidtable.h"

#include <algorithm>

namespace vered {
namespace {

// Pairs of the public SMPTE ancillary identifier registry (type 2 packets).
const PacketKind kKinds[] = {
    {0x08, 0x08, "SMPTE ST 353", "MPEG Recoding VANC"},
    {0x08, 0x0C, "SMPTE ST 353", "MPEG Recoding HANC"},
    {0x40, 0x01, "SMPTE ST 305", "SDTI Transport"},
    {0x40, 0x02, "SMPTE ST 348", "HD-SDTI Transport"},
    {0x40, 0x04, "SMPTE ST 427", "Link Encryption Key"},
    {0x40, 0x05, "SMPTE ST 427", "Link Encryption Message 1"},
    {0x40, 0x06, "SMPTE ST 427", "Link Encryption Message 2"},
    {0x41, 0x01, "SMPTE ST 352", "Payload Identifier"},
    {0x41, 0x05, "SMPTE ST 2016-3", "AFD and Bar Data"},
    {0x41, 0x06, "SMPTE ST 2016-4", "Pan-Scan Data"},
    {0x41, 0x07, "SMPTE ST 2010", "SCTE 104 Messages"},
    {0x41, 0x08, "SMPTE ST 2031", "DVB/SCTE VBI Data"},
    {0x41, 0x0C, "SMPTE ST 2108-1", "HDR/WCG Metadata"},
    {0x43, 0x01, "ITU-R BT.1685", "Inter-station Control Data"},
    {0x43, 0x02, "SMPTE RDD 8", "OP-47 Subtitling Distribution"},
    {0x43, 0x03, "SMPTE RDD 8", "OP-47 Multipacket"},
    {0x43, 0x05, "SMPTE RDD 18", "RDD18 Metadata"},
    {0x44, 0x04, "SMPTE RP 214", "KLV Metadata VANC"},
    {0x44, 0x14, "SMPTE RP 214", "KLV Metadata HANC"},
    {0x44, 0x44, "SMPTE RP 223", "UMID and Program ID"},
    {0x45, 0x01, "SMPTE ST 2020-1", "Audio Metadata"},
    {0x45, 0x02, "SMPTE ST 2020-1", "Audio Metadata Ch 1/2"},
    {0x45, 0x03, "SMPTE ST 2020-1", "Audio Metadata Ch 3/4"},
    {0x45, 0x04, "SMPTE ST 2020-1", "Audio Metadata Ch 5/6"},
    {0x45, 0x05, "SMPTE ST 2020-1", "Audio Metadata Ch 7/8"},
    {0x45, 0x06, "SMPTE ST 2020-1", "Audio Metadata Ch 9/10"},
    {0x45, 0x07, "SMPTE ST 2020-1", "Audio Metadata Ch 11/12"},
    {0x45, 0x08, "SMPTE ST 2020-1", "Audio Metadata Ch 13/14"},
    {0x45, 0x09, "SMPTE ST 2020-1", "Audio Metadata Ch 15/16"},
    {0x50, 0x01, "SMPTE RDD 8", "WSS Data"},
    {0x51, 0x01, "SMPTE RP 215", "Film Codes"},
    {0x60, 0x60, "SMPTE ST 12-2", "Ancillary Time Code"},
    {0x61, 0x01, "SMPTE ST 334-1", "CEA-708 CDP"},
    {0x61, 0x02, "SMPTE ST 334-1", "CEA-608 Data"},
    {0x62, 0x01, "SMPTE RP 207", "Program Description"},
    {0x62, 0x02, "SMPTE ST 334-1", "Data Broadcast"},
    {0x62, 0x03, "SMPTE RP 208", "VBI Data"},
    {0x64, 0x64, "SMPTE RP 196", "LTC in HANC"},
    {0x64, 0x7F, "SMPTE RP 196", "VITC in HANC"},
};

// Ordering for the binary search. It must build the key exactly as findPacketKind does, and new
// table rows must keep that key ascending, or lookups will miss registered pairs.
bool before(const PacketKind &kind, uint32_t key)
{
    return (uint32_t(kind.did) << 8 | kind.sdid) < key;
}

} // namespace

const PacketKind *packetKinds(size_t *count)
{
    *count = sizeof kKinds / sizeof kKinds[0];
    return kKinds;
}

// Returns null for an unregistered pair. For 0x61/0x02 the key is 0x6102, and the search stops at
// the first row that is not below it.
const PacketKind *findPacketKind(uint16_t did, uint8_t sdid)
{
    const uint32_t key = uint32_t(did) << 8 | sdid;
    const PacketKind *end = kKinds + sizeof kKinds / sizeof kKinds[0];
    const PacketKind *it = std::lower_bound(kKinds, end, key, before);
    // The search yields only the nearest row at or above the key, so the pair has to be compared:
    // 0x41/0x02 lands on the 0x41/0x05 row and is rejected. A DID above 0xFF is not masked and
    // runs past the last row to end, which must not be dereferenced.
    return it != end && it->did == did && it->sdid == sdid ? it : nullptr;
}

} // namespace vered

extern "C" KVS436_API int kvS436CCDIDSDIDToString(uint16_t did, uint8_t sdid,
                                                  const char **format, const char **name)
{
    const vered::PacketKind *kind = vered::findPacketKind(did, sdid);
    // On an unknown pair the outputs stay untouched, so callers must test the result before using
    // them. Either output may be null when it isn't wanted.
    if (!kind)
        return -1;
    if (format)
        *format = kind->format;
    if (name)
        *name = kind->name;
    return 0;
}

// Lets a caller enumerate the table by counting up from 0 until -1 comes back. Index 0 gives
// 0x0808; the DID is the result shifted right by eight, the SDID its low byte.
extern "C" KVS436_API int kvS436CCDIDSDIDGetList(int index)
{
    size_t count = 0;
    const vered::PacketKind *kinds = vered::packetKinds(&count);
    // The negative test comes first because the cast to size_t would turn -1 into a huge value.
    if (index < 0 || size_t(index) >= count)
        return -1;
    return int(uint32_t(kinds[index].did) << 8 | kinds[index].sdid);
}
