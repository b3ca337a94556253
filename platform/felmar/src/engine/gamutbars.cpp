#include "engine/gamutbars.h"

#include "engine/glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace felmar {

const char *gamutBarName(int bar)
{
    static const char *const kNames[kGamutBars] = {"R+", "R-", "G+", "G-", "B+", "B-"};
    return bar >= 0 && bar < kGamutBars ? kNames[bar] : "";
}

double GamutGeometry::y(double share) const
{
    const double s = std::clamp(share, 0.0, 1.0);
    return bottom - (bottom - top) * std::log10(1 + 999 * s) / 3;
}

GamutGeometry gamutGeometry(int width, int height)
{
    GamutGeometry g;
    constexpr int kScaleMargin = 44, kRight = 8;
    g.top = 24;
    g.bottom = std::max(g.top + 10, height - 22);
    // Three channel groups, each an above and a below bar.
    const double group = std::max(6.0, double(width - kScaleMargin - kRight) / 3);
    for (int c = 0; c < 3; ++c) {
        const double x0 = kScaleMargin + c * group, bar = group * 0.34, gap = group * 0.08;
        const double first = x0 + (group - 2 * bar - gap) / 2;
        for (int k = 0; k < 2; ++k) {
            const double l = first + k * (bar + gap);
            g.left[2 * c + k] = int(std::lround(l));
            g.right[2 * c + k] = int(std::lround(l + bar));
        }
    }
    return g;
}

std::string gamutShareText(double share)
{
    char text[16];
    const double percent = std::clamp(share, 0.0, 1.0) * 100;
    std::snprintf(text, sizeof text, percent < 10 ? "%.2f%%" : "%.1f%%", percent);
    return text;
}

void drawGamutBars(const double share[kGamutBars], int width, int height, Plane *out)
{
    if (out->width != width || out->height != height || out->r16)
        out->resize(width, height, false);
    std::fill(out->bgraData(), out->bgraData() + size_t(width) * height, 0xFF000000u);
    const GamutGeometry g = gamutGeometry(width, height);
    // Above range in the channel's colour, below range darker.
    static const uint32_t kColours[kGamutBars] = {0xFFE83030u, 0xFF902020u, 0xFF30D040u,
                                                  0xFF208028u, 0xFF4060FFu, 0xFF283CA0u};
    for (int b = 0; b < kGamutBars; ++b) {
        const int top = std::clamp(int(std::lround(g.y(share[b]))), 0, height);
        const int l = std::clamp(g.left[b], 0, width), r = std::clamp(g.right[b], 0, width);
        for (int y = top; y < std::min(g.bottom, height); ++y)
            std::fill(out->bgraData() + size_t(y) * width + l, out->bgraData() + size_t(y) * width + r, kColours[b]);
        // Twice the font's size where the panel has room for it.
        const int scale = width >= 480 && height >= 240 ? 2 : 1;
        const std::string text = gamutShareText(share[b]);
        const int cx = (g.left[b] + g.right[b]) / 2;
        drawText(out, cx - textWidth(text, scale) / 2, g.top - 4 - kGlyphH * scale, text,
                 share[b] > 0 ? 0xFFFFFF : 0x909090, scale);
    }
}

} // namespace felmar
