// The board's built-in test signals and the ancillary packets and tone
// they carry.
#pragma once

#include "video/frame.h"

#include <zedarezadu_sim.h>

#include <string>

namespace felmar {

enum class Pattern { Bars75, Bars100, Ramp, Moving };

// The pattern a source name names; false for anything else.
bool patternOf(const std::string &name, Pattern *pattern);

// The picture of a pattern at input frame n (only "moving" depends on n).
void drawPattern(Pattern pattern, uint32_t n, Frame *frame);

// Colour-bar codes (BT.709): white, yellow, cyan, green, magenta, red,
// blue, black at the given level (0.75 or 1.0).
struct BarCodes {
    uint16_t y, cb, cr;
};
BarCodes barCodes(int bar, double level);
constexpr int kBarCount = 8;

// The packets every test-signal frame carries: a caption distribution
// packet, the active format description and the timecode.
std::vector<AncPacket> testPackets(const VIDSIGNALRASTER &raster, uint32_t n, int32_t timecode);

} // namespace felmar
