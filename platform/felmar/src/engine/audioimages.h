// The audio scopes' and meters' geometry, shared by their images and the
// structures (graticules) the board answers for them, so that traces,
// bars and labels line up whatever the options.
#pragma once

#include "engine/audioflags.h"
#include "engine/structures.h"

#include <array>
#include <string>
#include <vector>

namespace felmar {

// --- Meters (19, 20, 21) ---------------------------------------------------

struct MeterBar {
    int x0 = 0, x1 = 0;
    int channel = -1;      // board channel, -1: none (silent)
    std::string name;      // surround layouts: the speaker
};

// The height a scale label needs (the graticule's 12-pixel type).
constexpr double kMeterLabelRoom = 16;

struct MeterGeometry {
    double T = 0, B = 0, L = 0, R = 0; // bar area in panel pixels
    double topDb = 0, spanDb = 60;     // dBFS (LUFS) at the top, dB (LU) from top to bottom
    double cautionDb = -18;            // yellow above (0 VU on the VU scales; the loudness target)
    bool loudness = false;
    double markStep = 0;               // loudness: LU between scale marks
    std::string title[2];              // loudness: the scale's name (units and target, scale)
    int textScale = 1;                 // loudness: the figures' type size
    double labelRoom = kMeterLabelRoom; // a scale label's height at the layout's label scale
    MeterOptions options;
    std::vector<MeterBar> bars;

    // The pixel row of a level (clamped into the bar area).
    int y(double db) const;
    double yExact(double db) const;
    // The level at a pixel row.
    double dbAt(int y) const;
};
MeterGeometry meterGeometry(const Layout &l);

struct MeterMark {
    double db; // dBFS, or LUFS on the loudness meters
    std::string text;
    // How far the label stands below its mark (negative: above), so that
    // marks closer than a label's height keep every label apart.
    double labelDy = 0;
};
std::vector<MeterMark> meterMarks(const MeterGeometry &g);


// --- Audio scopes (128, 130, 131, 132, 0x20000, 0x40000) -------------------

struct ScopeGrid {
    std::vector<std::array<double, 4>> lines; // panel pixels
    struct Label {
        std::string text;
        int box[4];
    };
    std::vector<Label> labels;
};
ScopeGrid audioScopeGrid(const Layout &l);

// The spectrum's frequency range of image column x of W: [f0, f1) in Hz.
void spectrumColumn(const SpectrumOptions &o, int x, int W, double *f0, double *f1);
// The resolution text of a spectrum ("23.44Hz").
std::string spectrumResolution(const SpectrumOptions &o);

} // namespace felmar
