#pragma once

// The per-panel draw state of the main window, owned there as one object:
// each panel's type word, draw-flag word, levels and update flag, the count
// the panels were last built for, the single view's draw type, panel 0's
// type word while it shows the data view and the line-select flag.
// Touched on the GUI thread only; other threads read copies.

#include <cstdint>

struct PanelDrawState {
    static constexpr int kPanels = 6;
    uint32_t type[kPanels] = {};
    uint32_t flags[kPanels] = {};
    uint32_t intensity[kPanels] = {};
    uint32_t quality[kPanels] = {};
    uint32_t gratBrightness[kPanels] = {};
    bool update[kPanels] = {};
    int displayCount = 0;
    uint32_t singleType = 0;
    uint32_t savedDataType = 0;
    bool lineSelect = false;
};
