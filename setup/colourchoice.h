#pragma once

// The colour space and transfer the board decodes with: the user's choice
// in the set-up window, kept in the settings ("color_space",
// "color_transfer", which a preset carries) and applied at every start and
// preset load. "color_space" alone cannot tell a choice of BT.2020 (16)
// from the 16 its first read stored in every earlier store, which would
// decode every HD signal as BT.2020; a choice therefore also notes the
// space chosen in "color_space_chosen", and a 16 without that note reads
// as Auto.

#include <cstdint>

namespace colourchoice {

// The "Transfer" of PQ (SMPTE ST 2084, "PQ/HDR10").
constexpr int32_t kTransferPq = 1;

struct Choice {
    int32_t space = 0;    // "Primaries": 0 Auto (BT.601 at and below 576 lines, BT.709 above)
    int32_t transfer = 0; // "Transfer": 0 SDR
};

// The choice to apply: Auto and SDR unless the user chose otherwise; a value
// the lists do not offer (a hand-edited store) reads as Auto or SDR.
Choice stored();
// Keeps a choice made in the set-up window.
void store(const Choice &choice);
// Has the board decode by it (MCV_COLOR_SPACE).
void send(const Choice &choice);

} // namespace colourchoice
