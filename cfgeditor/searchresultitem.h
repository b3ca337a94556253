#pragma once

#include <QStandardItem>

class QTreeWidgetItem;

// One row of the search results: the value's full path, and the tree item
// of the key that holds it, so that a double click can jump there.
class SearchResultItem : public QStandardItem
{
public:
    SearchResultItem(const QString &fullPath, QTreeWidgetItem *treeItem)
        : QStandardItem(fullPath)
        , m_treeItem(treeItem)
    {
    }

    QTreeWidgetItem *treeItem() const { return m_treeItem; }

private:
    QTreeWidgetItem *m_treeItem;
};
