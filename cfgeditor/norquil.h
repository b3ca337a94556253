#pragma once

#include "newvaluedialog.h"

#include <zivereraz.h>

#include <QFileDialog>
#include <QMainWindow>
#include <QSet>
#include <QString>

#include <memory>

class QStandardItemModel;
class QSortFilterProxyModel;
class QTreeWidgetItem;
class QModelIndex;
class Ui_NorquilClass;

// The configuration editor's main window: a tree of the store's keys under
// the three roots, the values of the selected key, an edit line that writes
// every change straight into the open store tree, and Apply to save the file.
//
// Everything runs on the GUI thread. The window owns one store handle at a
// time; the file on disk changes only through onApplyButtonClicked (or the
// "Save" answer of the unsaved-changes box).
class Norquil : public QMainWindow
{
    Q_OBJECT

public:
    explicit Norquil(QWidget *parent = nullptr);
    ~Norquil() override;

    void OpenConfig(const QString &path);
    void CloseConfig(bool save);

    void EnumKey(KVCFGHANDLE handle, const QByteArray &keyPath, QTreeWidgetItem *parent);
    QString PathFromId(const QTreeWidgetItem *item) const;
    void OnTreeSelectionChanged(QTreeWidgetItem *current);
    void EnumKeyAndValues(KVCFGHANDLE handle, const QByteArray &keyPath);

    QString ValueString(const QString &keyPath, const QString &name, const QString &text,
                        bool write);
    quint32 ValueDWORD(const QString &keyPath, const QString &name, quint32 value, bool write,
                       bool mark);
    quint32 ValueDWORD(const QString &keyPath, const QString &name, const QString &text,
                       bool write, bool mark);

    void OnListSelectionChanged();
    void OnDataChanged();
    void onHexButtonClick();
    void SetHex();
    void onBrowseButtonClick(QFileDialog::FileMode mode);

    void SetModified(bool modified);
    void onApplyButtonClicked();
    void onReloadButtonClick();
    void showUnsavedChangesDialog();
    void populateConfigSelector();
    void OnConfigSelect(const QString &text);

    // Adding and deleting (norquil_adddelete.cpp).
    void AddNewValue(NewValueDialog::Type type, const QString &name, const QString &data);
    void NewSubKey(const QString &keyPath, const QString &name, bool addToTree);
    void onDeleteButtonClick();
    void DeleteKey(const QString &keyPath, const QString &name);

    // Value search (norquil_search.cpp).
    void OnSearchInput();
    void Search(KVCFGHANDLE handle, QTreeWidgetItem *item, const QString &text);
    void OnSearchResultClicked(const QModelIndex &index);

private:
    bool saveConfig();
    void rebuildTree();
    void showValueText(int sourceRow, const QString &text);
    void setHexMask(bool on);
    void reportUnreadableFile(const QString &path);
    void connectConfigSelector();
    void selectOpenFileInSelector();
    void clearSearchResults();
    void showSearchModel(QStandardItemModel *model);

    std::unique_ptr<Ui_NorquilClass> ui;
    KVCFGHANDLE m_store = 0;
    QString m_filePath;
    QString m_keyPath;
    QString m_valueName;
    int m_valueKind = 0;
    int m_selectedRow = -1;
    bool m_modified = false;
    bool m_hex = false;
    bool m_filling = false;
    QStandardItemModel *m_valueModel = nullptr;
    QSortFilterProxyModel *m_valueProxy = nullptr;
    QStandardItemModel *m_searchModel = nullptr;
    int m_searchRow = 0;
    std::unique_ptr<NewValueDialog> m_newValueDialog;
    QMetaObject::Connection m_selectorConnection;
    // Files whose tree in the store still holds changes that were never
    // saved (a "Discard" only leaves a file; the store keeps its tree).
    QSet<QString> m_unsavedFiles;
};
