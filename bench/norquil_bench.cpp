// How Norquil copes with a large store: a configuration file of 10,000
// values, opened, expanded and searched as a user types. Prints the times.
//
// Two shapes of store: 100 keys of 100 values each, and one key holding all
// 10,000 values (its value list is the largest table the editor builds).
#include "norquil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Has to divide evenly by the key count passed to writeStore, whose integer division would drop a
// remainder: 10000 / 100 gives 100 values a key.
const int kValues = 10000;
const char kTypedSearch[] = "value_12";

// Runs the event loop once inside the timed span, so the events the work posted, such as layout
// and repaint requests, count towards its time.
double milliseconds(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

// Value numbers run on from key to key, so no name occurs twice in a store: with 100 keys, k = 57
// writes Value_5700 to Value_5799 under HKX\Bench\Group05\Key057.
void writeStore(const QString &file, int keys)
{
    const int perKey = kValues / keys;
    const KVCFGHANDLE store = kvCFGOpen(QFile::encodeName(file).constData(), 0);
    for (int k = 0; k < keys; ++k) {
        const QByteArray key = QStringLiteral("HKX\\Bench\\Group%1\\Key%2")
                                   .arg(k / 10, 2, 10, QLatin1Char('0'))
                                   .arg(k, 3, 10, QLatin1Char('0'))
                                   .toUtf8();
        for (int v = 0; v < perKey; ++v) {
            const QByteArray name = QStringLiteral("Value_%1").arg(k * perKey + v).toUtf8();
            // Odd positions become numbers and even ones text, so each key holds both kinds in
            // equal parts.
            if (v % 2) {
                uint32_t number = static_cast<uint32_t>(v);
                kvCFGValueDword(store, key.constData(), name.constData(), &number, KVCFG_WRITE);
            } else {
                QByteArray text = "text of " + name;
                kvCFGValueString(store, key.constData(), name.constData(), text.data(), nullptr,
                                 KVCFG_WRITE);
            }
        }
    }
    kvCFGSave(store, nullptr, 0);
    kvCFGClose(store, 0);
}

// Compares no sizes: it follows the last child down to a leaf, which is enough because writeStore
// gives every key the same number of values. The item must not be null; one without children is
// returned itself.
QTreeWidgetItem *largestKey(QTreeWidgetItem *item)
{
    while (item->childCount() > 0)
        item = item->child(item->childCount() - 1);
    return item;
}

void measure(const char *shape, int keys)
{
    char dir[KVOS_MAX_PATH] = {};
    kvOSGetConfigDir(dir, 0);
    const QString file = QFile::decodeName(dir) + QStringLiteral("config.xml");
    // Clears away the file of the previous shape, so its keys cannot add to the store written
    // next.
    QFile::remove(file);
    writeStore(file, keys);

    Norquil *editor = nullptr;
    const double open = milliseconds([&] {
        editor = new Norquil;
        editor->show();
    });
    auto *tree = editor->findChild<QTreeWidget *>(QStringLiteral("configTree"));
    const double expand = milliseconds([&] { tree->expandAll(); });
    const double select = milliseconds(
        [&] { tree->setCurrentItem(largestKey(tree->topLevelItem(1))); });

    auto *search = editor->findChild<QLineEdit *>(QStringLiteral("searchInput"));
    double slowestKey = 0;
    double totalKeys = 0;
    const QString typed = QString::fromLatin1(kTypedSearch);
    // Each step sets a longer prefix, "v", "va" and so on up to all eight characters, and is timed
    // separately to find the slowest.
    for (int n = 1; n <= typed.size(); ++n) {
        const double t = milliseconds([&] { search->setText(typed.left(n)); });
        slowestKey = qMax(slowestKey, t);
        totalKeys += t;
    }
    // Both edits share one timed step, so the figure includes the change to "x" as well as the
    // emptying.
    const double everything = milliseconds([&] {
        search->setText(QStringLiteral("x"));
        search->clear();
    });
    const double reload = milliseconds([&] { editor->OpenConfig(QString()); });

    std::printf("%-22s open %7.1f ms  expand all %6.1f ms  show largest key %7.1f ms\n", shape,
                open, expand, select);
    std::printf("%-22s search while typing \"%s\": slowest key %6.1f ms, mean %6.1f ms; "
                "list all %7.1f ms; reopen %7.1f ms\n",
                "", kTypedSearch, slowestKey, totalKeys / typed.size(), everything, reload);
    delete editor;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application, so the directory is removed only after the application is
    // destroyed.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // measure deletes and rewrites config.xml, so the home and XDG directories are redirected
    // before anything looks up the configuration directory.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/.local/state"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + "/.cache"));
    // Read while QApplication is constructed, so it must be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);

    std::printf("Norquil with a store of %d values\n", kValues);
    measure("100 keys x 100 values", 100);
    measure("1 key x 10000 values", 1);
    return 0;
}
