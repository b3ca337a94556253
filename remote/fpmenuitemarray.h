#pragma once

// One front-panel settings menu: a titled list of setting items for one
// panel (column, row) with a cursor. The item under the cursor is always
// the top display row. Used only by the front-panel thread.

#include "fpsettingitem.h"

#include <QString>
#include <vector>

class CFPMenuItemArray
{
public:
    CFPMenuItemArray(const QString &title, int column, int row);
    virtual ~CFPMenuItemArray() = default;

    // Binds the item to the menu's panel (reading its state) and keeps a copy.
    void addMenuItem(CFPSettingItem item);
    // Draws up to four rows of the 80-character image; rows past the
    // item count are left as they are.
    void drawMenuItems(char *image) const;
    void nextItem();
    void prevItem();
    void incrementItem();
    void decrementItem();

    const QString &title() const { return m_title; }
    int column() const { return m_column; }
    int row() const { return m_row; }
    uint32_t cursor() const { return m_cursor; }
    const std::vector<CFPSettingItem> &items() const { return m_items; }

private:
    QString m_title;
    std::vector<CFPSettingItem> m_items;
    uint32_t m_cursor = 0;
    int m_column = 0;
    int m_row = 0;
};
