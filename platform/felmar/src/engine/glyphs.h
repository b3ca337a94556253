// A small 5 x 7 pixel font for the texts the board writes into its own
// images (the A/V sync display and the text pages): the printable ASCII
// characters, each as it is (a path or a name on a page reads as the file
// system and the log have it); other bytes print as a space.
#pragma once

#include "engine/plane.h"

#include <string>

namespace felmar {

constexpr int kGlyphW = 5, kGlyphH = 7, kGlyphAdvance = 6;

// Writes `text` with its top-left corner at (x, y), each font pixel a
// `scale` x `scale` square, clipped to the plane (BGRA).
void drawText(Plane *p, int x, int y, const std::string &text, uint32_t rgb, int scale = 1);
// Width in pixels of `text` at `scale`.
int textWidth(const std::string &text, int scale = 1);

} // namespace felmar
