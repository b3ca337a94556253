#pragma once

// What the front-panel menu needs of the main window. The front-panel
// thread calls these; an implementation runs each on the GUI thread and
// answers a fallback once the program is closing.

#include "fpsettingitem.h"

#include <cstdint>

class QObject;

struct FPanelLayout {
    static constexpr int kPanels = 6;
    uint32_t count = 0;
    uint32_t types[kPanels] = {};
};

class FPanelHost
{
public:
    virtual ~FPanelHost() = default;
    // The main window's panel count and the panels' draw-type words.
    virtual FPanelLayout layout() = 0;
    // Writes the layout's panel count and asks the main window to follow it.
    virtual void setPanelCount(uint32_t count) = 0;
    // Stores a quadrant's scope type where the layout reads it.
    virtual void storeScopeType(int column, int row, int type) = 0;
    virtual CFPSettingItem::BoolCallback boolCallback() const = 0;
    virtual CFPSettingItem::IntCallback intCallback() const = 0;
    // Receiver of the menu's show signals (slots of the same names), or null.
    virtual QObject *slotTarget() = 0;
};
