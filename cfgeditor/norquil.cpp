// The window itself: building the form, opening and saving store files, the
// key tree and the configuration-file selector.
#include "norquil.h"

#include "messages.h"
#include "storeentries.h"
#include "stylesheet.h"
#include "ui_norquil.h"
#include "valuetextdelegate.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

namespace {

const char kMasterFileName[] = "config.xml";
// The top-level keys; rebuildTree makes one tree item for each, in this order, and fills it from
// the store.
const char *const kRootNames[] = {"Orvanta", "HKX", "Pandrake"};
const int kInitialRows = 20;

// The blank rows give an empty table its grid until the first fill removes them. Column 0 holds
// the name and column 1 the text, and the rest of the window relies on that order.
QStandardItemModel *newValueTableModel(QObject *parent)
{
    auto *model = new QStandardItemModel(kInitialRows, 2, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
    return model;
}

void setUpValueTable(QTableView *view)
{
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The view does not take ownership of a column delegate, so the delegate gets the view as its
    // parent to be deleted with it.
    view->setItemDelegateForColumn(1, new ValueTextDelegate(view));
}

// The key under which m_unsavedFiles remembers a file.
QString fileKey(const QString &path)
{
    // The absolute form makes a relative and a full spelling of one path give the same key, so a
    // file marked under one is found under the other.
    return QFileInfo(path).absoluteFilePath();
}

// The copy the store made of a file it could not parse, the newest first.
QString setAsideCopyOf(const QString &path)
{
    // Matches the file's own name followed by ".corrupt-" and anything after it, in the same
    // folder. With no such copy the result is an empty string.
    const QFileInfo info(path);
    const QFileInfoList copies =
        info.dir().entryInfoList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::Files,
                                 QDir::Time);
    return copies.isEmpty() ? QString() : copies.first().absoluteFilePath();
}

// The store's words for the file's latest problem when it is of that kind,
// "" otherwise.
QString storeProblem(KVCFGHANDLE store, int kind)
{
    int found = KVCFG_PROBLEM_NONE;
    char detail[KVOS_MAX_PATH] = {};
    if (kvCFGProblem(store, &found, detail, sizeof detail) <= 0 || found != kind)
        return {};
    // The store names the file first; the window names it already.
    QString text = QString::fromUtf8(detail);
    // Cuts at the first colon followed by a blank, so a detail of "/a/config.xml: disk full" gives
    // "disk full". A drive colon as in "C:/a" has no blank after it and does not match. A detail
    // without the separator is returned whole.
    const int nameEnd = text.indexOf(QStringLiteral(": "));
    return nameEnd < 0 ? text : text.mid(nameEnd + 2);
}

} // namespace

// Builds the form first, then the models, the dialog and the connections, and opens a file last,
// because OpenConfig fills the tree and the value model and reads the selector.
Norquil::Norquil(QWidget *parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui_NorquilClass>())
{
    ui->setupUi(this);
    applyNorquilStyleSheet(this);

    ui->verticalLayout_2->removeWidget(ui->configSelector);
    // The selector is taken out of its layout and put in the tab bar's corner, where it stays
    // visible on every tab.
    ui->tabWidget->setCornerWidget(ui->configSelector, Qt::TopRightCorner);

    m_valueModel = newValueTableModel(this);
    m_valueProxy = new QSortFilterProxyModel(this);
    m_valueProxy->setSourceModel(m_valueModel);
    m_valueProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Keeps the list in order as source rows change, so a row number in the view and one in
    // m_valueModel may differ and must be mapped through the proxy.
    m_valueProxy->setDynamicSortFilter(true);
    ui->valueList->setModel(m_valueProxy);
    setUpValueTable(ui->valueList);

    m_searchModel = newValueTableModel(this);
    ui->searchResults->setModel(m_searchModel);
    setUpValueTable(ui->searchResults);

    auto *browseMenu = new QMenu(ui->browseButton);
    QAction *selectFile = browseMenu->addAction(QStringLiteral("Select a file."));
    QAction *selectFolder = browseMenu->addAction(QStringLiteral("Select a folder."));
    ui->browseButton->setMenu(browseMenu);
    ui->browseButton->setPopupMode(QToolButton::InstantPopup);
    ui->browseButton->setStyleSheet(QStringLiteral("::menu-indicator{ image: none; }"));
    ui->browseButton->hide();
    // Called for its side effect as well: without a mask it also lifts the line edit's default
    // length limit.
    setHexMask(false);

    m_newValueDialog = std::make_unique<NewValueDialog>();
    // Closing the main window ends the program even while the dialog shows.
    m_newValueDialog->setAttribute(Qt::WA_QuitOnClose, false);

    connect(ui->closeButton, &QPushButton::clicked, qApp, &QCoreApplication::quit);
    connect(ui->applyButton, &QPushButton::clicked, this, &Norquil::onApplyButtonClicked);
    connect(ui->reloadButton, &QPushButton::clicked, this, &Norquil::onReloadButtonClick);
    connect(ui->newButton, &QToolButton::clicked, this, [this] {
        m_newValueDialog->show();
        m_newValueDialog->raise();
        m_newValueDialog->activateWindow();
    });
    connect(ui->deleteButton, &QToolButton::clicked, this, &Norquil::onDeleteButtonClick);
    connect(ui->hexButton, &QToolButton::clicked, this, &Norquil::onHexButtonClick);
    connect(m_newValueDialog.get(), &NewValueDialog::AddNewValue, this, &Norquil::AddNewValue);
    connect(ui->valueList, &QTableView::clicked, this, &Norquil::OnListSelectionChanged);
    connect(ui->valueData, &QLineEdit::textChanged, this, &Norquil::OnDataChanged);
    connect(selectFile, &QAction::triggered, this,
            [this] { onBrowseButtonClick(QFileDialog::AnyFile); });
    connect(selectFolder, &QAction::triggered, this,
            [this] { onBrowseButtonClick(QFileDialog::Directory); });
    // Filled before the signal is connected: adding the first item to an empty combo box makes it
    // current, which would otherwise run OnConfigSelect and open that file.
    populateConfigSelector();
    connectConfigSelector();
    connect(ui->configTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { OnTreeSelectionChanged(current); });
    connect(ui->searchInput, &QLineEdit::textChanged, this, &Norquil::OnSearchInput);
    connect(ui->searchResults, &QTableView::doubleClicked, this, &Norquil::OnSearchResultClicked);
    // main deletes the window after exec returns, so the form and the store handle still exist
    // when this asks. The Close button and closing the last window both pass through here.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_modified)
            showUnsavedChangesDialog();
    });

    SetModified(false);
    OpenConfig(QString());
}

Norquil::~Norquil()
{
    CloseConfig(false);
}

// Opens the given file, or with an empty path the current one again; if there is none yet, the
// master file in the store's configuration folder. Any open handle is closed without saving first.
// The tree and the selector are then brought in line with m_filePath.
void Norquil::OpenConfig(const QString &path)
{
    qDebug().noquote() << QStringLiteral("Opening ") + path;
    if (m_store)
        CloseConfig(false);

    if (!path.isEmpty()) {
        m_filePath = path;
    } else if (m_filePath.isEmpty()) {
        char buffer[KVOS_MAX_PATH] = {};
        QByteArray master;
        if (kvOSGetConfigDir(buffer, 0) == 0) {
            master = QByteArray(buffer) + kMasterFileName;
            if (!kvOSFileExists(master.constData()))
                QMessageBox::warning(this, kNorquilTitle, kMasterMissingText, QMessageBox::Ok);
        }
        ErrOut("Loading config from: <%s> ", master.constData());
        m_filePath = QFile::decodeName(master);
    }

    // The store sets a file it cannot parse aside and starts a default tree,
    // refuses a file it cannot read, and keeps the entries it cannot show;
    // the user hears of each before anything is written.
    const QByteArray localPath = QFile::encodeName(m_filePath);
    // Must be looked up before kvCFGOpen: a file that was there before the call and is gone after
    // it is one the store has set aside. A file that was missing from the start gives false here
    // and brings no such message.
    const bool existed = !localPath.isEmpty() && kvOSFileExists(localPath.constData());
    m_store = kvCFGOpen(localPath.constData(), 0);
    // These three cases exclude one another, and a refused file is tested first because it leaves
    // no handle. The check for duplicates below stands apart, so it can add a second box after the
    // one for kept entries.
    if (!m_store && !localPath.isEmpty())
        QMessageBox::warning(this, kNorquilTitle, kNotOpenedText.arg(m_filePath), QMessageBox::Ok);
    else if (existed && !kvOSFileExists(localPath.constData()))
        reportUnreadableFile(m_filePath);
    else if (const int kept = kvCFGKeptCount(m_store); kept > 0)
        QMessageBox::information(this, kNorquilTitle, kKeptEntriesText.arg(m_filePath).arg(kept),
                                 QMessageBox::Ok);
    if (const QString twice = storeProblem(m_store, KVCFG_PROBLEM_DUPLICATES); !twice.isEmpty())
        QMessageBox::information(this, kNorquilTitle, kDuplicatesText.arg(m_filePath, twice), QMessageBox::Ok);

    rebuildTree();
    selectOpenFileInSelector();
}

// Does nothing without an open handle, so a second call is harmless, as when Reload closes the
// store and OpenConfig follows.
void Norquil::CloseConfig(bool save)
{
    if (!m_store)
        return;
    kvCFGClose(m_store, save ? 1 : 0);
    m_store = 0;
}

void Norquil::rebuildTree()
{
    // Clearing the edit line emits textChanged; while this flag is set OnDataChanged returns at
    // once, so the empty text is not written to the store as the selected value.
    m_filling = true;
    ui->configTree->clear();
    m_valueModel->removeRows(0, m_valueModel->rowCount());
    // The row number referred to the rows just removed; -1 makes OnDataChanged ignore typing until
    // a value is chosen again.
    m_selectedRow = -1;
    ui->valueData->clear();
    for (const char *rootName : kRootNames) {
        auto *root = new QTreeWidgetItem(ui->configTree, {QString::fromLatin1(rootName)});
        EnumKey(m_store, rootName, root);
        root->sortChildren(0, Qt::AscendingOrder);
    }
    m_filling = false;

    // Search results point into the old tree: search the new one instead.
    if (m_searchRow > 0 || !ui->searchInput->text().isEmpty())
        OnSearchInput();
}

// Walks the store depth first and adds an item under parent for each sub-key, skipping values.
// entry.path is the path of the sub-key itself and becomes the starting point of the next level; a
// key without sub-keys ends the descent.
void Norquil::EnumKey(KVCFGHANDLE handle, const QByteArray &keyPath, QTreeWidgetItem *parent)
{
    forEachStoreEntry(handle, keyPath, [&](const StoreEntry &entry) {
        if (entry.type != KVCFG_TYPE_KEY)
            return;
        auto *child = new QTreeWidgetItem(parent, {QString::fromUtf8(entry.name)});
        if (kvCFGHasSubKey(handle, entry.path.constData()))
            EnumKey(handle, entry.path, child);
    });
}

// Climbs from the item to its root and puts each name in front, so item "b" under "a" under "HKX"
// gives HKX\a\b. The store calls take this path, so item texts must stay equal to the key names.
QString Norquil::PathFromId(const QTreeWidgetItem *item) const
{
    QString path = item->text(0);
    for (const QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        path.prepend(up->text(0) + QLatin1Char('\\'));
    return path;
}

// Setting the flag also remembers the current file in m_unsavedFiles, but clearing it does not
// forget the file; saveConfig does that after a successful save. m_filePath must therefore already
// name the changed file when this is called with true.
void Norquil::SetModified(bool modified)
{
    m_modified = modified;
    if (modified)
        m_unsavedFiles.insert(fileKey(m_filePath));
    ui->applyButton->setEnabled(modified);
    ui->reloadButton->setEnabled(modified);
}

// Returns whether the file was written. On failure the modified flag and the entry in
// m_unsavedFiles stay, so Apply remains enabled and showUnsavedChangesDialog can ask again.
bool Norquil::saveConfig()
{
    if (kvCFGSave(m_store, m_filePath.toUtf8().constData(), 0) == 0) {
        m_unsavedFiles.remove(fileKey(m_filePath));
        SetModified(false);
        return true;
    }
    QMessageBox::warning(this, kNorquilTitle,
                         kSaveFailedText.arg(m_filePath, storeProblem(m_store, KVCFG_PROBLEM_SAVE)),
                         QMessageBox::Ok);
    return false;
}

void Norquil::onApplyButtonClicked()
{
    saveConfig();
}

void Norquil::onReloadButtonClick()
{
    CloseConfig(false);
    OpenConfig(QString());
}

void Norquil::showUnsavedChangesDialog()
{
    // A failed save asks again, so that the changes go only by an explicit
    // "Discard".
    for (;;) {
        QMessageBox box(QMessageBox::Warning, kNorquilTitle, kUnsavedText, QMessageBox::NoButton, this);
        QPushButton *save = box.addButton(QStringLiteral("Save"), QMessageBox::YesRole);
        box.addButton(QStringLiteral("Discard"), QMessageBox::NoRole);
        box.exec();
        // saveConfig runs only when Save was clicked; if it fails, the loop shows the box again.
        if (box.clickedButton() != save || saveConfig())
            return;
    }
}

void Norquil::reportUnreadableFile(const QString &path)
{
    QMessageBox::warning(this, kNorquilTitle, kUnreadableText.arg(path, setAsideCopyOf(path)),
                         QMessageBox::Ok);
}

void Norquil::populateConfigSelector()
{
    char buffer[KVOS_MAX_PATH] = {};
    if (kvOSGetConfigDir(buffer, 0) != 0)
        return;
    const QDir dir(QFile::decodeName(buffer));
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files, QDir::Unsorted)) {
        // completeSuffix takes everything after the first dot: "config.xml" is listed, while
        // "config.xml.corrupt-1" and "a.b.xml" are not.
        if (file.completeSuffix() == QLatin1String("xml"))
            ui->configSelector->addItem(file.fileName(), file.absoluteFilePath());
    }
}

void Norquil::connectConfigSelector()
{
    m_selectorConnection = connect(ui->configSelector, &QComboBox::currentTextChanged, this,
                                   &Norquil::OnConfigSelect);
}

void Norquil::selectOpenFileInSelector()
{
    // Disconnected while the index changes, because setCurrentIndex would otherwise run
    // OnConfigSelect, which calls OpenConfig and comes back here.
    disconnect(m_selectorConnection);
    const QFileInfo open(m_filePath);
    for (int i = 0; i < ui->configSelector->count(); ++i) {
        // Compares as files rather than as strings. If the open file is not in the list, the
        // selector keeps its present entry.
        if (QFileInfo(ui->configSelector->itemData(i).toString()) == open) {
            ui->configSelector->setCurrentIndex(i);
            break;
        }
    }
    connectConfigSelector();
}

void Norquil::OnConfigSelect(const QString &)
{
    // Asked before OpenConfig, while m_store and m_filePath still belong to the file being left,
    // so that Save writes that file and not the newly selected one.
    if (m_modified)
        showUnsavedChangesDialog();
    SetModified(false);
    OpenConfig(ui->configSelector->currentData().toString());
    // A file left with "Discard" still has its changes in the store's tree.
    if (m_unsavedFiles.contains(fileKey(m_filePath)))
        SetModified(true);
}
