/*
 * Writes the page of text on the board's IP receive flows. streamLines() turns the board's facts
 * into coloured lines: a title, three lines per flow, then the clock and whether PTP is in use.
 * drawStreamPage() starts the page at the panel's size and draws those lines on it. Packet rates
 * are worked out from the raster or from constants, not counted from packets, and the functions
 * here keep no state between calls.
 */
#include "pages.h"

#include "engine/ipflowfacts.h"
#include "engine/iptiming.h"

namespace felmar {
namespace {

using namespace pagecolour;

// Dynamic RTP payload types as the set-up's session descriptions number the
// receive flows.
constexpr int kVideoPayload = 100, kAudioPayload = 96, kAncPayload = 98;
constexpr uint32_t kAudioRate = 48000;
constexpr double kAudioPacketSeconds = 0.001; // the set-up's default packet time
// The set-up's clock sources (MCV_IP_CLOCK value).
constexpr uint32_t kClockInternal = 0, kClockHardwarePtp = 0x20000, kClockSoftwarePtp = 0x10000,
                   kClockFreeRun = 0x800000;

// The sender's synchronisation source: fixed for a flow, so taken from its
// source address and port (FNV-1a).
uint32_t ssrcOf(const FlowFacts &f)
{
    uint32_t h = 2166136261u;
    auto mix = [&h](uint8_t c) { h = (h ^ c) * 16777619u; };
    for (char c : f.source)
        mix(uint8_t(c));
    // The port goes in low byte first. With the kind and number mixed in after it, flows that
    // share a source address and port still hash different input.
    for (int k = 0; k < 4; ++k)
        mix(uint8_t(f.sourcePort >> (8 * k)));
    mix(uint8_t(f.kind));
    mix(uint8_t(f.number));
    return h;
}

const char *clockName(uint32_t type)
{
    switch (type) {
    case kClockInternal: return "INTERNAL";
    case kClockHardwarePtp: return "H/W SMPTE 2059/PTP";
    case kClockSoftwarePtp: return "S/W SMPTE 2059/PTP";
    case kClockFreeRun: return "FREE RUN";
    default: return "UNKNOWN";
    }
}

bool isPtp(uint32_t type)
{
    return type == kClockHardwarePtp || type == kClockSoftwarePtp;
}

} // namespace

PageLines streamLines(const BoardFacts &b, uint32_t frame)
{
    PageLines lines;
    lines.push_back({"STREAM INFO", kTitle});
    if (!b.ipBoard) {
        lines.push_back({"NO IP INPUT", kBad});
        lines.push_back({"THE BOARD IS NOT AN IP VIDEO BOARD", kDim});
        return lines;
    }
    lines.push_back(simulatedSenderLine());
    // No return here: the loop below then adds nothing, and the clock lines still follow.
    if (b.flows.empty()) {
        lines.push_back({"NO RECEIVE FLOWS ARE SET UP", kWarn});
    }
    const VIDSIGNALRASTER r = ipRaster(b);
    // A raster with scale 0 gives rate 0 instead of a division by zero; 30000 over 1001 gives
    // about 29.97.
    const double frameRate = r.scale ? double(r.rate) / r.scale : 0;
    const IpTiming video = ipTimingOf(r, frame);
    for (const FlowFacts &f : b.flows) {
        std::string name, format;
        int payload = 0;
        double rate = 0;
        switch (f.kind) {
        case FlowFacts::Kind::Video:
            name = "VIDEO";
            payload = kVideoPayload;
            format = "RAW " + ipFormatName(b) + " YCBCR-4:2:2/10";
            rate = video.packetRate;
            break;
        case FlowFacts::Kind::Audio:
            name = formatText("AUDIO %d", f.number + 1);
            payload = kAudioPayload;
            // A flow with no channel count is written as stereo, "L24/48000/2".
            format = formatText("L24/%u/%u", kAudioRate, f.channels ? f.channels : 2);
            // One packet each 0.001 s makes 1000 packets a second.
            rate = 1 / kAudioPacketSeconds;
            break;
        case FlowFacts::Kind::Anc:
            name = "ANC";
            payload = kAncPayload;
            format = "SMPTE291";
            // Counts one ancillary packet per frame.
            rate = frameRate;
            break;
        }
        const bool live = b.signal;
        lines.push_back({name + "  SRC " + addressText(f.source, f.sourcePort) + "  DST " +
                             addressText(f.destination, f.destinationPort),
                         kText});
        lines.push_back({formatText("  SSRC %08X  PT %d  ", ssrcOf(f), payload) + format, kText});
        // Without a signal the rate reads 0 in the warning colour. The two zero counts are fixed
        // text.
        lines.push_back({formatText("  %.0f PKT/S  LOST 0  OUT OF ORDER 0", live ? rate : 0.0), live ? kGood : kWarn});
    }
    const bool ptp = isPtp(b.clockType);
    lines.push_back({formatText("CLOCK %s  DOMAIN %u", clockName(b.clockType), b.clockDomain), kText});
    // The identity's last byte is the clock domain's low byte, so domain 127 ends in 7F. The lock
    // word follows the signal flag.
    if (ptp)
        lines.push_back({formatText("PTP GRANDMASTER 02-00-00-FF-FE-00-00-%02X  ", b.clockDomain & 0xFF) +
                             (b.signal ? "LOCKED" : "UNLOCKED"),
                         b.signal ? kGood : kBad});
    else
        lines.push_back({"PTP NOT USED: THE FLOWS RUN ON THE BOARD'S CLOCK", kDim});
    return lines;
}

void drawStreamPage(const Layout &l, const BoardFacts &b, uint32_t frame, Plane *out)
{
    startPage(out, l.panelW, l.panelH);
    drawTextPage(out, streamLines(b, frame));
}

} // namespace felmar
