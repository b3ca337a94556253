// The "Search" tab: every value below the three roots whose name holds the
// typed text, and the jump from a result to the value in the "Advanced" tab.
#include "norquil.h"

#include "searchresultitem.h"
#include "storeentries.h"
#include "ui_norquil.h"
#include "valuetext.h"

#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace {
const int kAdvancedTab = 0;
}

void Norquil::clearSearchResults()
{
    m_searchModel->removeRows(0, m_searchModel->rowCount());
    m_searchRow = 0;
}

void Norquil::OnSearchInput()
{
    // A view that follows the model row by row makes each keystroke cost
    // seconds on a large store; it takes the finished list at once instead.
    showSearchModel(nullptr);
    clearSearchResults();
    const QString text = ui->searchInput->text();
    for (int i = 0; i < ui->configTree->topLevelItemCount(); ++i)
        Search(m_store, ui->configTree->topLevelItem(i), text);
    showSearchModel(m_searchModel);
}

void Norquil::showSearchModel(QStandardItemModel *model)
{
    // setModel leaves the old selection model behind for its owner to drop.
    QItemSelectionModel *old = ui->searchResults->selectionModel();
    ui->searchResults->setModel(model);
    delete old;
}

void Norquil::Search(KVCFGHANDLE handle, QTreeWidgetItem *item, const QString &text)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        const QString keyPath = PathFromId(child);
        forEachStoreEntry(handle, keyPath.toUtf8(), [&](const StoreEntry &entry) {
            if (entry.type == KVCFG_TYPE_KEY)
                return;
            const QString name = QString::fromUtf8(entry.name);
            if (!name.contains(text, Qt::CaseInsensitive))
                return;
            const QString value =
                entry.type == KVCFG_TYPE_STRING
                    ? ValueString(keyPath, name, QString(), false)
                    : dwordListText(ValueDWORD(keyPath, name, 0, false, false));
            m_searchModel->setItem(m_searchRow, 0,
                                   new SearchResultItem(keyPath + QLatin1Char('\\') + name, child));
            m_searchModel->setItem(m_searchRow, 1, new QStandardItem(value));
            ++m_searchRow;
        });
        if (child->childCount() > 0)
            Search(handle, child, text);
    }
}

void Norquil::OnSearchResultClicked(const QModelIndex &index)
{
    const auto *result = dynamic_cast<const SearchResultItem *>(m_searchModel->item(index.row(), 0));
    if (!result)
        return;
    QTreeWidgetItem *keyItem = result->treeItem();
    ui->tabWidget->setCurrentIndex(kAdvancedTab);
    // The name is what follows the key's path; it may hold a backslash itself.
    const QString valueName = result->text().mid(PathFromId(keyItem).size() + 1);
    ui->configTree->setCurrentItem(keyItem);

    // Only the name column identifies the value; a value whose text happens
    // to equal the name must not be taken for it.
    const QList<QStandardItem *> found = m_valueModel->findItems(valueName, Qt::MatchExactly, 0);
    if (!found.isEmpty()) {
        const QModelIndex row = m_valueProxy->mapFromSource(found.first()->index());
        ui->valueList->setCurrentIndex(row);
        ui->valueList->scrollTo(row, QAbstractItemView::EnsureVisible);
        OnListSelectionChanged();
    }
    for (QTreeWidgetItem *up = keyItem; up; up = up->parent())
        up->setExpanded(true);
    ui->configTree->scrollToItem(keyItem);
}
