/*
 * Measures a hue distribution from a frame, turns tables into text and back, and carries out the
 * set, load, save and reset commands on an HsTables. applyHsCommand picks a table and its flag
 * from the command word, then goes through measureHues, parseHsFile or hsFileText as the operation
 * asks. Table and flag change together, and only once the step before them has succeeded, so a
 * refused command leaves both as they were.
 */
#include "hsfiles.h"

#include "video/colour.h"

#include <zivereraz.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace felmar {

namespace {

constexpr const char *kMagic = "HSSC 1";
// A table file is a few hundred bytes; anything far larger is not one.
constexpr std::streamsize kMaxFileBytes = 64 * 1024;
// Below this saturation a hue means nothing (greys).
constexpr double kMinSaturation = 0.1;

const char *nameOf(HsObject o)
{
    switch (o) {
    case HsObject::Calibration: return "calibration";
    case HsObject::Emulation: return "emulation";
    case HsObject::Curve: return "curve";
    }
    return "";
}

HsTable identityEmulation()
{
    HsTable t{};
    // Each bin maps to its own centre: bin 0 holds 0.5 / 64 = 0.0078 and bin 63 holds 63.5 / 64 =
    // 0.992.
    for (int i = 0; i < kHsBins; ++i)
        t[size_t(i)] = (i + 0.5f) / kHsBins;
    return t;
}

void refuse(const char *what, const std::string &path, const std::string &why)
{
    ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(H/S scope): %s \"%s\" not used: %s\n", what, path.c_str(),
              why.c_str());
}

} // namespace

void hueSaturation(int r, int g, int b, double *hue, double *saturation)
{
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    *saturation = mx > 0 ? double(d) / mx : 0;
    double h = 0;
    if (d > 0) {
        // The largest channel picks the third of the colour circle, the other two the place in it.
        // Codes 100, 50, 200 have d = 150 and give 4 + 50 / 150 = 4.33, so hue 0.722 at saturation
        // 0.75. Reds leaning to blue come out negative and wrap by 6; greys keep hue 0.
        h = mx == r ? double(g - b) / d : mx == g ? 2.0 + double(b - r) / d : 4.0 + double(r - g) / d;
        if (h < 0)
            h += 6;
    }
    *hue = h / 6;
}

HsTable measureHues(const Frame &f)
{
    HsTable t{};
    RgbTables rgb;
    rgb.build(matrixOf(kSpaceAuto, f.height));
    // Every other pixel of every other line: a distribution, not a picture.
    for (int r = 0; r < f.height; r += 2) {
        const uint16_t *y = f.row(r), *cb = f.cbRow(r), *cr = f.crRow(r);
        for (int x = 0; x < f.width; x += 2) {
            // Two pixels share one chroma sample, hence x / 2; the masks keep the table indices
            // within 0..1023.
            const int yy = rgb.y[y[x] & 1023], u = cb[x / 2] & 1023, v = cr[x / 2] & 1023;
            double hue, sat;
            // Negative channels are cut to 0 so that the smallest is not below zero, which would
            // push the saturation above 1.
            hueSaturation(std::max(0, yy + rgb.rCr[v]), std::max(0, yy + rgb.gCb[u] + rgb.gCr[v]),
                          std::max(0, yy + rgb.bCb[u]), &hue, &sat);
            if (sat >= kMinSaturation)
                t[size_t(std::min(kHsBins - 1, int(hue * kHsBins)))] += 1;
        }
    }
    // A frame without saturated pixels leaves every bin at 0; the division is then skipped, as 0 /
    // 0 would fill the table with NaN.
    const float peak = *std::max_element(t.begin(), t.end());
    if (peak > 0)
        for (float &v : t)
            v /= peak;
    return t;
}

std::string hsFileText(HsObject object, const HsTable &table)
{
    std::string out = std::string(kMagic) + "\n" + nameOf(object) + "\n";
    char line[32];
    for (float v : table) {
        std::snprintf(line, sizeof line, "%.6f\n", double(v));
        out += line;
    }
    return out;
}

// Fills a local table and copies it out only after the last check, so *table is untouched on
// failure and *why is set.
bool parseHsFile(const std::string &text, HsObject object, HsTable *table, std::string *why)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) {
        *why = "not an H/S scope file";
        return false;
    }
    // The name must match the object asked for, so a saved curve cannot be loaded as a
    // calibration.
    if (!std::getline(in, line) || line != nameOf(object)) {
        *why = std::string("not a ") + nameOf(object) + " file";
        return false;
    }
    HsTable t{};
    for (int i = 0; i < kHsBins; ++i) {
        if (!std::getline(in, line)) {
            *why = "the table ends early";
            return false;
        }
        char *end = nullptr;
        // strtod sets errno when a number is out of range but does not clear it on success, so an
        // older error would otherwise refuse a good line.
        errno = 0;
        const double v = std::strtod(line.c_str(), &end);
        if (end == line.c_str() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 0 || v > 1) {
            *why = "line " + std::to_string(i + 3) + " is not a number from 0 to 1";
            return false;
        }
        t[size_t(i)] = float(v);
    }
    // Empty lines after the last number are accepted, anything else is not.
    while (std::getline(in, line))
        if (!line.empty()) {
            *why = "text after the table";
            return false;
        }
    *table = t;
    return true;
}

bool applyHsCommand(int32_t value, const std::string &path, const Frame *current, HsTables *tables)
{
    // Bits 16 to 27 are ignored. For example, 0x10000002 splits into object 0x10000000, the
    // emulation, and operation 2, load.
    const uint32_t object = uint32_t(value) & 0xF0000000u, op = uint32_t(value) & 0xFFFFu;
    HsObject o;
    bool *isSet;
    HsTable *table;
    switch (object) {
    case 0: o = HsObject::Calibration, isSet = &tables->calibrationSet, table = &tables->calibration; break;
    case 0x10000000u: o = HsObject::Emulation, isSet = &tables->emulationSet, table = &tables->emulation; break;
    case 0x40000000u: o = HsObject::Curve, isSet = &tables->curveSet, table = &tables->curve; break;
    default:
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(H/S scope): unknown object 0x%08X\n", uint32_t(value));
        return false;
    }
    switch (op) {
    case 0xFFFF:
        *isSet = false;
        *table = HsTable{};
        return true;
    case 1:
        // The emulation describes another device: it has no "Set".
        if (o == HsObject::Emulation || !current || current->width <= 0) {
            ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(H/S scope): %s not set: %s\n", nameOf(o),
                      o == HsObject::Emulation ? "it is loaded from a file" : "no picture");
            return false;
        }
        *table = measureHues(*current);
        *isSet = true;
        return true;
    case 2: {
        std::ifstream in(path, std::ios::binary);
        if (path.empty() || !in) {
            refuse(nameOf(o), path, path.empty() ? "no file named" : std::strerror(errno));
            return false;
        }
        // Room for one byte more than the limit shows that a file is too large without reading all
        // of it. A shorter file ends the read early, which does not set bad(), and gcount() gives
        // its real length.
        std::string text(size_t(kMaxFileBytes) + 1, '\0');
        in.read(&text[0], kMaxFileBytes + 1);
        text.resize(size_t(in.gcount()));
        if (in.bad() || std::streamsize(text.size()) > kMaxFileBytes) {
            refuse(nameOf(o), path, in.bad() ? "cannot be read" : "too large");
            return false;
        }
        std::string why;
        HsTable t;
        if (!parseHsFile(text, o, &t, &why)) {
            refuse(nameOf(o), path, why);
            return false;
        }
        *table = t;
        *isSet = true;
        return true;
    }
    case 3:
    case 4: {
        // An unset table is saved as its neutral state, which loads back as such.
        const HsTable saved = *isSet ? *table : o == HsObject::Emulation ? identityEmulation() : HsTable{};
        const std::string text = hsFileText(o, saved);
        // Only a regular file of the user takes the table; anything else
        // at the name is left alone (the library logs what it is).
        FILE *f = path.empty() ? nullptr : kvOSOpenUserStream(path.c_str(), 0);
        const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose comes before the test of ok so that the file is closed after a short write too.
        // Its own result counts because buffered data may fail to be written only at the close.
        if (!f || std::fclose(f) != 0 || !ok) {
            refuse(nameOf(o), path, path.empty() ? "no file named" : "cannot be written");
            return false;
        }
        return true;
    }
    default:
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(H/S scope): unknown operation 0x%08X\n", uint32_t(value));
        return false;
    }
}

} // namespace felmar
