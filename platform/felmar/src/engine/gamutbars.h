// The 6 Bar Gamut: the share of the active pixels whose R', G' or B' lies
// above 100 % or below 0 % (by more than half a percent), as six bars in
// the channels' colours with the share written above each. The image and
// the structure take their geometry from here.
#pragma once

#include "engine/plane.h"

#include <string>

namespace felmar {

// Bars in the order R above, R below, G above, G below, B above, B below.
constexpr int kGamutBars = 6;
const char *gamutBarName(int bar);

struct GamutGeometry {
    int left[kGamutBars], right[kGamutBars];
    int top, bottom; // the scale: 100 % at top, 0 at bottom
    // The y of a share (0 ... 1) on the scale, which is logarithmic above
    // 0.1 % so that a few illegal pixels show.
    double y(double share) const;
};
// The scale's labels at the left and the bars' names below take room of
// the label scale's size.
GamutGeometry gamutGeometry(int width, int height, int labelScale = 1);

// The scale's marks: shares and their texts.
struct GamutMark {
    double share;
    const char *text;
};
constexpr GamutMark kGamutMarks[] = {{0, "0"}, {0.001, "0.1%"}, {0.01, "1%"}, {0.1, "10%"}, {1, "100%"}};
// The share the red line marks.
constexpr double kGamutAlarm = 0.01;

// The bars into a BGRA plane of width x height.
void drawGamutBars(const double share[kGamutBars], int width, int height, Plane *out, int labelScale = 1);
// A share as written above its bar.
std::string gamutShareText(double share);

} // namespace felmar
