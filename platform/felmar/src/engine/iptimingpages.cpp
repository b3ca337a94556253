#include "pages.h"

#include "engine/glyphs.h"
#include "engine/ipflowfacts.h"
#include "engine/iptiming.h"
#include "engine/otherimages.h"

#include <algorithm>
#include <cmath>

namespace felmar {
namespace {

using namespace pagecolour;

constexpr uint32_t kGrid = 0x38404A, kBound = 0xFF5050;
constexpr int kMargin = 6;
constexpr int kHistoryFrames = 60;
// The interval histogram's bins: 0.5 us wide up to kIntervalRangeUs.
constexpr double kBinUs = 0.5, kIntervalRangeUs = 20;

const char *verdict(int peak, int bound)
{
    return peak <= bound ? "PASS" : "FAIL";
}

PageLines noInput(const char *title, const std::string &why)
{
    return {{title, kTitle}, {"NO IP INPUT", kBad}, {why, kDim}};
}

struct Box {
    int l, t, r, b;
    int w() const { return r - l; }
    int h() const { return b - t; }
};

void frameBox(Plane *out, const Box &box)
{
    fillRect(out, box.l, box.t, box.r, box.t + 1, kGrid);
    fillRect(out, box.l, box.b - 1, box.r, box.b, kGrid);
    fillRect(out, box.l, box.t, box.l + 1, box.b, kGrid);
    fillRect(out, box.r - 1, box.t, box.r, box.b, kGrid);
}

// A buffer's fill after every packet over the frame period, with its
// bound; the scale runs to a little above the bound or the peak.
void bufferGraph(Plane *out, const Box &box, const IpTiming &t, const std::vector<uint16_t> &fill, int bound,
                 const std::string &label, int scale)
{
    if (box.w() < 8 || box.h() < 8)
        return;
    frameBox(out, box);
    const int top = std::max(bound, int(*std::max_element(fill.begin(), fill.end()))) + 2;
    auto yOf = [&](int v) { return box.b - 1 - (box.h() - 2) * v / top; };
    const int boundY = yOf(bound);
    fillRect(out, box.l + 1, boundY, box.r - 1, boundY + std::max(1, scale / 2 + 1), kBound);
    // Column by column: the highest fill of the packets sent in it.
    const double sendSpan = t.rsSeconds * t.packets;
    std::vector<int> column(size_t(box.w()), -1);
    for (int k = 0; k < t.packets; ++k) {
        const double at = (k * t.rsSeconds) / sendSpan;
        const size_t x = std::min(size_t(at * box.w()), column.size() - 1);
        column[x] = std::max<int>(column[x], fill[size_t(k)]);
    }
    for (int x = 0; x < box.w(); ++x)
        if (column[size_t(x)] >= 0)
            fillRect(out, box.l + x, yOf(column[size_t(x)]), box.l + x + 1, box.b - 1, kTrace);
    drawText(out, box.l + 4, box.t + 4, label, kText, scale);
    drawText(out, box.r - textWidth(formatText("%d", bound), scale) - 4, boundY - (kGlyphH + 2) * scale,
             formatText("%d", bound), kBound, scale);
}

void histogram(Plane *out, const Box &box, const IpTiming &t, int scale)
{
    if (box.w() < 8 || box.h() < 8)
        return;
    frameBox(out, box);
    const int bins = int(kIntervalRangeUs / kBinUs) + 1; // the last holds everything longer
    std::vector<size_t> count(size_t(bins), 0);
    for (double us : t.intervalsUs)
        ++count[size_t(std::min(bins - 1, int(us / kBinUs)))];
    // Counts on a log scale: the few long gaps beside the many short ones.
    const double top = std::log10(double(*std::max_element(count.begin(), count.end())) + 1);
    const int plotT = box.t + lineHeight(scale) + 4, plotB = box.b - lineHeight(scale) - 2;
    for (int i = 0; i < bins; ++i) {
        if (!count[size_t(i)])
            continue;
        const int x0 = box.l + 2 + (box.w() - 4) * i / bins, x1 = box.l + 2 + (box.w() - 4) * (i + 1) / bins;
        const int h = int((plotB - plotT) * std::log10(double(count[size_t(i)]) + 1) / top);
        fillRect(out, x0, plotB - std::max(h, 1), std::max(x0 + 1, x1 - 1), plotB, kTrace);
    }
    drawText(out, box.l + 4, box.t + 4, "PACKET INTERVAL (LOG COUNT)", kText, scale);
    drawText(out, box.l + 4, box.b - lineHeight(scale) + 2, "0 US", kDim, scale);
    const std::string right = formatText(">%.0f US", kIntervalRangeUs);
    drawText(out, box.r - textWidth(right, scale) - 4, box.b - lineHeight(scale) + 2, right, kDim, scale);
    // TRS, the interval a sender without bunching would keep.
    const int trsX = box.l + 2 + int((box.w() - 4) * (t.rsSeconds * 1e6 / kBinUs) / bins);
    fillRect(out, trsX, plotT, trsX + 1, plotB, kBound);
    drawText(out, trsX + 3, plotT, "TRS", kBound, scale);
}

void offsetHistory(Plane *out, const Box &box, const VIDSIGNALRASTER &r, const IpTiming &t, uint32_t frame, int scale)
{
    if (box.w() < 8 || box.h() < 8)
        return;
    frameBox(out, box);
    std::vector<double> us;
    for (int i = kHistoryFrames - 1; i >= 0; --i)
        us.push_back(trOffsetOf(r, frame >= uint32_t(i) ? frame - uint32_t(i) : 0) * 1e6);
    const double low = std::min(t.trOffsetDefault * 1e6, *std::min_element(us.begin(), us.end())) - 5;
    const double high = *std::max_element(us.begin(), us.end()) + 5;
    const int plotT = box.t + lineHeight(scale) + 4, plotB = box.b - 3;
    auto yOf = [&](double v) { return plotB - int((plotB - plotT) * (v - low) / (high - low)); };
    const int defaultY = yOf(t.trOffsetDefault * 1e6);
    fillRect(out, box.l + 1, defaultY, box.r - 1, defaultY + 1, kBound);
    for (size_t i = 0; i < us.size(); ++i) {
        const int x0 = box.l + 2 + int((box.w() - 4) * i / us.size());
        const int x1 = box.l + 2 + int((box.w() - 4) * (i + 1) / us.size());
        const int y = yOf(us[i]);
        fillRect(out, x0, y - 1, std::max(x0 + 1, x1 - 1), y + 2, kTrace);
    }
    drawText(out, box.l + 4, box.t + 4, formatText("TROFFSET, LAST %d FRAMES", kHistoryFrames), kText, scale);
}

} // namespace

PageLines ipTimingLines(const BoardFacts &b, uint32_t frame, bool alt)
{
    const char *title = alt ? "IP TIMING ALT - INTERVALS, TROFFSET" : "IP TIMING - ST 2110-21 ARRIVAL";
    std::string why;
    const FlowFacts *flow = ipVideoFlow(b, &why);
    if (!flow)
        return noInput(title, why);
    const IpTiming t = ipTimingOf(ipRaster(b), frame);
    if (t.packets == 0)
        return noInput(title, "THE FLOW'S FORMAT HAS NO RASTER");
    PageLines lines;
    lines.push_back({title, kTitle});
    lines.push_back({"FLOW " + addressText(flow->destination, flow->destinationPort) + "  " + ipFormatName(b) +
                         "  SENDER NARROW (N)",
                     kText});
    lines.push_back({formatText("PACKETS %d/FRAME  %.0f PKT/S  TRS %.3f US  DROPS %llu", t.packets, t.packetRate,
                                t.rsSeconds * 1e6, static_cast<unsigned long long>(t.drops)),
                     kText});
    if (!alt) {
        lines.push_back({formatText("CINST PEAK %d  CMAX %d  %s", t.cinstPeak, t.cMax, verdict(t.cinstPeak, t.cMax)),
                         t.cinstPeak <= t.cMax ? kGood : kBad});
        lines.push_back({formatText("VRX PEAK %d  VRXFULL %d  %s", t.vrxPeak, t.vrxFull, verdict(t.vrxPeak, t.vrxFull)),
                         t.vrxPeak <= t.vrxFull ? kGood : kBad});
    }
    lines.push_back({formatText("TROFFSET %.1f US  DEFAULT %.1f US  PATH %.1f US", t.trOffset * 1e6,
                                t.trOffsetDefault * 1e6, t.pathDelay * 1e6),
                     kText});
    const double tod = t.ptpSeconds;
    lines.push_back({formatText("RTP TS %08X  PTP %02d:%02d:%06.3f  RTP OFFSET %+.1f US", t.rtpTimestamp,
                                int(tod / 3600) % 24, int(tod / 60) % 60, std::fmod(tod, 60.0), t.rtpOffsetUs),
                     kText});
    return lines;
}

void drawIpTimingPage(const Layout &l, const BoardFacts &b, uint32_t frame, bool alt, Plane *out)
{
    startPage(out, l.panelW, l.panelH);
    const PageLines lines = ipTimingLines(b, frame, alt);
    std::string why;
    if (!ipVideoFlow(b, &why) || lines.size() < 4) {
        drawTextPage(out, lines);
        return;
    }
    // The text over the top third or less, the graphs below it.
    size_t columns = 0;
    for (const PageLine &line : lines)
        columns = std::max(columns, line.text.size());
    const int W = l.panelW, H = l.panelH;
    const int scale = pageScale(W, H * 2 / 5, int(columns), int(lines.size()));
    const int textBottom = drawLines(out, lines, kMargin, kMargin, W - kMargin, H, scale);
    const int gap = 4, top = textBottom + gap, bottom = H - kMargin;
    const int half = top + (bottom - top) / 2;
    const VIDSIGNALRASTER r = ipRaster(b);
    const IpTiming t = ipTimingOf(r, frame);
    const int labelScale = std::max(1, scale - 1);
    if (!alt) {
        bufferGraph(out, {kMargin, top, W - kMargin, half - gap / 2}, t, t.cinst, t.cMax,
                    formatText("CINST (PACKETS) OVER %.1f MS", t.rsSeconds * t.packets * 1e3), labelScale);
        bufferGraph(out, {kMargin, half + gap / 2, W - kMargin, bottom}, t, t.vrx, t.vrxFull, "VRX (PACKETS)",
                    labelScale);
    } else {
        histogram(out, {kMargin, top, W - kMargin, half - gap / 2}, t, labelScale);
        offsetHistory(out, {kMargin, half + gap / 2, W - kMargin, bottom}, r, t, frame, labelScale);
    }
}

} // namespace felmar
