// The board's own arithmetic from a picture's codes to the raster's 10-bit
// studio-range Y'CbCr: one affine map per picture (range, depth and matrix
// in one), applied without any clip to the legal range, so super-white,
// sub-black and out-of-gamut colours keep their levels; only the 10-bit
// code range bounds the result.
#pragma once

#include "video/colour.h"

namespace felmar::media {

const char *matrixName(Matrix m);

// How a picture's codes are to be read.
struct Coding {
    bool rgb = false;   // R'G'B' (full scale); else Y'CbCr or gray
    bool full = false;  // Y'CbCr or gray codes over the full code range
    bool floating = false; // values with 1.0 as full scale
    Matrix matrix = Matrix::Bt709; // of Y'CbCr codes
    int depth[3] = {8, 8, 8};
};

// out[k] = sum of a[k][j] * code[j] + b[k]: Y, Cb, Cr as 10-bit codes
// (unrounded) from the three components' codes (Y'CbCr or R'G'B').
struct Affine {
    double a[3][3] = {};
    double b[3] = {};

    void apply(const double in[3], double out[3]) const
    {
        for (int k = 0; k < 3; ++k)
            out[k] = a[k][0] * in[0] + a[k][1] * in[1] + a[k][2] * in[2] + b[k];
    }
};

Affine rasterAffine(const Coding &in, Matrix raster);

// The code of a neutral chroma sample in this coding (a gray picture's).
double neutralChroma(const Coding &in);

} // namespace felmar::media
