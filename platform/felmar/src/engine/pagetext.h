// The board's text pages: lines of text, each in its colour, set in the
// board's glyphs at the largest whole scale at which they fit their box, so
// that a page is legible in a small panel and fills a large one; a line too
// long for a narrow panel is broken, never cut.
#pragma once

#include "engine/plane.h"

#include <cstdint>
#include <string>
#include <vector>

namespace felmar {

// A page's margin around its text.
constexpr int kPageMargin = 6;

struct PageLine {
    std::string text;
    uint32_t rgb;
};
using PageLines = std::vector<PageLine>;

namespace pagecolour {
constexpr uint32_t kBackground = 0x101418, kTitle = 0x70B0FF, kText = 0xE0E0E0, kDim = 0x909090,
                   kGood = 0x30C040, kWarn = 0xFFB020, kBad = 0xFF3030, kTrace = 0x40D0FF;
}

// A text as a page places it: its top-left corner and glyph scale.
struct PlacedText {
    std::string text;
    int x = 0, y = 0, scale = 1;
    uint32_t rgb = 0;
};
using PlacedTexts = std::vector<PlacedText>;

// The glyph scale at which `columns` characters and `rows` lines fit w x h
// (at least 1).
int pageScale(int w, int h, int columns, int rows);
// Height of one line at a scale.
int lineHeight(int scale);
// Clears the plane to the page background at the layout's size (BGRA).
void startPage(Plane *out, int w, int h);
// The lines broken so that none is longer than `columns` characters: at
// the two spaces between a line's fields, else at a space, else within a
// word; each continuation is indented by two spaces and keeps its line's
// colour.
PageLines wrapLines(const PageLines &lines, int columns);
// The lines set from (left, top) down, whole: at the largest scale at
// which every line fits before `right` and all of them above `fitBottom`,
// or at scale 1 broken where they are longer than the width (wrapLines).
// Lines that would reach below `bottom` are left out.
PlacedTexts setLines(const PageLines &lines, int left, int top, int right, int fitBottom, int bottom);
// Writes the texts.
void drawPlaced(Plane *out, const PlacedTexts &texts);
// Lines in the whole plane with a margin, set as setLines does; returns
// the texts written.
PlacedTexts drawTextPage(Plane *out, const PageLines &lines);

} // namespace felmar
