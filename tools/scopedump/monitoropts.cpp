/*
 * Turns --monitor and --param command-line pairs into a MonitorOptions and later sends the result
 * to the board as one command. Each value is checked before it is stored, so a refused one leaves
 * the options unchanged and puts the reason in the error text. Parameters gather whatever the
 * order of the options, and a repeated one replaces the earlier value. They reach the board only
 * if a mode was chosen too, because sendMonitor sends nothing without one.
 */
#include "monitoropts.h"

#include <drawflags.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The modes the settings dialog offers.
constexpr int32_t kOffered[] = {MDM_OFF,          MDM_LUMA,          MDM_RED,
                                MDM_GREEN,        MDM_BLUE,          MDM_FOCUS,
                                MDM_ZEBRA_LUMA,   MDM_ZEBRA_CHROMA,  MDM_CLIP,
                                MDM_EDGE_DIFFERENCE, MDM_CALIBRATE,  MDM_FLIP_FLOP,
                                MDM_ALPHA,        MDM_OPACITY,       MDM_KEY_LUMA,
                                MDM_KEY_GREEN,    MDM_KEY_DESPILL,   MDM_KEY_CHROMA,
                                MDM_FALSE_COLOR,  MDM_HDR_FALSE_COLOR, MDM_NEUTRAL};

using Values = board::MonitorValues;
struct NumberParam {
    const char *name;
    // Pointer to the member to fill, so one loop in takeParam serves the whole table.
    double Values::*field;
    // Both bounds are allowed values. The refusal message prints them cut to int, so keep them
    // whole numbers.
    double lo, hi;
};
const NumberParam kNumbers[] = {
    {"luma", &Values::luma, 0, 100},           {"chroma", &Values::chroma, 0, 100},
    {"highluma", &Values::highLuma, 0, 1},     {"lowluma", &Values::lowLuma, 0, 1},
    {"smoothing", &Values::smoothing, 0, 1},   {"opacity", &Values::opacity, 0, 1},
    {"intensity", &Values::intensity, 0, 1},   {"brightness", &Values::brightness, 0, 4},
    {"contrast", &Values::contrast, 0, 4},     {"saturation", &Values::saturation, 0, 4},
    {"warmth", &Values::warmth, 0, 1},         {"gamma", &Values::gamma, 0, 1},
    {"huediff", &Values::hueDiff, 0, 1},       {"satdiff", &Values::satDiff, 0, 1},
    {"lightness", &Values::lightness, 0, 1},
};
struct SwitchParam {
    const char *name;
    bool Values::*field;
};
const SwitchParam kSwitches[] = {{"interlaced", &Values::interlaced}, {"invert", &Values::invert},
                                 {"fullrange", &Values::fullRange},  {"flip", &Values::flip},
                                 {"flop", &Values::flop}};
const char *const kKeyTypes[] = {"basic", "primatte", "ultimatte", "mask"};

// True only if the number runs to the end of the text: "0.5" passes, "0.5x" and an empty text do
// not.
bool real(const std::string &text, double *out)
{
    char *end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

// Tries one group of names after another and returns 1 or -1, never 0, so an unknown name is an
// error.
int takeParam(const std::string &name, const std::string &value, Values *v, std::string *error)
{
    for (const NumberParam &p : kNumbers) {
        if (name != p.name)
            continue;
        double x = 0;
        // The range test is negated so that NaN, which strtod accepts, is refused as well.
        if (!real(value, &x) || !(x >= p.lo && x <= p.hi)) {
            *error = name + " takes a number from " + std::to_string(int(p.lo)) + " to " + std::to_string(int(p.hi));
            return -1;
        }
        v->*p.field = x;
        return 1;
    }
    for (const SwitchParam &p : kSwitches) {
        if (name != p.name)
            continue;
        if (value != "0" && value != "1") {
            *error = name + " takes 0 or 1";
            return -1;
        }
        v->*p.field = value == "1";
        return 1;
    }
    if (name == "colour") {
        char *end = nullptr;
        // "#FF8000" has seven characters and gives 0xFF8000. Another length or first character
        // gives -1, tested first below so that a null end is not read.
        const long rgb = value.size() == 7 && value[0] == '#' ? std::strtol(value.c_str() + 1, &end, 16) : -1;
        if (rgb < 0 || !end || *end != '\0') {
            *error = "colour takes #RRGGBB";
            return -1;
        }
        v->colour = rgb;
        return 1;
    }
    if (name == "keytype") {
        // The index is what gets stored, so "mask" gives 3. The order of kKeyTypes matters, and
        // its length must match the 4 here.
        for (int i = 0; i < 4; ++i)
            if (value == kKeyTypes[i]) {
                v->keyType = i;
                return 1;
            }
        *error = "keytype takes basic, primatte, ultimatte or mask";
        return -1;
    }
    if (name == "file") {
        if (value.size() >= MEDIACMD_TEXT_BYTES) {
            *error = "file: the path is too long";
            return -1;
        }
        v->file = value;
        return 1;
    }
    *error = "unknown parameter " + name;
    return -1;
}

} // namespace

int takeMonitorOption(const std::string &flag, const std::string &value, MonitorOptions *o, std::string *error)
{
    if (flag == "--monitor") {
        char *end = nullptr;
        const long mode = std::strtol(value.c_str(), &end, 10);
        // The mode must be in kOffered as well as a plain decimal number. The list in the message
        // below is written by hand and must follow that table.
        for (int32_t m : kOffered)
            if (!value.empty() && end && *end == '\0' && mode == m) {
                o->mode = m;
                return 1;
            }
        *error = "--monitor takes a mode the monitor settings offer (0-7, 9, 10, 13, 14, 16-20, 22-24, 40)";
        return -1;
    }
    if (flag != "--param")
        return 0;
    // Splits at the first '=', so a file path may contain further ones.
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) {
        *error = "--param takes NAME=VALUE";
        return -1;
    }
    return takeParam(value.substr(0, eq), value.substr(eq + 1), &o->values, error);
}

bool sendMonitor(Board &board, const MonitorOptions &o)
{
    if (o.mode < 0)
        return true;
    MEDIACMD cmd;
    // A block that cannot be built is not sent, and both failures give the same message.
    if (!board::monitorBlock(o.mode, o.values, &cmd) || !board.send(&cmd)) {
        std::fprintf(stderr, "scopedump: the board refused monitor mode %d\n", o.mode);
        return false;
    }
    return true;
}
