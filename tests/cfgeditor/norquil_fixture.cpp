/*
 * Drives the configuration editor through its own widgets and checks the result both on screen and
 * in the saved file. SetUp empties the configuration directory, a test writes a store file there,
 * and openEditor then builds the window that reads it. The widget lookups go through m_editor, so
 * they need an open editor. Modal windows hold up the call that opened them, so ModalAnswerer
 * works from a timer that fires inside their event loop. runTool reads the store from a second
 * process and therefore sees only what the editor has saved.
 */
#include "norquil_fixture.h"

#include <zivereraz_test.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
const int kPollMs = 5;
const int kToolTimeoutMs = 20000;
}

// Polling starts here, so the object has to exist before the click that opens the box; that click
// does not return until the box is closed.
ModalAnswerer::ModalAnswerer(QStringList buttonTexts)
    : m_answers(std::move(buttonTexts))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(kPollMs);
}

// With a handler the caller deals with the window itself. Titles are recorded but texts are not.
ModalAnswerer::ModalAnswerer(std::function<void(QWidget *)> handler)
    : m_handler(std::move(handler))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(kPollMs);
}

// The timer repeats, so a handler that leaves its window open is called again at a later tick and
// the title is recorded once more. It should close the window it is given.
void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (m_handler) {
        m_titles << modal->windowTitle();
        m_handler(modal);
        return;
    }
    answerMessageBox(modal);
}

// Modal windows other than message boxes are left open and unrecorded in this mode.
void ModalAnswerer::answerMessageBox(QWidget *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box)
        return;
    m_texts << box->text();
    m_titles << box->windowTitle();
    // The text was appended just above, so size() - 1 is the index of this box. With answers Yes
    // and No, a third box asks for index 2, past the end, and gets No. The empty check is needed
    // because last() must not be called on an empty list.
    const QString wanted = m_answers.isEmpty()
                               ? QString()
                               : m_answers.value(m_texts.size() - 1, m_answers.last());
    for (QAbstractButton *candidate : box->buttons()) {
        // Button texts may carry a mnemonic mark, so "&Yes" has to match "Yes".
        if (candidate->text().remove(QLatin1Char('&')) == wanted) {
            candidate->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << wanted.toStdString() << " in box "
                  << box->text().toStdString();
    // Closes the box even though no button fits, so the test fails instead of hanging in the box's
    // event loop.
    box->reject();
}

void NorquilTest::SetUp()
{
    zivTestReset();
    QDir(configDir()).removeRecursively();
    QDir().mkpath(configDir());
}

// The editor goes first, so that no window is left working on a store that has been reset.
void NorquilTest::TearDown()
{
    m_editor.reset();
    zivTestReset();
}

QString NorquilTest::configDir()
{
    char buffer[KVOS_MAX_PATH] = {};
    if (kvOSGetConfigDir(buffer, 0) != 0)
        return QString();
    return QFile::decodeName(buffer);
}

// Nothing is put between the two parts, so the directory has to end with a separator.
QString NorquilTest::configFile(const QString &name)
{
    return configDir() + name;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray NorquilTest::fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// A failed ASSERT leaves only the function it stands in, so a failure inside fill is recorded but
// the save below still runs.
void NorquilTest::writeStore(const QString &path, const std::function<void(KVCFGHANDLE)> &fill)
{
    const KVCFGHANDLE store = kvCFGOpen(QFile::encodeName(path).constData(), 0);
    ASSERT_NE(store, 0);
    fill(store);
    ASSERT_EQ(kvCFGSave(store, nullptr, 0), 0);
    kvCFGClose(store, 0);
    zivTestReset();
}

static void putDword(KVCFGHANDLE store, const char *key, const char *name, uint32_t value)
{
    ASSERT_EQ(kvCFGValueDword(store, key, name, &value, KVCFG_WRITE), 0);
}

static void putString(KVCFGHANDLE store, const char *key, const char *name, const char *text)
{
    ASSERT_EQ(kvCFGValueString(store, key, name, const_cast<char *>(text), nullptr, KVCFG_WRITE),
              0);
}

void NorquilTest::writeSampleStore(const QString &path)
{
    writeStore(path, [](KVCFGHANDLE store) {
        putDword(store, "HKX\\Panel", "BaudRate", 38400);
        putDword(store, "HKX\\Panel", "Level", 255);
        putString(store, "HKX\\Panel", "comPort", "/dev/ttyUSB0");
        // The literal is split because a hex escape takes in all hex digits that follow, and the
        // "e" would otherwise become part of \x9F.
        putString(store, "HKX\\Panel", "Greeting", "Gr\xC3\xBC\xC3\x9F" "e");
        putDword(store, "HKX\\Config", "EnableNDISearch", 1);
        putString(store, "HKX\\NetServer\\HttpDirs", "Path", "/srv/www");
        putDword(store, "HKX\\Advanced\\Limits\\Video", "Black", 16);
        ASSERT_EQ(kvCFGAddKeyString(store, "HKX\\Empty", nullptr, nullptr, nullptr, nullptr), 0);
        putDword(store, "HKX", "RootValue", 7);
        putString(store, "Orvanta\\PlugIns\\KVAdvAudio", "SegmentName", "seg");
        putDword(store, "Pandrake\\Display", "Baudot", 5);
    });
}

// A value that is not there comes back as the text "missing" with exit code 1, so a test that
// needs to tell it from a stored "missing" must look at exitCode.
QString NorquilTest::runTool(const QStringList &arguments, int *exitCode)
{
    QProcess tool;
    tool.start(QStringLiteral(VIREMO_BINARY_DIR "/bin/cfgstore_tool"), arguments);
    EXPECT_TRUE(tool.waitForFinished(kToolTimeoutMs)) << "store tool did not finish";
    if (exitCode)
        *exitCode = tool.exitCode();
    QString out = QString::fromUtf8(tool.readAllStandardOutput());
    // Takes off just the one line end the tool prints, so line ends belonging to the value stay.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

Norquil *NorquilTest::openEditor()
{
    m_editor = std::make_unique<Norquil>();
    m_editor->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_editor.get()));
    return m_editor.get();
}

// The old editor must be gone before the reset. Assigning a new one in openEditor would build it
// while the old one still existed.
void NorquilTest::reopenEditor()
{
    m_editor.reset();
    zivTestReset();
    openEditor();
}

QTreeWidget *NorquilTest::tree() const
{
    return m_editor->findChild<QTreeWidget *>(QStringLiteral("configTree"));
}

QTableView *NorquilTest::valueList() const
{
    return m_editor->findChild<QTableView *>(QStringLiteral("valueList"));
}

QLineEdit *NorquilTest::valueData() const
{
    return m_editor->findChild<QLineEdit *>(QStringLiteral("valueData"));
}

QLineEdit *NorquilTest::searchInput() const
{
    return m_editor->findChild<QLineEdit *>(QStringLiteral("searchInput"));
}

QTableView *NorquilTest::searchResults() const
{
    return m_editor->findChild<QTableView *>(QStringLiteral("searchResults"));
}

QPushButton *NorquilTest::button(const char *objectName) const
{
    return m_editor->findChild<QPushButton *>(QLatin1String(objectName));
}

QToolButton *NorquilTest::toolButton(const char *objectName) const
{
    return m_editor->findChild<QToolButton *>(QLatin1String(objectName));
}

// Walks the path one name at a time, matching case exactly, and returns null as soon as a part is
// not found. Among siblings of the same name the first wins.
QTreeWidgetItem *NorquilTest::treeItem(const QString &path) const
{
    const QStringList parts = path.split(QLatin1Char('\\'));
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < tree()->topLevelItemCount() && !item; ++i) {
        if (tree()->topLevelItem(i)->text(0) == parts.first())
            item = tree()->topLevelItem(i);
    }
    for (int p = 1; p < parts.size() && item; ++p) {
        QTreeWidgetItem *next = nullptr;
        for (int c = 0; c < item->childCount() && !next; ++c) {
            if (item->child(c)->text(0) == parts[p])
                next = item->child(c);
        }
        item = next;
    }
    return item;
}

void NorquilTest::selectKey(const QString &path)
{
    QTreeWidgetItem *item = treeItem(path);
    ASSERT_NE(item, nullptr) << path.toStdString();
    tree()->setCurrentItem(item);
}

void NorquilTest::clickValue(const QString &name)
{
    const QAbstractItemModel *model = valueList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() == name) {
            // Scrolling comes first because a row outside the visible area has a rectangle outside
            // the viewport, and the click would miss it.
            valueList()->scrollTo(index);
            QTest::mouseClick(valueList()->viewport(), Qt::LeftButton, {},
                              valueList()->visualRect(index).center());
            return;
        }
    }
    ADD_FAILURE() << "no value " << name.toStdString() << " in the list";
}

QStringList NorquilTest::shownNames() const
{
    QStringList names;
    const QAbstractItemModel *model = valueList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// Names are the map's keys, so a name listed twice keeps only its last text; use shownNames to
// check order or duplicates.
QMap<QString, QString> NorquilTest::shownValues() const
{
    QMap<QString, QString> values;
    const QAbstractItemModel *model = valueList()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        values.insert(model->index(row, 0).data().toString(), model->index(row, 1).data().toString());
    return values;
}

QStringList NorquilTest::topLevelNames() const
{
    QStringList names;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i)
        names << tree()->topLevelItem(i)->text(0);
    return names;
}

// A key that does not exist gives an empty list, just like one without children.
QStringList NorquilTest::childNames(const QString &path) const
{
    QStringList names;
    const QTreeWidgetItem *item = treeItem(path);
    for (int i = 0; item && i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

bool NorquilTest::applyEnabled() const
{
    return button("applyButton")->isEnabled();
}
