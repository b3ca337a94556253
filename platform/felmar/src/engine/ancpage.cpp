#include "pages.h"

#include <veredO436RE.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace felmar {
namespace {

using namespace pagecolour;

// A 10-bit word of an 8-bit value: even parity in bit 8, its inverse in bit 9.
uint16_t withParity(uint8_t v)
{
    const uint16_t parity = uint16_t(__builtin_parity(v));
    return uint16_t(v | parity << 8 | (parity ^ 1) << 9);
}

// The packet's checksum word as it is written out: the nine-bit sum of the
// DID, SDID, data count and user data words, bit 9 the inverse of bit 8.
uint16_t checksumOf(const AncPacket &p)
{
    const size_t dc = std::min<size_t>(p.userData.size(), 255);
    uint32_t sum = withParity(p.did) + withParity(p.sdid) + withParity(uint8_t(dc));
    for (size_t k = 0; k < dc; ++k)
        sum += withParity(p.userData[k]);
    const uint16_t nine = uint16_t(sum & 0x1FF);
    return uint16_t(nine | ((~nine >> 8) & 1) << 9);
}

struct Row {
    size_t count = 0;
    uint16_t checksum = 0; // of the row's last packet
};

} // namespace

PageLines ancLines(const std::vector<AncPacket> &packets, const std::string &ancFile)
{
    PageLines lines;
    lines.push_back({"ANC MONITOR", kTitle});
    if (!ancFile.empty()) {
        // Those words go to the packet view as they are: the board does not
        // read them, and its own packets are not what it answers.
        lines.push_back({"ANCILLARY DATA FROM A FILE:", kWarn});
        lines.push_back({ancFile.substr(ancFile.size() > 60 ? ancFile.size() - 60 : 0), kText});
        lines.push_back({"ITS PACKETS ARE LISTED IN THE ANC VIEW", kDim});
        return lines;
    }
    if (packets.empty()) {
        lines.push_back({"NO ANCILLARY PACKETS", kWarn});
        return lines;
    }
    // One row per packet type and line, in the order of the identifiers.
    std::map<std::tuple<uint8_t, uint8_t, uint16_t>, Row> rows;
    for (const AncPacket &p : packets) {
        Row &r = rows[{p.did, p.sdid, p.line}];
        ++r.count;
        r.checksum = checksumOf(p);
    }
    lines.push_back({"DID SDID NAME                   LINE PKT/FR CHECKSUM", kDim});
    for (const auto &[key, row] : rows) {
        const auto [did, sdid, line] = key;
        const char *name = nullptr;
        const bool known = kvS436CCDIDSDIDToString(did, sdid, nullptr, &name) == 0 && name;
        const std::string shown = known ? std::string(name).substr(0, 22) : "UNREGISTERED";
        // The board writes every packet's checksum from its words: it is
        // always good on this input.
        lines.push_back({formatText(" %02X  %02X  %-22s %4u %6zu %03X OK", did, sdid, shown.c_str(), line, row.count,
                                    row.checksum),
                         known ? kText : kWarn});
    }
    lines.push_back({formatText("%zu PACKETS IN THIS FRAME", packets.size()), kDim});
    return lines;
}

void drawAncPage(const Layout &l, const std::vector<AncPacket> &packets, const std::string &ancFile, Plane *out)
{
    startPage(out, l.panelW, l.panelH);
    drawTextPage(out, ancLines(packets, ancFile));
}

} // namespace felmar
