// The caption packets a frame carries (SMPTE 334-1: DID 0x61 with SDID 1,
// a CEA-708 caption distribution packet, or SDID 2, CEA-608 data). The
// board's caption status and its status page both read them from here, so
// the program's status view and the page name the same captions.
#pragma once

#include "video/frame.h"

#include <vector>

namespace felmar {

struct CaptionPackets {
    bool cdp = false;    // a CEA-708 caption distribution packet
    bool cea608 = false; // CEA-608 data of its own
};

CaptionPackets captionPackets(const std::vector<AncPacket> &anc);

} // namespace felmar
