#pragma once

#include <QStyledItemDelegate>

// Draws the "Value" cells of the value list and the search results. A DWORD's
// text holds a tab between its hex and decimal forms; drawn at the style's
// tab stop the decimal form falls off a narrow column, so the tab is shown
// as a short gap. The hex form has a fixed width, so the decimals still line
// up. The model keeps the text as it is.
class ValueTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
