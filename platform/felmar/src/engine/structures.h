// The scope structures the board answers with the draw type (graticule
// lines, targets and labels in panel pixels) and the geometry the images
// share with them, so that traces and graticules line up.
#pragma once

#include <drawflags.h>

#include <cstdint>
#include <string>
#include <vector>

namespace felmar {

bool isPicture(int32_t type);
bool isAudioScope(int32_t type);
bool isAudioMeter(int32_t type);
bool isPage(int32_t type);

// What one panel's image looks like for a draw type, flags and panel size.
struct Layout {
    int32_t type = DT_PICTURE;
    uint32_t flags = 0;
    int panelW = 0, panelH = 0;
    int answerW = 0, answerH = 0; // the fill's picture size (the panel's texture base)
    int rectL = 0, rectT = 0, rectR = 0, rectB = 0; // trace rectangle in panel pixels
    int passStep = 0;            // waveform and histogram: vertical step between passes
    int vectorSize = 0;          // vector: side of the square image
    // The whole scale of the graticule's labels: their boxes and the
    // margins that hold them are laid out for the 12-pixel type times it.
    int labelScale = 1;
};

// The largest whole label scale a panel holds: one step for each share of
// the panel's width and height that the labels at the first scale were
// laid out for, so that the six panels of a full-HD window keep the first
// and one panel of it has labels at least twice as high.
int labelScaleFor(int panelW, int panelH);

Layout layoutFor(int32_t type, uint32_t flags, int panelW, int panelH, int rasterW, int rasterH);

// The structure of a layout (empty for types without one).
std::vector<uint8_t> buildStructure(const Layout &layout, int32_t colourSpace);

// Structure sizes.
constexpr size_t kVectorBytes = 16112, kWaveformBytes = 16544, kHistogramBytes = 5384, kCieBytes = 8096,
                 kAudioScopeBytes = 2712, kTimingBytes = 6544, kAudMeterBytes = 117544, kBarGamutBytes = 4848;

// Reading back, for tools and tests: one labelled box of a structure.
struct StructureLabel {
    std::string text;
    int box[4]; // left, top, right, bottom
};
struct DecodedStructure {
    bool hasCircle = false;
    int circle[3] = {0, 0, 0}; // x, y, r
    std::vector<StructureLabel> targets100, targets75, labels;
};
DecodedStructure decodeStructure(int32_t type, uint32_t flags, const uint8_t *data, size_t size);

} // namespace felmar
