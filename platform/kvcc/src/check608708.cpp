/*
 * Validates a caption packet from the outside in, then counts its usable constructs. Each length
 * is checked before the bytes it covers are read, and the section walk starts only once checksum
 * and footer have passed.
 */
#include "kvcc.h"

namespace {

constexpr uint8_t kDid = 0x61;
constexpr uint8_t kSdid = 0x01;
constexpr uint8_t kCdpId0 = 0x96;
constexpr uint8_t kCdpId1 = 0x69;
constexpr uint8_t kTimeCodeSection = 0x71;
constexpr uint8_t kCcDataSection = 0x72;
constexpr uint8_t kFooterSection = 0x74;
constexpr uint8_t kFlagTimeCode = 0x80;
constexpr uint8_t kFlagCcData = 0x40;
constexpr uint32_t kMarkBytes = 4;
constexpr uint32_t kAncillaryHeader = 3;   // DID, SDID, data count
constexpr uint32_t kCdpHeader = 7;         // identifier, length, rate, flags, counter
constexpr uint32_t kTimeCodeBytes = 5;
constexpr uint32_t kFooterBytes = 4;       // 0x74, counter, checksum
constexpr uint8_t kCcCountMask = 0x1F;
constexpr uint8_t kCcValid = 0x04;

} // namespace

extern "C" KVCC_API int kvccCheck608708(const uint8_t *block, uint32_t length)
{
    // The least is 4 + 3 + 7 + 4 = 18 bytes, so the fixed header reads below stay in bounds.
    if (!block || length < kMarkBytes + kAncillaryHeader + kCdpHeader + kFooterBytes)
        return -1;
    for (uint32_t i = 0; i < kMarkBytes; ++i)
        if (block[i] != 0x80)
            return -1;
    const uint8_t *anc = block + kMarkBytes;
    if (anc[0] != kDid || anc[1] != kSdid)
        return -1;
    const uint8_t *cdp = anc + kAncillaryHeader;
    const uint32_t room = length - kMarkBytes - kAncillaryHeader;
    const uint32_t cdpLength = cdp[2];
    // The ancillary data count may exceed the packet length but not fall short of it.
    if (cdp[0] != kCdpId0 || cdp[1] != kCdpId1 || cdpLength < kCdpHeader + kFooterBytes
        || cdpLength > room || cdpLength > anc[2])
        return -1;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < cdpLength; ++i)
        sum = static_cast<uint8_t>(sum + cdp[i]);
    if (sum != 0 || cdp[cdpLength - kFooterBytes] != kFooterSection)
        return -1;

    const uint8_t flags = cdp[4];
    const uint32_t end = cdpLength - kFooterBytes;
    uint32_t at = kCdpHeader;
    if (flags & kFlagTimeCode) {
        if (at + kTimeCodeBytes > end || cdp[at] != kTimeCodeSection)
            return -1;
        at += kTimeCodeBytes;
    }
    // A well-formed packet without caption data is no error, hence 0 and not -1.
    if (!(flags & kFlagCcData))
        return 0;
    if (at + 2 > end || cdp[at] != kCcDataSection)
        return -1;
    const uint32_t count = cdp[at + 1] & kCcCountMask;
    at += 2;
    // Without a time code, 20 constructs run from offset 9 to 69, so with the footer the packet
    // needs at least 73 bytes.
    if (at + 3 * count > end)
        return -1;
    int valid = 0;
    for (uint32_t i = 0; i < count; ++i)
        valid += (cdp[at + 3 * i] & kCcValid) ? 1 : 0;
    return valid;
}
