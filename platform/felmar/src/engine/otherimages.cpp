#include "otherimages.h"

#include "engine/glyphs.h"
#include "engine/pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace felmar {

void fillPixels(uint32_t *p, size_t n, uint32_t value)
{
    // A filling loop of 32-bit values stores one pixel at a time at -O2;
    // copying one filled block (small enough to stay in the first-level
    // cache) runs at memcpy's speed, which is what whole images need.
    constexpr size_t kBlock = 1024;
    const size_t block = std::min(n, kBlock);
    std::fill(p, p + block, value);
    for (size_t done = block; done < n;) {
        const size_t k = std::min(block, n - done);
        std::memcpy(p + done, p, k * sizeof *p);
        done += k;
    }
}

void fillRect(Plane *p, int l, int t, int r, int b, uint32_t rgb)
{
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, p->width);
    b = std::min(b, p->height);
    if (r <= l)
        return;
    if (l == 0 && r == p->width) {
        if (b > t)
            fillPixels(p->bgraData() + size_t(t) * p->width, size_t(b - t) * size_t(p->width), 0xFF000000u | rgb);
        return;
    }
    for (int y = t; y < b; ++y)
        fillPixels(p->bgraData() + size_t(y) * p->width + l, size_t(r - l), 0xFF000000u | rgb);
}

namespace {

constexpr uint32_t kText = 0xE0E0E0, kDim = 0x808080, kProbe = 0xFF4040, kGood = 0x30C040, kBad = 0xFFB020;
constexpr double kOffsetRangeMs = 500; // the offset bar spans +-500 ms
constexpr int kBarLeast = 24;          // the offset bar's band, at least
// Within these the sound is taken as in sync (the usual detectability
// limits: 45 ms early, 125 ms late).
constexpr double kEarlyLimitMs = 45, kLateLimitMs = -125;

std::string printed(const char *f, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

// The picture small, in grey, with the probe marked.
void drawThumbnail(const Frame &f, const AvSyncReading &r, int left, int top, int w, int h, Plane *out)
{
    if (f.width <= 0 || f.height <= 0 || w <= 0 || h <= 0)
        return;
    for (int y = 0; y < h; ++y) {
        const uint16_t *row = f.row(int(int64_t(y) * f.height / h));
        for (int x = 0; x < w; ++x) {
            const int code = std::clamp(int(row[int64_t(x) * f.width / w]), 64, 940);
            const uint32_t g = uint32_t((code - 64) * 255 / 876);
            fillRect(out, left + x, top + y, left + x + 1, top + y + 1, g << 16 | g << 8 | g);
        }
    }
    if (!r.options.showPosition)
        return;
    const int px = left + int(int64_t(r.probeX) * w / f.width), py = top + int(int64_t(r.probeY) * h / f.height);
    fillRect(out, px - 6, py, px + 7, py + 1, kProbe);
    fillRect(out, px, py - 6, px + 1, py + 7, kProbe);
}

// The page's lines: the pattern and tone it looks for, the offset it
// measured, and its probe, distance and clock.
PageLines avSyncLines(const AvSyncReading &r)
{
    const AvSyncOptions &o = r.options;
    PageLines lines;
    const char *name = audio::syncPatternName(o.patternCode);
    lines.push_back({std::string("PATTERN: ") + (name ? name : printed("CODE %.0f", o.patternCode)), kText});
    static const char *const kTones[] = {"SINE", "SILENCE", "PULSE"};
    lines.push_back({std::string("TONE: ") + kTones[int(o.tone)], kText});
    if (o.pattern == audio::SyncPattern::NotRecognised) {
        lines.push_back({"NOT RECOGNISED", kBad});
    } else if (!r.measured) {
        lines.push_back({"OFFSET: WAITING", kDim});
    } else {
        const bool inSync = r.offsetMs <= kEarlyLimitMs && r.offsetMs >= kLateLimitMs;
        lines.push_back({printed("OFFSET: %+.1f MS", r.offsetMs), inSync ? kGood : kBad});
        lines.push_back({r.offsetMs > 0 ? "SOUND EARLY" : r.offsetMs < 0 ? "SOUND LATE" : "IN SYNC", kDim});
    }
    if (o.unit != CaptureUnit::Direct) {
        const double shown = o.unit == CaptureUnit::Feet ? r.distanceMetres / audio::kMetresPerFoot : r.distanceMetres;
        lines.push_back({printed("DISTANCE: %.2f", shown) + (o.unit == CaptureUnit::Feet ? " FT" : " M") +
                             printed(" (%+.1f MS)", 1000.0 * r.distanceMetres / audio::kSpeedOfSound),
                         kText});
    }
    static const char *const kClocks[] = {"LOCAL", "NTP", "PTP"};
    std::string clock = std::string("CLOCK: ") + kClocks[int(o.clock)];
    if (o.clock != SyncClock::Local && !r.probe.clockHost.empty())
        clock += " " + r.probe.clockHost.substr(0, 40);
    lines.push_back({clock, kText});
    if (o.showPosition)
        lines.push_back({o.absolute ? printed("PROBE: %.0f", r.probe.x) + printed(", %.0f PX", r.probe.y)
                                    : printed("PROBE: %.0f%%", r.probe.x) + printed(", %.0f%%", r.probe.y),
                         kText});
    if (o.readQr)
        lines.push_back({"QR CODE: NOT READ", kDim});
    return lines;
}

} // namespace

void drawAvSync(const Layout &l, const PageFacts &facts, Plane *out)
{
    const int W = l.panelW, H = l.panelH;
    const AvSyncReading &r = facts.sync;
    // The offset bar along the bottom, its marks as thick as the text's
    // strokes; above it the picture (two fifths of the width) and the text
    // beside it, both as large as they fit, the text at the largest whole
    // scale that fits as a text page's.
    const int barH = std::max(kBarLeast, H / 10), top = kPageMargin, bottom = H - kPageMargin - barH;
    int thumbW = 0;
    if (facts.picture && facts.picture->width > 0 && facts.picture->height > 0) {
        thumbW = W * 2 / 5;
        const int thumbH = std::min(bottom - top, thumbW * facts.picture->height / facts.picture->width);
        thumbW = std::max(0, thumbH) * facts.picture->width / facts.picture->height;
        drawThumbnail(*facts.picture, r, kPageMargin, top, thumbW, thumbH, out);
    }
    const int x = kPageMargin + thumbW + (thumbW ? 2 * kPageMargin : 0);
    const PlacedTexts texts = setLines(avSyncLines(r), x, top, W - kPageMargin, bottom, bottom);
    drawPlaced(out, texts);
    const int scale = texts.empty() ? 1 : texts.front().scale;
    // The offset on a bar of +-500 ms, sound early to the right.
    const int barY = H - kPageMargin - barH / 2, left = x, right = W - kPageMargin;
    if (right - left > 20) {
        fillRect(out, left, barY, right, barY + 2 * scale, kDim);
        const int mid = (left + right) / 2;
        fillRect(out, mid, barY - 6 * scale, mid + scale, barY + 8 * scale, kDim);
        if (r.measured) {
            const double u = std::clamp(r.offsetMs / kOffsetRangeMs, -1.0, 1.0);
            const int mx = mid + int(u * (right - left) / 2);
            fillRect(out, mx - 3 * scale, barY - 10 * scale, mx + 3 * scale, barY + 12 * scale, kGood);
        }
    }
}

void drawPage(const Layout &l, const PageFacts &facts, Plane *out)
{
    out->resize(l.panelW, l.panelH, false);
    fillRect(out, 0, 0, l.panelW, l.panelH, 0x101418);
    const int W = l.panelW, H = l.panelH;
    const uint32_t ok = facts.signal ? 0x30C040 : 0xC03030;
    static const BoardFacts kNoFacts;
    const BoardFacts &board = facts.board ? *facts.board : kNoFacts;
    switch (l.type) {
    case DT_ANC:
        drawAncPage(l, facts.anc ? *facts.anc : std::vector<AncPacket>{}, board.ancFile, out);
        break;
    case DT_STATUS:
        drawStatusPage(l, board, facts.anc ? *facts.anc : std::vector<AncPacket>{}, out);
        break;
    case DT_IP_TIMING:
    case DT_IP_TIMING_ALT:
        drawIpTimingPage(l, board, facts.frameNumber, l.type == DT_IP_TIMING_ALT, out);
        break;
    case DT_STREAM_INFO:
        drawStreamPage(l, board, facts.frameNumber, out);
        break;
    case DT_AV_SYNC:
        drawAvSync(l, facts, out);
        break;
    default: {
        // Signal lamp, then a ticker that steps with every frame.
        fillRect(out, 8, 8, 40, 40, ok);
        const int step = int(facts.frameNumber % 60);
        fillRect(out, 8, H - 16, 8 + (W - 16) * step / 59, H - 8, 0x4080FF);
        break;
    }
    }
}

} // namespace felmar
