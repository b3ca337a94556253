// The plot family of the board's scopes and their graticules:
// - YCbCr Vector (22): luma against Cb above the centre line and luma
//   against Cr below it (black at the centre, white at the top and the
//   bottom), with the colour bars' targets;
// - Channel Plot (23): the R'G'B' levels of each picture column in their
//   own colours above the luma levels;
// - Y/C Peak (24): per picture column, the highest luma plus chroma
//   amplitude and the lowest luma minus chroma amplitude (the excursion a
//   composite signal of the picture would reach);
// - Luma Peak (29): per picture column, the highest and lowest luma, the
//   parts outside black ... white in red;
// - Luma Q Vector (25): vectorscopes of the shadows, mid tones and
//   highlights side by side (lumaqvector.cpp);
// - Colour Cube (26): each sample's R'G'B' in the cube of legal colours
//   (colourcube.cpp).
// The images and the structures take their geometry from here, so that a
// trace and its graticule line up.
#pragma once

#include "engine/scopes.h"
#include "engine/structures.h"

#include <string>
#include <vector>

namespace felmar {

// The colour bars' targets in the order of the graticules: red, magenta,
// blue, cyan, green, yellow.
struct BarTarget {
    const char *label;
    int bar;      // colour-bar index
    uint32_t rgb; // 0/1 per channel
};
inline constexpr BarTarget kBarTargets[6] = {{"R", 5, 0x010000}, {"Mg", 4, 0x010001}, {"B", 6, 0x000001},
                                             {"Cy", 2, 0x000101}, {"G", 3, 0x000100}, {"Yl", 1, 0x010100}};

bool isPlot(int32_t type);
// Black and white in luma codes.
constexpr double kPlotBlack = 64, kPlotWhite = 940;
// The plots of two stacked planes (the last plane on top).
bool isTwoPlanePlot(int32_t type, uint32_t flags);

// A level axis of a peak plot: codes `lo` (bottom) ... `hi` (top) over the
// height. The Y/C peak's reaches from -50 % to 150 % of black ... white.
struct PlotAxis {
    double lo, hi;
    double y(double code, double top, double height) const { return top + (hi - code) / (hi - lo) * height; }
};
PlotAxis peakAxis(bool chroma);

// The graticule of a plot in panel pixels: lines (solid or dashed) and
// labelled boxes (left, top, right, bottom).
struct PlotGraticule {
    struct Line {
        double x1, y1, x2, y2;
        bool dashed;
    };
    struct Label {
        std::string text;
        int box[4];
    };
    std::vector<Line> lines;
    std::vector<Label> labels;
};
PlotGraticule plotGraticule(const Layout &layout);
// Whether a label's box overlaps one of the others'.
bool overlapsAny(const PlotGraticule::Label &label, const std::vector<PlotGraticule::Label> &others);

// The trace rectangles of the Luma Q Vector and the Colour Cube (their
// planes' sizes) set into a layout of the panel's size, and their graticules.
void placeLumaQVector(Layout *l);
void lumaQGraticule(const Layout &l, PlotGraticule *g);
void placeColourCube(Layout *l);
void colourCubeGraticule(const Layout &l, PlotGraticule *g);

// YCbCr Vector: two intensity planes of one size (given by the caller).
void drawYcbcrPlot(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, Plane *top, Plane *bottom);
// The counts it draws them from, by the same counting, into counts of the
// planes' size.
void countYcbcrPlot(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, CellCounts *top,
                    CellCounts *bottom);
// Channel Plot: BGRA planes of width x height, the R'G'B' plane first and
// the luma plane second (only the luma plane with "Only Luma").
void drawChannelPlot(const ScopeSource &src, const Layout &layout, ThreadPool &pool, int width, int height,
                     std::vector<Plane> *out);
// The counts it draws them from, by the same counting: the luma's level
// plane, then those of R', G' and B' (only the luma's with "Only Luma").
void countChannelPlot(const ScopeSource &src, const Layout &layout, ThreadPool &pool, int width, int height,
                      std::vector<CellCounts> *out);
// The peak envelopes into a plane already sized: Y/C Peak (chroma true) as
// an intensity plane with the beam's spot of spotW x spotH samples (as
// spreadBeam would give it), Luma Peak as a BGRA plane (no spot: the
// sizes are not used).
void drawPeak(const ScopeSource &src, ThreadPool &pool, ScopeScratch &scratch, bool chroma, Plane *out,
              int spotW = 1, int spotH = 1);

} // namespace felmar
