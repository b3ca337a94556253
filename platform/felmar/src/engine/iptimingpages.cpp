#include "pages.h"

#include "engine/glyphs.h"
#include "engine/ipflowfacts.h"
#include "engine/iptiming.h"
#include "engine/otherimages.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace felmar {
namespace {

using namespace pagecolour;

constexpr uint32_t kGrid = 0x38404A, kBound = 0xFF5050;
constexpr int kMargin = 6;
constexpr int kHistoryFrames = 60;
constexpr int kGraphLines = 12;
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

// Room in the box for a graph with its rows of labels (title, figures)
// and a plot of at least one row between them.
bool roomForGraph(const Box &box, int scale)
{
    return box.w() >= 8 && box.h() >= 3 * lineHeight(scale) + 8;
}

// The first of the texts that fits `width` at the scale (the last when
// none does).
std::string firstFitting(std::initializer_list<std::string> texts, int width, int scale)
{
    for (const std::string &t : texts)
        if (textWidth(t, scale) <= width)
            return t;
    return *(texts.end() - 1);
}

// A buffer's fill after each packet of the frame's first lines, as a step
// trace over the time from the first arrival, with the sender type's
// bound: the bursts of each line and the drain between them.
void bufferGraph(Plane *out, PlacedTexts *texts, const Box &box, const IpTiming &t, const std::vector<uint16_t> &fill,
                 int bound, const std::string &label, int scale)
{
    if (!roomForGraph(box, scale) || t.packets < 2)
        return;
    frameBox(out, box);
    const int shown = std::min(t.packets, t.packetsPerLine * kGraphLines);
    const int top = std::max(bound, int(*std::max_element(fill.begin(), fill.begin() + shown))) + 2;
    const int plotT = box.t + lineHeight(scale) + 4, plotB = box.b - 2;
    auto yOf = [&](int v) { return plotB - (plotB - plotT) * v / top; };
    const int thick = std::max(1, scale);
    const int boundY = yOf(bound);
    fillRect(out, box.l + 1, boundY, box.r - 1, boundY + thick, kBound);
    // Arrival times from the model's schedule: the intervals add up.
    std::vector<double> at(size_t(shown), 0);
    for (int k = 1; k < shown; ++k)
        at[size_t(k)] = at[size_t(k - 1)] + t.intervalsUs[size_t(k - 1)];
    const double span = at.back() + t.rsSeconds * 1e6;
    auto xOf = [&](double us) { return box.l + 2 + int((box.w() - 4) * us / span); };
    for (int k = 0; k < shown; ++k) {
        const int x0 = xOf(at[size_t(k)]), x1 = k + 1 < shown ? xOf(at[size_t(k + 1)]) : box.r - 2;
        const int y = yOf(fill[size_t(k)]);
        fillRect(out, x0, y, std::max(x0 + thick, x1), y + thick, kTrace);
        if (k + 1 < shown) {
            const int next = yOf(fill[size_t(k + 1)]);
            fillRect(out, x1, std::min(y, next), x1 + thick, std::max(y, next) + thick, kTrace);
        }
    }
    texts->push_back({firstFitting({formatText("%s, FIRST %d LINES (%.0f US)", label.c_str(), kGraphLines, span),
                                    formatText("%s, %d LINES", label.c_str(), kGraphLines), label},
                                   box.w() - 8, scale),
                      box.l + 4, box.t + 4, scale, kText});
    // The bound's figure above its line, below the title, within the box.
    const std::string boundText = formatText("%d", bound);
    texts->push_back({boundText, box.r - textWidth(boundText, scale) - 4,
                      std::clamp(boundY - (kGlyphH + 2) * scale, box.t + 4 + lineHeight(scale),
                                 box.b - 2 - kGlyphH * scale),
                      scale, kBound});
}

void histogram(Plane *out, PlacedTexts *texts, const Box &box, const IpTiming &t, int scale)
{
    if (!roomForGraph(box, scale))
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
    texts->push_back({firstFitting({"PACKET INTERVAL, US (LOG COUNT)", "INTERVAL, US"}, box.w() - 8, scale),
                      box.l + 4, box.t + 4, scale, kText});
    // The axis in microseconds: the ticks' figures, and the last bin's at
    // the right end; a figure that would run into that one is left out.
    const int axisY = box.b - lineHeight(scale) + 2;
    const std::string right = formatText(">%.0f", kIntervalRangeUs);
    const int rightX = box.r - textWidth(right, scale) - 4;
    texts->push_back({right, rightX, axisY, scale, kDim});
    for (int us = 0; us < int(kIntervalRangeUs); us += 5) {
        const int x = box.l + 2 + int((box.w() - 4) * (us / kBinUs) / bins);
        fillRect(out, x, plotB, x + 1, plotB + 3, kDim);
        const std::string figure = formatText("%d", us);
        if (x + 2 + textWidth(figure, scale) + kGlyphAdvance * scale <= rightX)
            texts->push_back({figure, x + 2, axisY, scale, kDim});
    }
    // TRS, the interval a sender without bunching would keep (in the last
    // bin when longer than the range); its name beside the line, on the
    // side where it fits.
    const int trsX = std::min(box.r - 3, box.l + 2 + int((box.w() - 4) * (t.rsSeconds * 1e6 / kBinUs) / bins));
    fillRect(out, trsX, plotT, trsX + 1, plotB, kBound);
    const int trsW = textWidth("TRS", scale);
    const int trsLabelX = trsX + 3 + trsW <= box.r - 2 ? trsX + 3 : trsX - 2 - trsW;
    texts->push_back({"TRS", trsLabelX, plotT, scale, kBound});
}

void offsetHistory(Plane *out, PlacedTexts *texts, const Box &box, const VIDSIGNALRASTER &r, const IpTiming &t,
                   uint32_t frame, int scale)
{
    if (!roomForGraph(box, scale))
        return;
    frameBox(out, box);
    std::vector<double> us;
    for (int i = kHistoryFrames - 1; i >= 0; --i)
        us.push_back(trOffsetOf(r, int64_t(frame) - i) * 1e6);
    // The scale spans the history and the default beneath it, with a
    // margin; the default and the newest value are written at its side.
    const double defaultUs = t.trOffsetDefault * 1e6;
    const double low = std::min(defaultUs, *std::min_element(us.begin(), us.end())) - 4;
    const double high = std::max(low + 20, *std::max_element(us.begin(), us.end()) + 4);
    const int plotT = box.t + 2 * lineHeight(scale) + 4, plotB = box.b - 3;
    auto yOf = [&](double v) { return plotB - int((plotB - plotT) * (v - low) / (high - low)); };
    const int thick = std::max(1, scale);
    const int defaultY = yOf(defaultUs);
    fillRect(out, box.l + 1, defaultY, box.r - 1, defaultY + thick, kBound);
    for (size_t i = 0; i < us.size(); ++i) {
        const int x0 = box.l + 2 + int((box.w() - 4) * i / us.size());
        const int x1 = box.l + 2 + int((box.w() - 4) * (i + 1) / us.size());
        const int y = yOf(us[i]);
        fillRect(out, x0, y - thick, std::max(x0 + 1, x1), y + thick, kTrace);
    }
    texts->push_back({firstFitting({formatText("TROFFSET, LAST %d FRAMES", kHistoryFrames), "TROFFSET"},
                                   box.w() - 8, scale),
                      box.l + 4, box.t + 4, scale, kText});
    const std::string now = formatText("NOW %.1f US", us.back());
    texts->push_back({now, box.l + 4, box.t + 4 + lineHeight(scale), scale, kTrace});
    // The default's figure above its line; where the line runs high, below
    // the title and beside the newest value (under it when the box is narrow).
    const std::string d = formatText("DEFAULT %.1f US", defaultUs);
    const int dX = box.r - textWidth(d, scale) - 4;
    const int besideNow = dX >= box.l + 4 + textWidth(now, scale) + kGlyphAdvance * scale ? 1 : 2;
    texts->push_back({d, dX,
                      std::clamp(defaultY - (kGlyphH + 2) * scale, box.t + 4 + besideNow * lineHeight(scale),
                                 box.b - 2 - kGlyphH * scale),
                      scale, kBound});
}

} // namespace

PageLine simulatedSenderLine()
{
    return {"SIMULATED SENDER: MODEL FIGURES, NOT MEASURED", kWarn};
}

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
    lines.push_back(simulatedSenderLine());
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

PlacedTexts drawIpTimingPage(const Layout &l, const BoardFacts &b, uint32_t frame, bool alt, Plane *out)
{
    const int W = l.panelW, H = l.panelH;
    startPage(out, W, H);
    const PageLines lines = ipTimingLines(b, frame, alt);
    std::string why;
    if (!ipVideoFlow(b, &why) || lines.size() < 4)
        return drawTextPage(out, lines);
    // The text over the top two fifths or less, the graphs below it.
    PlacedTexts texts = setLines(lines, kMargin, kMargin, W - kMargin, H * 2 / 5, H - kMargin);
    const int scale = texts.empty() ? 1 : texts.front().scale;
    const int textBottom = texts.empty() ? kMargin : texts.back().y + lineHeight(scale);
    const int gap = 4, top = textBottom + gap, bottom = H - kMargin;
    const int half = top + (bottom - top) / 2;
    const VIDSIGNALRASTER r = ipRaster(b);
    const IpTiming t = ipTimingOf(r, frame);
    // The graphs' labels one size down where the page is large.
    const int labelScale = scale > 2 ? scale - 1 : scale;
    if (!alt) {
        bufferGraph(out, &texts, {kMargin, top, W - kMargin, half - gap / 2}, t, t.cinst, t.cMax, "CINST", labelScale);
        bufferGraph(out, &texts, {kMargin, half + gap / 2, W - kMargin, bottom}, t, t.vrx, t.vrxFull, "VRX",
                    labelScale);
    } else {
        histogram(out, &texts, {kMargin, top, W - kMargin, half - gap / 2}, t, labelScale);
        offsetHistory(out, &texts, {kMargin, half + gap / 2, W - kMargin, bottom}, r, t, frame, labelScale);
    }
    drawPlaced(out, texts);
    return texts;
}

} // namespace felmar
