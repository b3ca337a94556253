#include "ycbcrmatrix.h"

namespace felmar::media {
namespace {

// Studio range of 10-bit Y'CbCr: black, the luma span, neutral chroma and
// the chroma span.
constexpr double kBlack = 64, kLumaSpan = 876, kNeutral = 512, kChromaSpan = 896;

using M3 = double[3][3];

// R'G'B' to Y'PbPr.
void toYPbPr(LumaWeights w, M3 &t)
{
    const double kg = w.kg;
    const double rows[3][3] = {{w.kr, kg, w.kb},
                               {-w.kr / (2 * (1 - w.kb)), -kg / (2 * (1 - w.kb)), 0.5},
                               {0.5, -kg / (2 * (1 - w.kr)), -w.kb / (2 * (1 - w.kr))}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = rows[i][j];
}

// Y'PbPr to R'G'B'.
void toRgb(LumaWeights w, M3 &t)
{
    const double kg = w.kg;
    const double cr = 2 * (1 - w.kr), cb = 2 * (1 - w.kb);
    const double rows[3][3] = {{1, 0, cr}, {1, -w.kb * cb / kg, -w.kr * cr / kg}, {1, cb, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = rows[i][j];
}

void multiply(const M3 &l, const M3 &r, M3 &out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = l[i][0] * r[0][j] + l[i][1] * r[1][j] + l[i][2] * r[2][j];
}

} // namespace

const char *matrixName(Matrix m)
{
    switch (m) {
    case Matrix::Bt601: return "BT.601";
    case Matrix::Bt709: return "BT.709";
    case Matrix::Bt2020: return "BT.2020";
    }
    return "?";
}

double neutralChroma(const Coding &in)
{
    const double scale = double(1 << in.depth[1]);
    return in.floating ? 0.5 : in.full ? scale / 2 : 128 * scale / 256;
}

Affine rasterAffine(const Coding &in, Matrix raster)
{
    // Each code to its normalised value: Y'PbPr (Y' 0..1, Pb/Pr -0.5..0.5)
    // or R'G'B' 0..1, as (code - zero) / span; kept as a quotient so that
    // a depth change alone stays exact (x4 for 8 bits, /4 for 12).
    double zero[3], den[3];
    for (int c = 0; c < 3; ++c) {
        const double codes = double(1 << in.depth[c]);
        const bool luma = c == 0 || in.rgb;
        if (in.floating) {
            den[c] = 1;
            zero[c] = luma ? 0 : 0.5;
        } else if (in.rgb || in.full) {
            den[c] = codes - 1;
            zero[c] = luma ? 0 : codes / 2;
        } else {
            const double step = codes / 256; // one 8-bit code
            den[c] = (luma ? 219 : 224) * step;
            zero[c] = (luma ? 16 : 128) * step;
        }
    }
    // Normalised input to the raster's Y'PbPr.
    M3 m;
    if (in.rgb) {
        toYPbPr(weightsOf(raster), m);
    } else if (in.matrix == raster) {
        m[0][0] = m[1][1] = m[2][2] = 1;
        m[0][1] = m[0][2] = m[1][0] = m[1][2] = m[2][0] = m[2][1] = 0;
    } else {
        M3 rgb, ypbpr;
        toRgb(weightsOf(in.matrix), rgb);
        toYPbPr(weightsOf(raster), ypbpr);
        multiply(ypbpr, rgb, m);
    }
    const double span[3] = {kLumaSpan, kChromaSpan, kChromaSpan};
    const double base[3] = {kBlack, kNeutral, kNeutral};
    Affine out;
    for (int k = 0; k < 3; ++k) {
        out.b[k] = base[k];
        for (int j = 0; j < 3; ++j) {
            out.a[k][j] = span[k] * m[k][j] / den[j];
            out.b[k] -= span[k] * m[k][j] * zero[j] / den[j];
        }
    }
    return out;
}

} // namespace felmar::media
