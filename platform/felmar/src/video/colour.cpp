/*
 * Converts between 10-bit studio-range YCbCr, non-linear R'G'B', linear light and XYZ. A
 * colour-space word and the picture height choose a Matrix, whose luma weights then drive both
 * conversion directions and the fixed-point tables, so the three agree. The matrix steps let
 * values outside 0..1 through; the transfer functions clamp their input.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>

namespace felmar {

Matrix matrixOf(int32_t space, int height)
{
    // The full-RGB bit does not affect the matrix. Unlisted words, kSpaceAuto among them, go by
    // height: 576 lines give BT.601, 720 give BT.709.
    switch (space & ~kSpaceFullRgb) {
    case kSpace601:
        return Matrix::Bt601;
    case kSpace709:
        return Matrix::Bt709;
    case kSpace2020:
    case kSpaceP3In2020:
    case kSpaceDisplayP3In2020:
        return Matrix::Bt2020;
    default:
        return height <= 576 ? Matrix::Bt601 : Matrix::Bt709;
    }
}

LumaWeights weightsOf(Matrix m)
{
    switch (m) {
    case Matrix::Bt601:
        return {0.299, 0.587, 0.114};
    case Matrix::Bt2020:
        return {0.2627, 0.6780, 0.0593};
    default:
        return {0.2126, 0.7152, 0.0722};
    }
}

void ycbcrToRgb(Matrix m, int y, int cb, int cr, double rgb[3])
{
    const LumaWeights w = weightsOf(m);
    // Luma runs from 64 to 940 and chroma from 64 to 960 around 512, so y 940 gives 1.0 and cb 960
    // gives 0.5.
    const double yn = (y - 64) / 876.0, pb = (cb - 512) / 896.0, pr = (cr - 512) / 896.0;
    rgb[0] = yn + 2 * (1 - w.kr) * pr;
    rgb[2] = yn + 2 * (1 - w.kb) * pb;
    // Green is solved from the luma equation, so red and blue must be known first.
    rgb[1] = (yn - w.kr * rgb[0] - w.kb * rgb[2]) / w.kg;
}

void rgbToYcbcr(Matrix m, const double rgb[3], int *y, int *cb, int *cr)
{
    const LumaWeights w = weightsOf(m);
    const double yn = w.kr * rgb[0] + w.kg * rgb[1] + w.kb * rgb[2];
    *y = int(std::lround(64 + 876 * yn));
    *cb = int(std::lround(512 + 896 * (rgb[2] - yn) / (2 * (1 - w.kb))));
    *cr = int(std::lround(512 + 896 * (rgb[0] - yn) / (2 * (1 - w.kr))));
}

double pqNits(double signal)
{
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(std::clamp(signal, 0.0, 1.0), 1 / m2);
    // At signal 0 the difference is negative, and a fractional power of it would be NaN; max turns
    // it into 0.
    return 10000 * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

double pqSignal(double nits)
{
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double l = std::pow(std::clamp(nits / 10000, 0.0, 1.0), m1);
    return std::pow((c1 + c2 * l) / (1 + c3 * l), m2);
}

double toLinear(int32_t transfer, double v)
{
    v = std::clamp(v, 0.0, 1.0);
    if (transfer == kTransferPq)
        return pqNits(v) / 100; // relative to a 100 cd/m2 reference white
    if (transfer == kTransferHlg) {
        // Both branches meet at 0.5 with 1/12, and a signal of 1.0 gives 1.0.
        constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
        return v <= 0.5 ? v * v / 3 : (std::exp((v - c) / a) + b) / 12;
    }
    // SDR: the light a reference display makes of the signal (BT.1886,
    // gamma 2.4 with zero black), as display colour tools linearise it.
    return std::pow(v, 2.4);
}

void linearToXyz(Matrix m, const double rgb[3], double xyz[3])
{
    static const double k709[9] = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
    static const double k601[9] = {0.3936, 0.3652, 0.1916, 0.2124, 0.7010, 0.0865, 0.0187, 0.1119, 0.9582};
    static const double k2020[9] = {0.6370, 0.1446, 0.1689, 0.2627, 0.6780, 0.0593, 0.0, 0.0281, 1.0610};
    const double *k = m == Matrix::Bt2020 ? k2020 : m == Matrix::Bt601 ? k601 : k709;
    for (int i = 0; i < 3; ++i)
        xyz[i] = k[3 * i] * rgb[0] + k[3 * i + 1] * rgb[1] + k[3 * i + 2] * rgb[2];
}

void RgbTables::build(Matrix m)
{
    const LumaWeights w = weightsOf(m);
    for (int c = 0; c < 1024; ++c) {
        const double yn = (c - 64) / 876.0, p = (c - 512) / 896.0;
        y[c] = int32_t(std::lround(yn * 4096));
        rCr[c] = int32_t(std::lround(2 * (1 - w.kr) * p * 4096));
        bCb[c] = int32_t(std::lround(2 * (1 - w.kb) * p * 4096));
        // This is ycbcrToRgb's green with red and blue substituted: green is y + gCb + gCr, while
        // red is y + rCr and blue y + bCb.
        gCb[c] = int32_t(std::lround(-w.kb * 2 * (1 - w.kb) / w.kg * p * 4096));
        gCr[c] = int32_t(std::lround(-w.kr * 2 * (1 - w.kr) / w.kg * p * 4096));
    }
}

} // namespace felmar
