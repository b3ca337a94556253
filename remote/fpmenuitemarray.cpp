/*
 * Keeps a settings menu as a ring of items: the cursor picks the item that the value keys change,
 * and drawing starts from it and wraps.
 */
#include "fpmenuitemarray.h"

#include <algorithm>

namespace {
constexpr size_t kItemRows = 4;
constexpr int kItemRowWidth = 20;
} // namespace

CFPMenuItemArray::CFPMenuItemArray(const QString &title, int column, int row)
    : m_title(title), m_column(column), m_row(row)
{
}

void CFPMenuItemArray::addMenuItem(CFPSettingItem item)
{
    // Bound before the copy is stored, so the kept item is the one that carries the panel.
    item.setXY(m_column, m_row);
    m_items.push_back(item);
}

void CFPMenuItemArray::drawMenuItems(char *image) const
{
    const size_t n = m_items.size();
    if (!image || n == 0)
        return;
    // With five items and the cursor at 3 the rows show 3, 4, 0, 1; the limit of n keeps a short
    // list from repeating items.
    for (size_t r = 0; r < std::min(kItemRows, n); ++r)
        m_items[(m_cursor + r) % n].drawItem(image + r * kItemRowWidth);
}

void CFPMenuItemArray::nextItem()
{
    if (!m_items.empty())
        m_cursor = m_cursor + 1 >= m_items.size() ? 0 : m_cursor + 1;
}

void CFPMenuItemArray::prevItem()
{
    if (!m_items.empty())
        m_cursor = m_cursor == 0 ? static_cast<uint32_t>(m_items.size() - 1) : m_cursor - 1;
}

void CFPMenuItemArray::incrementItem()
{
    if (m_cursor < m_items.size())
        m_items[m_cursor].incrementItem();
}

void CFPMenuItemArray::decrementItem()
{
    if (m_cursor < m_items.size())
        m_items[m_cursor].decrementItem();
}
