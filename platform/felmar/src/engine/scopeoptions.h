// What the options of a panel's draw-flag word mean for the video scopes:
// the waveform's level axis and scale marks, the gamut triangles of the
// chromaticity diagram and its spectral locus. The images (each scope's file)
// and the structures (structures.cpp) both read these, so a trace and its
// graticule always follow the same scale.
#pragma once

#include "video/colour.h"

#include <drawflags.h>

#include <cstdint>
#include <string>
#include <vector>

namespace felmar {

// Which waveform options apply to a draw type. The scale field, the
// high/low zoom and the PQ scale are the luma waveform's (3 and 5); full
// scale, low pass, scope white, 8-bit and show illegal are the waveforms'
// (3, 4, 5).
bool isOptionWaveform(int32_t type);
bool takesScaleOptions(int32_t type);
bool showsIllegal(uint32_t flags);

// The level axis of a waveform pass: one or two bands, each showing the
// 10-bit codes [lo, hi] over a share of the pass's height (top of the pass
// = 0, bottom = 1). Codes outside every band are not drawn.
struct LevelAxis {
    struct Band {
        int lo = 0, hi = 1023;
        double top = 0, bottom = 1;
    };
    Band band[2];
    int bands = 1;

    // The row of a code in a plane of `height` rows, -1 outside the bands.
    int row(int code, int height) const;
    // The y of a code in panel pixels for a pass at passTop of passH
    // pixels; false when the code is outside the bands.
    bool y(double code, double passTop, double passH, double *out) const;
    bool isDefault() const { return bands == 1 && band[0].lo == 0 && band[0].hi == 1023; }
};
LevelAxis levelAxis(int32_t type, uint32_t flags);

// The row of every code of a plane of `height` rows, with 8-bit
// processing folded in; hidden codes get `hidden`.
std::vector<int> levelRows(int32_t type, uint32_t flags, int height, int hidden);

// An 8-bit-processed code: the 10-bit code rounded to the nearest 8-bit
// step (a multiple of 4) and kept in range.
inline int eightBit(int code)
{
    const int r = (code + 2) & ~3;
    return r > 1020 ? 1020 : r < 0 ? 0 : r;
}

// The top of the nits scale from the word's field (no value: 10000).
int nitsTop(uint32_t flags);

// A scale mark of the structure: a code (fractional for the PQ steps) and
// its text.
struct ScaleMark {
    double code;
    std::string text;
};
// The luma-column and chroma-column marks of a waveform's structure.
void waveformMarks(int32_t type, uint32_t flags, std::vector<ScaleMark> *luma, std::vector<ScaleMark> *chroma);

// A gamut triangle: xy of red, green, blue and of the white point.
struct Gamut {
    uint32_t bit;
    const char *name;
    double rx, ry, gx, gy, bx, by, wx, wy;
};
// Every triangle the chromaticity word can select, in the order drawn.
// Rec. 601 has two (625 and 525 lines) under its one bit.
const std::vector<Gamut> &gamuts();
std::vector<Gamut> gamutsOf(uint32_t flags);

// The CIE 1931 spectral locus (x, y pairs from 380 to 700 nm).
const std::vector<std::pair<double, double>> &spectralLocus();
bool insideLocus(double x, double y);

} // namespace felmar
