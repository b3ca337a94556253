#include "iptiming.h"

#include <algorithm>
#include <cmath>

namespace felmar {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPayloadBytes = 1200;     // a multiple of the 5-byte pixel group
constexpr int kPacketWireBytes = 1262;  // with RTP, UDP, IP and Ethernet headers
constexpr double kLinkBitsPerSecond = 10e9;
constexpr double kBaseDelay = 40e-6, kDelayWander = 8e-6;
constexpr double kWanderFrames = 300;
constexpr uint64_t kRtpClock = 90000;
// The PTP epoch of frame 0 on the simulated grandmaster (seconds since 1970, TAI).
constexpr uint64_t kPtpOrigin = 1765800000;

int totalLinesOf(const VIDSIGNALRASTER &r)
{
    switch (r.height) {
    case 480:
    case 486: return 525;
    case 576: return 625;
    case 720: return 750;
    case 1080: return 1125;
    case 2160: return 2250;
    default: return int(r.height) * 25 / 24;
    }
}

double pathDelayOf(int64_t frame)
{
    const int64_t period = int64_t(kWanderFrames);
    const int64_t phase = (frame % period + period) % period;
    return kBaseDelay + kDelayWander * std::sin(2 * kPi * double(phase) / kWanderFrames);
}

// TROdefault: the first active line's place after the frame's epoch (the
// vertical blanking less two lines; per field when interlaced).
double defaultOffset(const VIDSIGNALRASTER &r, int totalLines, double frameSeconds)
{
    const int blank = totalLines - int(r.height);
    const int lines = r.interlaced ? (blank - 1) / 2 : blank - 2;
    return frameSeconds * std::max(lines, 0) / totalLines;
}

} // namespace

double trOffsetOf(const VIDSIGNALRASTER &r, int64_t frame)
{
    if (r.rate == 0 || r.scale == 0 || r.height == 0)
        return 0;
    const double frameSeconds = double(r.scale) / r.rate;
    return defaultOffset(r, totalLinesOf(r), frameSeconds) + pathDelayOf(frame);
}

IpTiming ipTimingOf(const VIDSIGNALRASTER &r, uint32_t frame)
{
    IpTiming t;
    if (r.rate == 0 || r.scale == 0 || r.width == 0 || r.height == 0)
        return t;
    const int lineBytes = int(r.width) * 5 / 2; // 4:2:2 10-bit: 5 bytes per two pixels
    t.packetsPerLine = (lineBytes + kPayloadBytes - 1) / kPayloadBytes;
    t.packets = t.packetsPerLine * int(r.height);
    t.totalLines = totalLinesOf(r);
    t.frameSeconds = double(r.scale) / r.rate;
    const double active = double(r.height) / t.totalLines; // RACTIVE
    t.rsSeconds = t.frameSeconds * active / t.packets;
    t.trOffsetDefault = defaultOffset(r, t.totalLines, t.frameSeconds);
    t.pathDelay = pathDelayOf(frame);
    t.trOffset = t.trOffsetDefault + t.pathDelay;
    // Narrow senders' bounds.
    t.cMax = std::max(4, int(t.packets / (43200 * active * t.frameSeconds)));
    t.vrxFull = std::max(8, int(t.packets / (27000 * t.frameSeconds)));
    t.packetRate = t.packets / t.frameSeconds;

    const uint64_t ticks = uint64_t(frame) * kRtpClock * r.scale / r.rate;
    t.rtpTimestamp = uint32_t(kPtpOrigin * kRtpClock + ticks);
    t.ptpSeconds = double(kPtpOrigin % 86400) + double(frame) * t.frameSeconds;
    // The RTP timestamp names the frame's epoch (rounded down to a 90 kHz
    // tick): the first packet arrives TRoffset after it.
    const double epochTicks = double(frame) * kRtpClock * r.scale / r.rate;
    t.rtpOffsetUs = (t.trOffset + (epochTicks - double(ticks)) / kRtpClock) * 1e6;

    // Arrivals from the frame's epoch; the drains of both models run at
    // TRS, Cinst's from the first arrival, VRX's from the sender's schedule
    // (its first packet's send time, the path delay taken out).
    const double wire = kPacketWireBytes * 8 / kLinkBitsPerSecond;
    const double lineSlot = t.rsSeconds * t.packetsPerLine;
    t.cinst.resize(size_t(t.packets));
    t.vrx.resize(size_t(t.packets));
    t.intervalsUs.resize(size_t(t.packets - 1));
    double first = 0, previous = 0;
    for (int k = 0; k < t.packets; ++k) {
        const double sent = t.trOffsetDefault + (k / t.packetsPerLine) * lineSlot + (k % t.packetsPerLine) * wire;
        const double arrival = sent + t.pathDelay;
        if (k == 0)
            first = arrival;
        else
            t.intervalsUs[size_t(k - 1)] = (arrival - previous) * 1e6;
        previous = arrival;
        const int drained = std::min(k, int(std::floor((arrival - first) / t.rsSeconds + 1e-9)));
        const int drainedV = std::clamp(int(std::floor((sent - t.trOffsetDefault) / t.rsSeconds + 1e-9)) + 1, 0, k + 1);
        t.cinst[size_t(k)] = uint16_t(k + 1 - drained);
        t.vrx[size_t(k)] = uint16_t(k + 1 - drainedV);
        t.cinstPeak = std::max<int>(t.cinstPeak, t.cinst[size_t(k)]);
        t.vrxPeak = std::max<int>(t.vrxPeak, t.vrx[size_t(k)]);
    }
    return t;
}

} // namespace felmar
