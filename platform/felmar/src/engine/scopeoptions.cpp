/*
 * Turns a draw type and its flag word into the geometry and labels of a scope. Small predicates
 * decide which flags count for the type; levelAxis() builds the bands of codes from them,
 * levelRows() folds those into one row per code, and LevelAxis::y() places fractional codes on the
 * same bands in panel pixels. waveformMarks() goes through the same predicates and nitsTop(), so
 * marks and bands agree on the top of the PQ scale. The gamut and locus functions stand apart and
 * read constant tables built on first use.
 */
#include "scopeoptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace felmar {

bool isOptionWaveform(int32_t type)
{
    return type == DT_WAVE || type == DT_WAVE_RGB || type == DT_WAVE_5;
}

bool takesScaleOptions(int32_t type)
{
    return type == DT_WAVE || type == DT_WAVE_5;
}

bool showsIllegal(uint32_t flags)
{
    // Compared with the whole mask: if it has several bits, some of them alone do not count.
    return (flags & DF_SHOW_ILLEGAL) == DF_SHOW_ILLEGAL;
}

namespace {

// The PQ bit counts only together with a type that takes the scale options, so an RGB waveform
// with the bit set keeps its ordinary axis and marks.
bool pqScale(int32_t type, uint32_t flags)
{
    return takesScaleOptions(type) && (flags & DF_ST2084);
}

// Zoom factor of the high/low field: 2, 3, or 1 (normal, or the unused
// value with both bits set).
int hiloFactor(int32_t type, uint32_t flags)
{
    if (!takesScaleOptions(type))
        return 1;
    switch (flags & DF_HILO_X2) {
    case DF_HILO_TWO: return 2;
    case DF_HILO_THREE: return 3;
    default: return 1;
    }
}

// The 10-bit legal range: luma 64 to 940, chroma 512 plus or minus 448, that is 64 to 960.
constexpr double kBlack = 64, kWhite = 940, kLumaSpan = 876, kChromaMid = 512, kChromaSpan = 896;

} // namespace

int LevelAxis::row(int code, int height) const
{
    for (int i = 0; i < bands; ++i) {
        const Band &b = band[i];
        if (code < b.lo || code > b.hi)
            continue;
        // Both edges are truncated from the full height, so the bands meet without gap or overlap:
        // of 5 rows the top half gets 2 and the bottom half rows 2 to 4.
        const int top = int(b.top * height), rows = int(b.bottom * height) - top;
        // The highest code takes the band's first row. The + 1 counts both end codes and keeps the
        // lowest code inside the band: with codes 0 to 1023 on 512 rows, code 0 gives 1023 * 512 /
        // 1024 = 511.
        return top + (b.hi - code) * rows / (b.hi - b.lo + 1);
    }
    return -1;
}

bool LevelAxis::y(double code, double passTop, double passH, double *out) const
{
    for (int i = 0; i < bands; ++i) {
        const Band &b = band[i];
        // Each code is a cell one unit tall around its value, hence the half-code margins. The top
        // nits mark needs them, as it is fractional while the band's end is rounded. When no band
        // matches, *out is left untouched.
        if (code < b.lo - 0.5 || code > b.hi + 0.5)
            continue;
        const double top = passTop + b.top * passH, h = (b.bottom - b.top) * passH;
        *out = top + (b.hi + 0.5 - code) * h / (b.hi - b.lo + 1);
        return true;
    }
    return false;
}

LevelAxis levelAxis(int32_t type, uint32_t flags)
{
    LevelAxis a;
    if (pqScale(type, flags)) {
        // 0 cd/m2 (black) at the bottom, the chosen top at the top.
        a.band[0].lo = int(kBlack);
        // The top code is rounded: 1000 nits lie at about 722.6, so hi is 723. The lower limit of
        // 65 keeps hi above lo. PQ is decided before the zoom, so with both set the zoom has no
        // effect.
        a.band[0].hi = std::clamp(int(std::lround(kBlack + kLumaSpan * pqSignal(nitsTop(flags)))), 65, 1023);
        return a;
    }
    const int n = hiloFactor(type, flags);
    if (n > 1) {
        // The top half shows the highlights, the bottom half the shadows,
        // each n times taller than on the normal scale.
        const int codes = 512 / n;
        // A factor of 2 gives 256 codes per half, 768 to 1023 above 0 to 255; a factor of 3 gives
        // 170, 854 to 1023 above 0 to 169. The codes between lie in no band.
        a.bands = 2;
        a.band[0] = {1024 - codes, 1023, 0.0, 0.5};
        a.band[1] = {0, codes - 1, 0.5, 1.0};
    }
    return a;
}

std::vector<int> levelRows(int32_t type, uint32_t flags, int height, int hidden)
{
    const LevelAxis a = levelAxis(type, flags);
    const bool eight = isOptionWaveform(type) && (flags & DF_8BIT_PROCESSING);
    std::vector<int> rows(1024);
    for (int code = 0; code < 1024; ++code) {
        // Rounding comes before the axis look-up, so codes 510 to 513 all take the row of 512, and
        // whether a code is hidden depends on its rounded value.
        const int r = a.row(eight ? eightBit(code) : code, height);
        rows[size_t(code)] = r < 0 ? hidden : std::min(r, height - 1);
    }
    return rows;
}

int nitsTop(uint32_t flags)
{
    switch (flags & DF_NITS_SCALE) {
    case 0x100: return 200;
    case 0x300: return 1000;
    case 0x400: return 2000;
    case 0x500: return 3000;
    case 0x600: return 4000;
    case 0x700: return 5000;
    default: return 10000; // 0xA00, and the values no menu writes
    }
}

namespace {

std::string number(double v, int decimals)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A mark of the scale at a code: its text as the scale type reads it.
std::string markText(uint32_t scale, double code, bool chroma)
{
    if (scale == DF_SCALE_IRE) {
        const double v = chroma ? (code - kChromaMid) * 100 / kChromaSpan : (code - kBlack) * 100 / kLumaSpan;
        // A decimal appears only when the value is not whole to within 0.05: luma code 1023 is
        // 109.5, chroma code 288 is -25.
        return number(v, std::abs(v - std::round(v)) < 0.05 ? 0 : 1);
    }
    if (scale == DF_SCALE_MV)
        return number(chroma ? (code - kChromaMid) * 700 / kChromaSpan : (code - kBlack) * 700 / kLumaSpan, 0);
    return number(code, 0);
}

} // namespace

void waveformMarks(int32_t type, uint32_t flags, std::vector<ScaleMark> *luma, std::vector<ScaleMark> *chroma)
{
    luma->clear();
    chroma->clear();
    const bool scaled = takesScaleOptions(type);
    // The unused field value (both bits) reads as digital; the types
    // without a scale choice keep their percent marks.
    uint32_t scale = scaled ? flags & DF_MV_SCALE : DF_SCALE_IRE;
    // With scale 0, markText() falls through to the plain code number.
    if (scale == DF_MV_SCALE)
        scale = 0;
    if (pqScale(type, flags)) {
        const int top = nitsTop(flags);
        for (int nits : {0, 1, 10, 100, 203, 500, 1000, 2000, 4000, 5000, 10000})
            if (nits <= top)
                luma->push_back({kBlack + kLumaSpan * pqSignal(nits), std::to_string(nits)});
    } else if (scale == DF_SCALE_MV) {
        // Steps of 100 mV. The codes stay fractional, so 100 mV sits at 189.14 and not at a
        // rounded code.
        for (int k = 0; k <= 7; ++k)
            luma->push_back({kBlack + kLumaSpan * k / 7, markText(scale, kBlack + kLumaSpan * k / 7, false)});
    } else {
        // Tenths of the legal range; IRE names them by their round tenth.
        static const int kTenths[] = {64, 152, 239, 327, 414, 502, 590, 677, 765, 852, 940};
        for (int i = 0; i < 11; ++i)
            luma->push_back({double(kTenths[i]), scale == DF_SCALE_IRE ? std::to_string(10 * i)
                                                                        : markText(scale, kTenths[i], false)});
    }
    const bool rgb = type == DT_WAVE_RGB || type == DT_CHANNEL_PLOT;
    if (rgb) {
        *chroma = *luma;
    } else {
        // Quarters of the chroma span, 224 codes apart: -50 to 50 in percent, -350 to 350 in mV.
        for (int code : {64, 288, 512, 736, 960})
            chroma->push_back({double(code), markText(scale, code, true)});
    }
    if (isOptionWaveform(type) && (flags & DF_FULL_SCALE)) {
        // The ends of the 10-bit range, in the same scale.
        for (double code : {0.0, 1023.0}) {
            // The PQ axis starts at code 64 and ends at 940 at the highest, so neither end would
            // lie on it.
            if (!pqScale(type, flags))
                luma->push_back({code, markText(scale, code, false)});
            // For the RGB types this column was copied from luma before the ends were added, so it
            // needs them too, read on the luma scale.
            chroma->push_back({code, markText(scale, code, !rgb)});
        }
    }
}

const std::vector<Gamut> &gamuts()
{
    // The primaries and white points as their standards and the camera
    // makers' gamut documents publish them.
    static const std::vector<Gamut> kGamuts = {
        {DF_TRI_601, "BT.601 625", 0.640, 0.330, 0.290, 0.600, 0.150, 0.060, 0.3127, 0.3290},
        {DF_TRI_601, "BT.601 525", 0.630, 0.340, 0.310, 0.595, 0.155, 0.070, 0.3127, 0.3290},
        {DF_TRI_709, "BT.709", 0.640, 0.330, 0.300, 0.600, 0.150, 0.060, 0.3127, 0.3290},
        {DF_TRI_2020, "BT.2020", 0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290},
        {DF_TRI_P3, "P3", 0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3140, 0.3510},
        {DF_TRI_ACES_AP0, "ACES AP0", 0.7347, 0.2653, 0.0000, 1.0000, 0.0001, -0.0770, 0.32168, 0.33767},
        {DF_TRI_ACES_AP1, "ACES AP1", 0.713, 0.293, 0.165, 0.830, 0.128, 0.044, 0.32168, 0.33767},
        {DF_TRI_ARRI_WG3, "ARRI Wide Gamut 3", 0.6840, 0.3130, 0.2210, 0.8480, 0.0861, -0.1020, 0.3127, 0.3290},
        {DF_TRI_BMD_WG5, "Blackmagic Wide Gamut", 0.7177, 0.3171, 0.2280, 0.8616, 0.1006, -0.0820, 0.3127, 0.3290},
        {DF_TRI_DAVINCI_WG, "DaVinci Wide Gamut", 0.8000, 0.3130, 0.1682, 0.9877, 0.0790, -0.1155, 0.3127, 0.3290},
        {DF_TRI_CANON_CG, "Cinema Gamut", 0.740, 0.270, 0.170, 1.140, 0.080, -0.100, 0.3127, 0.3290},
        {DF_TRI_VGAMUT, "V-Gamut", 0.730, 0.280, 0.165, 0.840, 0.100, -0.030, 0.3127, 0.3290},
        {DF_TRI_RED_WG, "REDWideGamutRGB", 0.780308, 0.304253, 0.121595, 1.493994, 0.095612, -0.084589, 0.3127,
         0.3290},
        {DF_TRI_SGAMUT, "S-Gamut", 0.730, 0.280, 0.140, 0.855, 0.100, -0.050, 0.3127, 0.3290},
        {DF_TRI_PROPHOTO, "ProPhoto RGB", 0.734699, 0.265301, 0.159597, 0.840403, 0.036598, 0.000105, 0.3457,
         0.3585},
        {DF_TRI_ADOBE_RGB, "Adobe RGB", 0.640, 0.330, 0.210, 0.710, 0.150, 0.060, 0.3127, 0.3290},
    };
    return kGamuts;
}

// Keeps the table's order. One bit can yield several triangles (BT.601 gives two), and a word with
// none of the bits gives an empty list.
std::vector<Gamut> gamutsOf(uint32_t flags)
{
    std::vector<Gamut> out;
    for (const Gamut &g : gamuts())
        if (flags & g.bit)
            out.push_back(g);
    return out;
}

// The order of the points matters: insideLocus() joins neighbours as edges. The first point is not
// repeated at the end.
const std::vector<std::pair<double, double>> &spectralLocus()
{
    // CIE 1931 2 degree observer, 380 to 700 nm.
    static const std::vector<std::pair<double, double>> kLocus = {
        {0.1741, 0.0050}, {0.1733, 0.0048}, {0.1714, 0.0051}, {0.1689, 0.0069}, {0.1644, 0.0109},
        {0.1566, 0.0177}, {0.1440, 0.0297}, {0.1241, 0.0578}, {0.1096, 0.0868}, {0.0913, 0.1327},
        {0.0687, 0.2007}, {0.0454, 0.2950}, {0.0235, 0.4127}, {0.0082, 0.5384}, {0.0039, 0.6548},
        {0.0139, 0.7502}, {0.0389, 0.8120}, {0.0743, 0.8338}, {0.1142, 0.8262}, {0.1547, 0.8059},
        {0.2296, 0.7543}, {0.3016, 0.6923}, {0.3731, 0.6245}, {0.4441, 0.5547}, {0.5125, 0.4866},
        {0.5752, 0.4242}, {0.6270, 0.3725}, {0.6658, 0.3340}, {0.6915, 0.3083}, {0.7079, 0.2920},
        {0.7190, 0.2809}, {0.7260, 0.2740}, {0.7300, 0.2700}, {0.7334, 0.2666}, {0.7347, 0.2653}};
    return kLocus;
}

bool insideLocus(double x, double y)
{
    // Even-odd rule over the locus closed by the line of purples.
    const auto &p = spectralLocus();
    bool inside = false;
    // j starts at the last point, so the first edge tested is the closing one.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        const double xi = p[i].first, yi = p[i].second, xj = p[j].first, yj = p[j].second;
        // Counts the edges crossed to the right of the point. The first test passes only if the
        // edge's ends lie on different sides of y, which also rules out a division by zero. For
        // (0.3127, 0.3290) only the edge near x = 0.6708 counts, so the point is inside.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

} // namespace felmar
