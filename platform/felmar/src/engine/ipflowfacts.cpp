/*
 * Picks the video flow, raster and format name that the IP pages show from a BoardFacts, and
 * formats a flow's address. Nothing is stored between calls.
 */
#include "ipflowfacts.h"

#include <zedarezadu.h>
#include <zedarezadu_sim.h>

namespace felmar {

// The result points into b.flows, so it must not outlive b. The signal is checked only once a
// video flow is found: with neither, the missing flow is the reason given.
const FlowFacts *ipVideoFlow(const BoardFacts &b, std::string *why)
{
    if (!b.ipBoard) {
        *why = "THE BOARD IS NOT AN IP VIDEO BOARD";
        return nullptr;
    }
    for (const FlowFacts &f : b.flows)
        if (f.kind == FlowFacts::Kind::Video) {
            if (!b.signal) {
                *why = "NO SIGNAL ON THE VIDEO FLOW";
                return nullptr;
            }
            return &f;
        }
    *why = "NO RECEIVE VIDEO FLOW IS SET UP";
    return nullptr;
}

VIDSIGNALRASTER ipRaster(const BoardFacts &b)
{
    VIDSIGNALRASTER r{};
    if (b.ipFormat != 0 && vidSignalFormatRaster(b.ipFormat, &r) == 0)
        return r;
    return b.raster;
}

std::string ipFormatName(const BoardFacts &b)
{
    VIDSIGNALRASTER r{};
    char name[VID_SIGNAL_FORMAT_TEXT_CHARS + 1] = {};
    // The same test as in ipRaster, so name and raster come from the same source; r itself is not
    // used.
    if (b.ipFormat != 0 && vidSignalFormatRaster(b.ipFormat, &r) == 0)
        return vidSignalFormatToStr20(b.ipFormat, name);
    return b.inputName;
}

std::string addressText(const std::string &address, uint32_t port)
{
    // An empty address with port 5004 reads "-:5004".
    return (address.empty() ? std::string("-") : address) + ":" + std::to_string(port);
}

} // namespace felmar
