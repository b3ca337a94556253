#include "pagetext.h"

#include "engine/glyphs.h"
#include "engine/otherimages.h"

#include <algorithm>

namespace felmar {
namespace {

constexpr int kMargin = 6;
constexpr int kLineGap = 3; // font pixels between lines
constexpr int kMaxScale = 6;

} // namespace

int pageScale(int w, int h, int columns, int rows)
{
    if (columns <= 0 || rows <= 0)
        return 1;
    const int byWidth = (w - 2 * kMargin) / (columns * kGlyphAdvance);
    const int byHeight = (h - 2 * kMargin) / (rows * (kGlyphH + kLineGap));
    return std::clamp(std::min(byWidth, byHeight), 1, kMaxScale);
}

int lineHeight(int scale)
{
    return (kGlyphH + kLineGap) * scale;
}

void startPage(Plane *out, int w, int h)
{
    out->resize(w, h, false);
    fillRect(out, 0, 0, w, h, pagecolour::kBackground);
}

int drawLines(Plane *out, const PageLines &lines, int left, int top, int right, int bottom, int scale)
{
    const int step = lineHeight(scale);
    const int fit = std::max(0, (right - left + scale) / (kGlyphAdvance * scale));
    int y = top;
    for (const PageLine &line : lines) {
        if (y + kGlyphH * scale > bottom)
            break;
        drawText(out, left, y, line.text.substr(0, size_t(fit)), line.rgb, scale);
        y += step;
    }
    return y;
}

void drawTextPage(Plane *out, const PageLines &lines)
{
    size_t columns = 0;
    for (const PageLine &l : lines)
        columns = std::max(columns, l.text.size());
    const int scale = pageScale(out->width, out->height, int(columns), int(lines.size()));
    drawLines(out, lines, kMargin, kMargin, out->width - kMargin, out->height - kMargin, scale);
}

} // namespace felmar
