// The H/S scope's three tables and their files. The H/S scope (histogram
// type "H/S Scope") counts the hues of the saturated pixels; the board
// keeps beside it:
// - the calibration: a reference hue distribution ("Set" takes the current
//   frame's), drawn behind the live one;
// - the curve ("Last Light"): a hue distribution ("Set" takes the current
//   frame's), drawn over the scope when the word's curve bit is set;
// - the emulation: where each hue is counted (another device's hue
//   response), loaded from a file only.
// A file is text: "HSSC 1", the table's name, then kHsBins numbers, one a
// line. Loading checks every line; a file that fails any check changes
// nothing.
#pragma once

#include "video/frame.h"

#include <array>
#include <cstdint>
#include <string>

namespace felmar {

constexpr int kHsBins = 64;
using HsTable = std::array<float, kHsBins>;

struct HsTables {
    bool calibrationSet = false, curveSet = false, emulationSet = false;
    HsTable calibration{}, curve{}, emulation{}; // emulation: the hue (0..1) each bin is counted at
};

enum class HsObject { Calibration, Emulation, Curve };

// The hue distribution of a frame's saturated pixels, peak = 1.
HsTable measureHues(const Frame &f);
// Hue 0..1 of R'G'B' codes, and their saturation 0..1.
void hueSaturation(int r, int g, int b, double *hue, double *saturation);

// The file's text of a table and back; false (with the reason) when the
// text is not a whole, well-formed table of that object.
std::string hsFileText(HsObject object, const HsTable &table);
bool parseHsFile(const std::string &text, HsObject object, HsTable *table, std::string *why);

// One MCV_HS_FILE set: value's high bits name the object (0, 0x10000000,
// 0x40000000), its low 16 bits the operation (1 set, 2 load, 3 or 4 save,
// 0xFFFF reset); `path` for load and save, `current` for set (may be
// null: no frame yet). Every refusal writes one log line and leaves the
// tables as they were. False when refused.
bool applyHsCommand(int32_t value, const std::string &path, const Frame *current, HsTables *tables);

} // namespace felmar
