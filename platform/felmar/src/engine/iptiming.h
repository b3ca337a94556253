// The packet timing of the simulated ST 2110-20 video flow, computed from a
// model: a narrow gapped sender (type N) spreads a frame's packets over the
// active part of the frame period, sending each line's packets back to back
// at the wire's speed at the start of the line's slot; the network adds a
// path delay that wanders slowly (a sine over 300 frames). From the arrival
// times follow the ST 2110-21 measurements: Cinst (the network
// compatibility model's buffer), VRX (the virtual receiver buffer), the
// bounds of the sender type, TRoffset, the packet rate and the RTP
// timestamp against PTP time. The same frame gives the same figures.
#pragma once

#include <zedarezadu_sim.h>

#include <cstdint>
#include <vector>

namespace felmar {

struct IpTiming {
    int packetsPerLine = 0, packets = 0; // per frame
    int totalLines = 0;
    double frameSeconds = 0;   // TFRAME
    double rsSeconds = 0;      // TRS: the drain interval
    double trOffsetDefault = 0; // TROdefault, s
    double trOffset = 0;       // measured: first packet after the frame's epoch, s
    double pathDelay = 0;      // s
    int cMax = 0, vrxFull = 0; // the sender type's bounds
    double packetRate = 0;     // packets per second
    uint32_t rtpTimestamp = 0; // of this frame
    double ptpSeconds = 0;     // the frame's epoch on the PTP timescale
    double rtpOffsetUs = 0;    // first packet's arrival against its RTP timestamp
    uint64_t drops = 0;        // the model loses none
    std::vector<uint16_t> cinst, vrx; // after each packet's arrival
    int cinstPeak = 0, vrxPeak = 0;
    std::vector<double> intervalsUs; // between consecutive arrivals (one frame)
};

// The video flow of a format at input frame `frame`; empty (packets 0) for
// a raster it cannot describe.
IpTiming ipTimingOf(const VIDSIGNALRASTER &format, uint32_t frame);
// The measured TRoffset of a frame, s (cheap: for a history, which may
// reach back before frame 0).
double trOffsetOf(const VIDSIGNALRASTER &format, int64_t frame);

} // namespace felmar
