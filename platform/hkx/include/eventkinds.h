/*
 * Constant data, with no functions: a table giving each detectable event kind its adjustable
 * limits, plus codes for ancillary event types. A reader walks the table up to kHkxEventKindCount
 * and, within a row, the limits up to that row's count. Each limit carries its value type and
 * range, while its default exists only as text inside the label.
 */
#pragma once

// The event kinds of the board layer's event detection and their limits,
// as the configuration store keeps them under "HKX\Advanced\Limits\<kind>":
// one table for the program's event-limit dialog and the board that reads
// the limits. A label is the limit's name followed by its default in
// parentheses.

#define HKX_EVENT_LIMITS_KEY "HKX\\Advanced\\Limits\\"

// The table rows write these values as bare 0 and 1, so renumbering the enumerators would silently
// change what the rows mean.
enum HkxEventLimitType { HKX_LIMIT_INT = 0, HKX_LIMIT_FLOAT = 1, HKX_LIMIT_PERCENT = 2 };

struct HkxEventLimit {
    // Holds two facts in one string: "Lines (5)" means the limit Lines with default 5, so editing
    // the text can change the name or the default.
    const char *label;
    int type;
    // Bounds are whole numbers even for float limits: ChromaMax defaults to 0.01 within 0 to 2.
    int min;
    int max;
};

struct HkxEventKind {
    // Also the last part of the store path, so Silence is kept under
    // "HKX\Advanced\Limits\Silence".
    const char *name;
    // MissingEdges fills all 12 slots, so a longer row needs a bigger array. Unused slots are
    // zeroed and have a null label.
    HkxEventLimit limits[12];
    // Set by hand; it must match the number of limits listed in the row.
    int count;
};

inline constexpr HkxEventKind kHkxEventKinds[] = {
    {"VerticalLineRepetition", {{"Lines (5)", 0, 0, 1000}, {"FrameDur (1)", 0, 0, 100}}, 2},
    {"MissingLines", {{"Lines (10)", 0, 0, 1000}, {"FrameDur (1)", 0, 0, 100}}, 2},
    {"MissingEdges",
     {{"Top (2)", 0, 0, 1000}, {"TopMax (20)", 0, 0, 1000}, {"TopFrameDur (1)", 0, 0, 100},
      {"Bottom (2)", 0, 0, 1000}, {"BottomMax (20)", 0, 0, 1000}, {"BottomFrameDur (1)", 0, 0, 100},
      {"Left (2)", 0, 0, 1000}, {"LeftMax (20)", 0, 0, 1000}, {"LeftFrameDur (1)", 0, 0, 100},
      {"Right (2)", 0, 0, 1000}, {"RightMax (20)", 0, 0, 1000}, {"RightFrameDur (1)", 0, 0, 100}},
     12},
    {"BlackAndWhite", {{"ChromaMax (0.01)", 1, 0, 2}, {"FrameDur (1)", 0, 0, 100}}, 2},
    {"StillFrames",
     {{"Limit (3)", 0, 0, 100}, {"DiffMax (0.01)", 1, 0, 2}, {"PSNRCheckY (38.0)", 1, 0, 144},
      {"FrameDur (2)", 0, 0, 100}},
     4},
    {"BroadcastIllegal", {{"BroadcastIllegal (0.01)", 1, 0, 2}, {"FrameDur (1)", 0, 0, 100}}, 2},
    {"OverSaturation", {{"Max (0.99)", 1, 0, 2}, {"FrameDur (1)", 0, 0, 100}}, 2},
    {"ContrastBlacks", {{"Min (0.2)", 1, 0, 2}, {"FrameDur (1)", 0, 0, 100}}, 2},
    {"GamutOver", {{"Max (1.0)", 1, 0, 2}, {"FrameDur (1)", 0, 0, 100}}, 2},
    {"GamutUnder", {{"Max (1.0)", 1, 0, 2}, {"FrameDur (1)", 0, 0, 100}}, 2},
    {"Loudness", {{"LKFS (24.0)", 1, 0, 32}}, 1},
    {"Silence", {{"Limit (900)", 0, 0, 65535}, {"FrameDur (3)", 0, 0, 100}}, 2},
    {"YComponent",
     {{"Max (235)", 0, 16, 235}, {"MaxFrameDur (1)", 0, 0, 100}, {"Min (16)", 0, 16, 235},
      {"MinFrameDur (1)", 0, 0, 100}},
     4},
    {"UComponent",
     {{"Max (240)", 0, 16, 240}, {"MaxFrameDur (1)", 0, 0, 100}, {"Min (16)", 0, 16, 240},
      {"MinFrameDur (1)", 0, 0, 100}},
     4},
    {"VComponent",
     {{"Max (240)", 0, 16, 240}, {"MaxFrameDur (1)", 0, 0, 100}, {"Min (16)", 0, 16, 240},
      {"MinFrameDur (1)", 0, 0, 100}},
     4},
    {"SingleColor",
     {{"BlackFrameYMax (20)", 0, 16, 235}, {"BlackFrameDur (1)", 0, 0, 100}, {"WhiteFrameYMin (180)", 0, 16, 235},
      {"WhiteFrameDur (1)", 0, 0, 100}, {"SingleColorRange (15)", 0, 0, 15}, {"SingleColorFrameDur (1)", 0, 0, 100}},
     6},
};

// Follows the table by itself when a row is added or removed; it is 16 now.
inline constexpr int kHkxEventKindCount = int(sizeof kHkxEventKinds / sizeof kHkxEventKinds[0]);

// Ancillary event types ("EventType" of an ancillary kind "ANC<hex>").
enum HkxAncEventType {
    // Zero is a real type here, so a zeroed variable reads as missing, not as unset.
    HKX_ANC_MISSING = 0,
    HKX_ANC_PRESENT = 1,
    HKX_ANC_APPEARED = 2,
    HKX_ANC_DISAPPEARED = 3,
    HKX_ANC_CHANGED = 4,
    HKX_ANC_OCCURRED = 5,
};
