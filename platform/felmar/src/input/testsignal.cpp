#include "testsignal.h"

#include "video/colour.h"

#include <algorithm>
#include <atomic>

namespace felmar {

uint64_t newContentId()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

bool patternOf(const std::string &name, Pattern *pattern)
{
    static const struct { const char *name; Pattern pattern; } kNames[] = {
        {"bars75", Pattern::Bars75}, {"bars100", Pattern::Bars100}, {"ramp", Pattern::Ramp}, {"moving", Pattern::Moving}};
    for (const auto &n : kNames)
        if (name == n.name) {
            *pattern = n.pattern;
            return true;
        }
    return false;
}

BarCodes barCodes(int bar, double level)
{
    // Bits of R, G, B per bar, white to black.
    static const int kRgb[kBarCount] = {7, 6, 3, 2, 5, 4, 1, 0};
    const int bits = kRgb[std::clamp(bar, 0, kBarCount - 1)];
    const double rgb[3] = {(bits & 4) ? level : 0, (bits & 2) ? level : 0, (bits & 1) ? level : 0};
    int y, cb, cr;
    rgbToYcbcr(Matrix::Bt709, rgb, &y, &cb, &cr);
    return {uint16_t(y), uint16_t(cb), uint16_t(cr)};
}

namespace {

void drawBars(double level, Frame *f)
{
    // Every row is the same: the first is computed (eight bars' codes,
    // each once), the others copy it. The moving input draws the bars
    // again for each frame, and a colour conversion per sample cost more
    // than all the scopes of a frame together.
    if (f->height <= 0)
        return;
    const int cw = f->chromaWidth();
    BarCodes codes[kBarCount];
    for (int bar = 0; bar < kBarCount; ++bar)
        codes[bar] = barCodes(bar, level);
    uint16_t *y0 = f->y.data(), *cb0 = f->cb.data(), *cr0 = f->cr.data();
    for (int x = 0; x < cw; ++x) {
        const BarCodes &c = codes[std::clamp(2 * x * kBarCount / f->width, 0, kBarCount - 1)];
        y0[2 * x] = y0[2 * x + 1] = c.y;
        cb0[x] = c.cb;
        cr0[x] = c.cr;
    }
    for (int r = 1; r < f->height; ++r) {
        std::copy_n(y0, f->width, f->y.data() + size_t(r) * f->width);
        std::copy_n(cb0, cw, f->cb.data() + size_t(r) * cw);
        std::copy_n(cr0, cw, f->cr.data() + size_t(r) * cw);
    }
}

void drawRamp(Frame *f)
{
    for (int r = 0; r < f->height; ++r) {
        uint16_t *y = f->y.data() + size_t(r) * f->width;
        for (int x = 0; x < f->width; ++x)
            y[x] = uint16_t(64 + (876 * x + (f->width - 1) / 2) / std::max(1, f->width - 1));
    }
}

// A 100 % white box an eighth of the picture high that crosses the bars,
// eight pixels further each frame.
void drawBox(uint32_t n, Frame *f)
{
    const int side = std::max(2, f->height / 8) & ~1;
    const int travel = std::max(1, f->width - side);
    const int left = int((uint64_t(n) * 8) % uint64_t(travel)) & ~1;
    const int top = (f->height - side) / 2;
    for (int r = top; r < top + side; ++r) {
        std::fill_n(f->y.data() + size_t(r) * f->width + left, side, 940);
        std::fill_n(f->cb.data() + size_t(r) * f->chromaWidth() + left / 2, side / 2, 512);
        std::fill_n(f->cr.data() + size_t(r) * f->chromaWidth() + left / 2, side / 2, 512);
    }
}

} // namespace

void drawPattern(Pattern pattern, uint32_t n, Frame *frame)
{
    switch (pattern) {
    case Pattern::Bars75:
        drawBars(0.75, frame);
        break;
    case Pattern::Bars100:
        drawBars(1.0, frame);
        break;
    case Pattern::Ramp:
        drawRamp(frame);
        break;
    case Pattern::Moving:
        drawBars(0.75, frame);
        drawBox(n, frame);
        break;
    }
}

namespace {

// CEA-708 frame-rate code of the caption distribution packet.
uint8_t cdpRateCode(const VIDSIGNALRASTER &r, uint8_t *ccCount)
{
    static const struct { uint32_t rate, scale; uint8_t code, cc; } kRates[] = {
        {24000, 1001, 1, 25}, {24, 1, 2, 25}, {25, 1, 3, 24}, {30000, 1001, 4, 20}, {30, 1, 5, 20},
        {50, 1, 6, 12}, {60000, 1001, 7, 10}, {60, 1, 8, 10}};
    for (const auto &k : kRates)
        if (uint64_t(k.rate) * r.scale == uint64_t(r.rate) * k.scale) {
            *ccCount = k.cc;
            return k.code;
        }
    *ccCount = 10;
    return 7;
}

AncPacket captionPacket(const VIDSIGNALRASTER &r, uint32_t n)
{
    uint8_t ccCount = 0;
    const uint8_t rate = cdpRateCode(r, &ccCount);
    AncPacket p;
    p.did = 0x61;
    p.sdid = 0x01;
    std::vector<uint8_t> &d = p.userData;
    const uint16_t sequence = uint16_t(n);
    d = {0x96, 0x69, 0, uint8_t(rate << 4 | 0x0F), 0x43, uint8_t(sequence >> 8), uint8_t(sequence)};
    d.push_back(0x72);
    d.push_back(uint8_t(0xE0 | ccCount));
    for (int i = 0; i < ccCount; ++i) {
        // Padding caption triplets: field 1 and 2 null pairs, then DTVCC padding.
        const uint8_t marker = i == 0 ? 0xFC : i == 1 ? 0xFD : 0xFA;
        d.insert(d.end(), {marker, i < 2 ? uint8_t(0x80) : uint8_t(0), i < 2 ? uint8_t(0x80) : uint8_t(0)});
    }
    d.insert(d.end(), {0x74, uint8_t(sequence >> 8), uint8_t(sequence)});
    d[2] = uint8_t(d.size() + 1);
    uint8_t sum = 0;
    for (uint8_t b : d)
        sum = uint8_t(sum + b);
    d.push_back(uint8_t(-sum));
    return p;
}

AncPacket afdPacket()
{
    AncPacket p;
    p.did = 0x41;
    p.sdid = 0x05;
    // AFD 8 (full frame) on a 16:9 picture, no bar data.
    p.userData = {uint8_t(8 << 3 | 1 << 2), 0, 0, 0, 0, 0, 0, 0};
    return p;
}

// SMPTE ST 12-2 timecode: the time digits in the high nibbles of the odd
// words, zero user bits in the even ones.
AncPacket timecodePacket(const VIDSIGNALRASTER &r, int32_t timecode)
{
    AncPacket p;
    p.did = 0x60;
    p.sdid = 0x60;
    const uint32_t fps = std::max<uint32_t>(1, (r.rate + r.scale - 1) / r.scale);
    const uint32_t perSecond = r.interlaced || fps <= 30 ? fps : fps / 2;
    uint32_t t = uint32_t(std::max(0, timecode));
    if (fps > 30 && !r.interlaced)
        t /= 2;
    const uint32_t frames = t % perSecond, seconds = t / perSecond % 60, minutes = t / perSecond / 60 % 60,
                   hours = t / perSecond / 3600 % 24;
    const uint8_t digits[8] = {uint8_t(frames % 10), uint8_t(frames / 10), uint8_t(seconds % 10), uint8_t(seconds / 10),
                               uint8_t(minutes % 10), uint8_t(minutes / 10), uint8_t(hours % 10), uint8_t(hours / 10)};
    p.userData.assign(16, 0);
    for (int i = 0; i < 8; ++i)
        p.userData[size_t(2 * i)] = uint8_t(digits[i] << 4);
    return p;
}

} // namespace

std::vector<AncPacket> testPackets(const VIDSIGNALRASTER &raster, uint32_t n, int32_t timecode)
{
    return {captionPacket(raster, n), afdPacket(), timecodePacket(raster, timecode)};
}

} // namespace felmar
