/*
 * Turns coloured lines of text into placed glyph texts and draws them into a plane. setLines picks
 * one scale for the whole page from its longest line and its line count, has wrapLines break the
 * lines when that scale is 1, and returns positions that drawPlaced then writes. drawTextPage
 * joins these steps and takes its box from the plane's size, so startPage or another resize has to
 * come first. pageScale works out a scale for callers that have just a grid of characters.
 */
#include "pagetext.h"

#include "engine/glyphs.h"
#include "engine/otherimages.h"

#include <algorithm>

namespace felmar {
namespace {

constexpr int kLineGap = 3; // font pixels between lines
constexpr int kMaxScale = 6;

} // namespace

int pageScale(int w, int h, int columns, int rows)
{
    if (columns <= 0 || rows <= 0)
        return 1;
    const int byWidth = (w - 2 * kPageMargin) / (columns * kGlyphAdvance);
    const int byHeight = (h - 2 * kPageMargin) / (rows * (kGlyphH + kLineGap));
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

PageLines wrapLines(const PageLines &lines, int columns)
{
    const size_t width = size_t(std::max(columns, 1));
    const std::string indent = width > 4 ? "  " : "";
    PageLines out;
    for (const PageLine &line : lines) {
        std::string lead, rest = line.text;
        while (lead.size() + rest.size() > width) {
            // The last break that leaves the piece within the width: a
            // field separator first, then any space, else within a word.
            const size_t room = width - lead.size();
            // The search starts at room itself, so a piece may fill the width exactly. At 10
            // columns "AB  CDEF GHIJ" becomes "AB", "  CDEF" and "  GHIJ". A cut of 0 is refused
            // because it would take nothing from the rest and the loop would not end.
            size_t cut = rest.rfind("  ", room);
            if (cut == std::string::npos || cut == 0)
                cut = rest.rfind(' ', room);
            if (cut == std::string::npos || cut == 0)
                cut = room;
            out.push_back({lead + rest.substr(0, cut), line.rgb});
            const size_t next = rest.find_first_not_of(' ', cut);
            rest = next == std::string::npos ? std::string() : rest.substr(next);
            lead = indent;
        }
        // An empty input line has an empty lead too and so keeps its blank row.
        if (!rest.empty() || lead.empty())
            out.push_back({lead + rest, line.rgb});
    }
    return out;
}

PlacedTexts setLines(const PageLines &lines, int left, int top, int right, int fitBottom, int bottom)
{
    int columns = 1;
    for (const PageLine &l : lines)
        columns = std::max(columns, int(l.text.size()));
    const int rows = std::max(int(lines.size()), 1);
    // The last line needs no gap below it.
    const int byWidth = (right - left + 1) / (columns * kGlyphAdvance);
    const int byHeight = (fitBottom - top + kLineGap) / (rows * lineHeight(1));
    const int scale = std::clamp(std::min(byWidth, byHeight), 1, kMaxScale);
    // At scale 1 a line may still be too long: it is broken, not cut.
    const int fit = std::max(1, (right - left + 1) / kGlyphAdvance);
    // Above scale 1 the width division has already shown that the longest line fits. Breaking adds
    // rows that the scale did not count; those that pass the bottom are dropped in the loop below.
    const PageLines set = scale == 1 ? wrapLines(lines, fit) : lines;
    PlacedTexts out;
    int y = top;
    for (const PageLine &line : set) {
        if (y + kGlyphH * scale > bottom)
            break;
        out.push_back({line.text, left, y, scale, line.rgb});
        y += lineHeight(scale);
    }
    return out;
}

void drawPlaced(Plane *out, const PlacedTexts &texts)
{
    for (const PlacedText &t : texts)
        drawText(out, t.x, t.y, t.text, t.rgb, t.scale);
}

PlacedTexts drawTextPage(Plane *out, const PageLines &lines)
{
    const int right = out->width - kPageMargin, bottom = out->height - kPageMargin;
    const PlacedTexts texts = setLines(lines, kPageMargin, kPageMargin, right, bottom, bottom);
    drawPlaced(out, texts);
    return texts;
}

} // namespace felmar
