// Colour of 10-bit studio-range YCbCr: the matrices of BT.601, BT.709 and
// BT.2020, the transfer functions the scopes linearise with, and the
// primaries for chromaticity.
#pragma once

#include <cstdint>

namespace felmar {

// Colour-space words as the program sends them.
enum ColourSpaceCode : int32_t {
    kSpaceAuto = 0,
    kSpace601 = 2,
    kSpace709 = 8,
    kSpace2020 = 16,
    kSpaceP3In2020 = 64,
    kSpaceDisplayP3In2020 = 128,
    kSpaceFullRgb = 0x40000000
};
enum TransferCode : int32_t { kTransferSdr = 0, kTransferPq = 1, kTransferHlg = 0x4000 };

enum class Matrix { Bt601, Bt709, Bt2020 };

struct ColourSettings {
    int32_t space = kSpace709;
    int32_t transfer = kTransferSdr;
};

Matrix matrixOf(int32_t space, int height);

struct LumaWeights {
    double kr, kg, kb;
};
LumaWeights weightsOf(Matrix m);

// Studio-range codes to normalised R'G'B' (0..1 nominal, may exceed).
void ycbcrToRgb(Matrix m, int y, int cb, int cr, double rgb[3]);
// Normalised R'G'B' to studio-range codes, rounded.
void rgbToYcbcr(Matrix m, const double rgb[3], int *y, int *cb, int *cr);

// Non-linear signal (0..1) to linear display light relative to reference
// white (SDR through BT.1886, PQ through ST 2084, HLG through its inverse
// OETF; the HLG system gamma scales the channels alike, so xy keep).
double toLinear(int32_t transfer, double v);

// SMPTE ST 2084 (PQ): absolute light in cd/m2 of a signal 0..1, and back.
double pqNits(double signal);
double pqSignal(double nits);

// RGB (linear) to CIE XYZ for the primaries of a matrix.
void linearToXyz(Matrix m, const double rgb[3], double xyz[3]);

// Per-code tables that turn a YCbCr sample into R'G'B' with three adds per
// channel, in 1/4096 of full scale.
struct RgbTables {
    int32_t y[1024];
    int32_t rCr[1024], gCb[1024], gCr[1024], bCb[1024];
    void build(Matrix m);
};

} // namespace felmar
