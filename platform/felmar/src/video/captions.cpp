/*
 * Scans a frame's packets and sets one flag per caption kind; both can be set, and an empty list
 * leaves both false.
 */
#include "video/captions.h"

namespace felmar {

namespace {

constexpr uint8_t kCaptionDid = 0x61, kCdpSdid = 0x01, kCea608Sdid = 0x02;

} // namespace

CaptionPackets captionPackets(const std::vector<AncPacket> &anc)
{
    CaptionPackets found;
    for (const AncPacket &p : anc) {
        found.cdp |= p.did == kCaptionDid && p.sdid == kCdpSdid;
        found.cea608 |= p.did == kCaptionDid && p.sdid == kCea608Sdid;
    }
    return found;
}

} // namespace felmar
