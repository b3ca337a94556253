// The real program under the X server that the test script starts, on the
// simulated board with a scripted input: black, a frozen picture, signal
// loss and silence. Two kinds are enabled, Silence is not. Today's event file
// must hold the board's and the main window's lines, read by Python's csv
// module with as many fields per line as the header names; "Event Log" shows
// it, and the program survives crafted files swapped in while it follows them.
// Under a comma-decimal locale the event-limit dialog writes every limit to
// the store with a point, takes a hand-written preset into "config.xml" and
// saves one that Python's configparser reads.
#include "e2e.h"

#include <eventkinds.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <optional>

namespace {

using namespace e2e;

// The control bar's "Event Log" button at the default window size.
const QPoint kEventLogButton(1080 + 134 + 30, 618 + 134 + 30);
// Silent from the start: the ten seconds of pictures before the loss
// (black, moving, frozen) are long enough to log a silence several times
// over were the kind enabled. The input then stays away: the main window
// logs a lost input after several signal checks, and the rest of the test
// needs no picture (a moving one would cost the program most of a core).
const char *const kScript =
    "500:moving;500:silence;1500:black;3500:moving;4500:freeze;10000:moving;11000:none";

void prepareStore()
{
    zivTestReset();
    const struct {
        const char *kind;
        uint32_t enabled;
    } kinds[] = {{"SingleColor", 1}, {"StillFrames", 1}, {"Silence", 0}};
    for (const auto &k : kinds) {
        uint32_t enabled = k.enabled;
        const QByteArray key = QByteArray(HKX_EVENT_LIMITS_KEY) + k.kind;
        kvCFGValueDword(KVCFG_SHARED, key.constData(), "Enabled", &enabled, KVCFG_WRITE);
    }
    kvCFGValueString(KVCFG_SHARED, "HKX\\Simulator", "Script", const_cast<char *>(kScript), nullptr, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
}

// The Name field (the fifth) of every event line.
QStringList eventNames(const QString &path)
{
    return eventFields(path, 4);
}

void writeFile(const QString &path, const QByteArray &bytes, qint64 size = -1)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    if (size >= 0)
        file.resize(size);
}

} // namespace

TEST(EventsEndToEnd, ScriptedFaultsReachTheFileAndTheViewerSurvivesCraftedFiles)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    prepareStore();
    resetJournal();
    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());

    QString path;
    const auto allSeen = [&] {
        path = eventFile();
        const QStringList names = eventNames(path);
        return names.contains("SingleColor") && names.contains("StillFrames") && names.contains("VideoInput");
    };
    ASSERT_TRUE(waitUntil(allSeen, 90000)) << eventNames(path).join(' ').toStdString();
    // The lost input comes after the silent pictures.
    EXPECT_FALSE(eventNames(path).contains("Silence")) << "a disabled kind was logged";

    const QString csvCheck = run("python3", {"-c",
                                             "import csv,sys\n"
                                             "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                             "bad=[i for i,r in enumerate(rows) if len(r)!=len(rows[0])]\n"
                                             "print(len(rows[0]),len(rows)-1,bad)",
                                             path});
    EXPECT_TRUE(csvCheck.startsWith("8 ") && csvCheck.endsWith(" []")) << csvCheck.toStdString();

    const QString viewer = clickForWindow(viremo.pid(), window, kEventLogButton, "Event Log");
    ASSERT_FALSE(viewer.isEmpty()) << "the Event Log button opened no viewer";
    photographUntil(viewer, "eventlog-e2e.png", [](const QImage &shot) { return !shot.isNull(); });

    // Crafted files swapped in under the followed name while the viewer polls.
    const QByteArray header = "Date,Time,Code,SubCode,Name,Title,Detail,Extra\n";
    const QByteArray line = "2026-01-01,00:00:00.000,100,1,SingleColor,Black,x,y\n";
    static const char oddBytes[] = "2026-01-01,\xff\xfe\0\0,100,1,\xc3,x,y,z\n";
    const struct {
        const char *name;
        QByteArray bytes;
        qint64 size;
    } crafted[] = {
        {"long line", header + QByteArray(200000, 'a') + "\n" + line, -1},
        {"missing and extra fields", header + "2026-01-01,00:00\n" + line.trimmed() + ",1,2,3\n", -1},
        {"20000 columns", header + QByteArray(20000, ',') + "\n", -1},
        {"non-UTF-8 and NUL", header + QByteArray(oddBytes, sizeof oddBytes - 1), -1},
        {"CR-only lines", QByteArray(header).replace('\n', '\r') + QByteArray(line).replace('\n', '\r'), -1},
        {"empty", QByteArray(), -1},
        {"header only", header, -1},
        {"sparse 5 GiB", header + line, 5LL << 30},
    };
    for (const auto &file : crafted) {
        SCOPED_TRACE(file.name);
        writeFile(path, file.bytes, file.size);
        QThread::msleep(1500);
        ASSERT_TRUE(viremo.running()) << "the program ended";
    }
    writeFile(path, header + line);
    photograph(viewer, "eventlog-e2e-crafted.png");
    EXPECT_TRUE(viremo.closeBy(window));
}

namespace {

// A limit as the store file holds it, read as another process would.
std::optional<QString> storedLimit(const char *kind, const QString &name)
{
    zivTestReset();
    const KVCFGHANDLE store = kvCFGOpen(configPath("config.xml").toUtf8().constData(), 0);
    char text[64] = {};
    uint32_t size = sizeof text;
    const QByteArray key = QByteArray(HKX_EVENT_LIMITS_KEY) + kind;
    const int found = kvCFGValueString(store, key.constData(), name.toUtf8().constData(), text, &size, KVCFG_READ);
    kvCFGClose(store, 0);
    zivTestReset();
    return found == 0 ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

std::optional<uint32_t> storedEnabled(const char *kind)
{
    zivTestReset();
    const KVCFGHANDLE store = kvCFGOpen(configPath("config.xml").toUtf8().constData(), 0);
    uint32_t value = 0;
    const QByteArray key = QByteArray(HKX_EVENT_LIMITS_KEY) + kind;
    const int found = kvCFGValueDword(store, key.constData(), "Enabled", &value, KVCFG_READ);
    kvCFGClose(store, 0);
    zivTestReset();
    return found == 0 ? std::optional<uint32_t>(value) : std::nullopt;
}

// Today's event file as the program names it, its folder made; "" when
// there is no name.
QString todaysEventFile()
{
    char path[KVOS_MAX_PATH] = {};
    if (zivEventLogPath(path, sizeof path) != 0)
        return QString();
    const QString file = QString::fromUtf8(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    return file;
}

// Types a path into a file dialog's name field and confirms it. The pointer
// leaves the dialog first: the name field's completion list, popping up
// under a pointer, can take the entry under it on Return for the typed path.
void answerFileDialog(const QString &dialog, const QString &path)
{
    run("xdotool", {"mousemove", "0", "0"});
    key(dialog, "ctrl+a");
    run("xdotool", {"type", "--delay", "20", path});
    run("xdotool", {"key", "Return"});
}

// Clicks the viewer's "Event Sensitivity" button until the dialog shows.
QString openSensitivity(qint64 pid, const QString &viewer)
{
    QString dialog;
    for (int attempt = 0; attempt < 5 && dialog.isEmpty(); ++attempt) {
        click(viewer, QPoint(windowSize(viewer).width() - 260 + 80, 2 + 12));
        dialog = findWindow(pid, "Event Sensitivity", 5000);
    }
    return dialog;
}

// A dialog button by its place along the dialog's bottom edge.
QPoint bottomButton(const QString &dialog, int left)
{
    return QPoint(left >= 0 ? left + 30 : windowSize(dialog).width() + left + 30, windowSize(dialog).height() - 19);
}

} // namespace

TEST(EventsEndToEnd, LimitDialogUnderACommaLocaleStoresPointsAndExchangesPresets)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    // A locale of our own whose decimal separator is a comma, for the program.
    const QString locales = QDir::temp().filePath("locales");
    QDir().mkpath(locales);
    int made = -1;
    run("localedef", {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"}, &made);
    if (made != 0 && made != 1)
        GTEST_SKIP() << "localedef cannot build de_DE here";
    qputenv("LOCPATH", locales.toUtf8());
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("LANG", "de_DE.UTF-8");
    ASSERT_EQ(run("locale", {"decimal_point"}), ",") << "the locale is not in force";
    zivTestReset();
    QFile::remove(configPath("config.xml"));

    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString window = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());
    // Today's event file made before the click, so that the button opens the
    // viewer on it whenever the program gets to the click: without one it
    // would ask for a file in a dialog, or not, depending on whether the
    // program had logged anything yet.
    const QString events = todaysEventFile();
    ASSERT_FALSE(events.isEmpty());
    writeFile(events, "Date,Time,Code,SubCode,Name,Title,Detail,Extra\n"
                      "2026-01-01,00:00:00.000,100,1,SingleColor,Black,x,y\n");
    const QString viewer = clickForWindow(viremo.pid(), window, kEventLogButton, "Event Log");
    if (viewer.isEmpty()) {
        // What the program showed instead, for whoever reads the failure.
        photograph(window, "eventlimits-no-viewer.png");
        const QString ask = findWindow(viremo.pid(), "Load Events...", 0);
        if (!ask.isEmpty())
            photograph(ask, "eventlimits-no-viewer-ask.png");
    }
    ASSERT_FALSE(viewer.isEmpty()) << "the Event Log button opened no viewer";

    // Opening writes every limit of every kind, floats with a point.
    QString dialog = openSensitivity(viremo.pid(), viewer);
    ASSERT_FALSE(dialog.isEmpty()) << "no event-limit dialog";
    photograph(dialog, "eventlimits-e2e.png");
    for (const HkxEventKind &kind : kHkxEventKinds)
        for (int i = 0; i < kind.count; ++i) {
            const QString name = QString(kind.limits[i].label).section(' ', 0, 0);
            const std::optional<QString> value = storedLimit(kind.name, name);
            ASSERT_TRUE(value.has_value()) << kind.name << " " << name.toStdString();
            EXPECT_FALSE(value->contains(',')) << kind.name << " " << name.toStdString();
        }
    EXPECT_EQ(storedLimit("StillFrames", "DiffMax"), "0.010000");
    EXPECT_EQ(storedLimit("Loudness", "LKFS"), "24.000000");

    // A hand-written preset naming three kinds, loaded and confirmed.
    const QString hand = QDir::temp().filePath("hand.evt");
    {
        QFile file(hand);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[StillFrames]\nenabled=1\nLimit=5\nDiffMax=0.02\nPSNRCheckY=40\nFrameDur=4\n"
                   "[Silence]\nenabled=1\nLimit=1000\nFrameDur=2\n[Loudness]\nenabled=0\nLKFS=23.5\n");
    }
    QString load;
    for (int attempt = 0; attempt < 5 && load.isEmpty(); ++attempt) {
        click(dialog, bottomButton(dialog, 319));
        load = findWindow(viremo.pid(), "Select a preset file to load", 5000);
    }
    ASSERT_FALSE(load.isEmpty()) << "Load... opened no file dialog";
    photograph(load, "eventlimits-load.png");
    answerFileDialog(load, hand);
    ASSERT_TRUE(waitUntil([&] { return findWindow(viremo.pid(), "Select a preset file to load", 0).isEmpty(); }));
    for (int attempt = 0; attempt < 5 && !findWindow(viremo.pid(), "Event Sensitivity", 0).isEmpty(); ++attempt) {
        click(dialog, bottomButton(dialog, -136));
        waitUntil([&] { return findWindow(viremo.pid(), "Event Sensitivity", 0).isEmpty(); }, 3000);
    }
    EXPECT_TRUE(waitUntil([] { return storedLimit("StillFrames", "Limit") == QString("5"); }));
    EXPECT_EQ(storedLimit("StillFrames", "DiffMax"), "0.020000");
    EXPECT_EQ(storedLimit("StillFrames", "PSNRCheckY"), "40.000000");
    EXPECT_EQ(storedLimit("Silence", "Limit"), "1000");
    EXPECT_EQ(storedLimit("Loudness", "LKFS"), "23.500000");
    EXPECT_EQ(storedEnabled("StillFrames"), 1u);
    EXPECT_EQ(storedEnabled("Loudness"), 0u);
    // A kind the preset leaves out is switched off with its limits at 0.
    EXPECT_EQ(storedEnabled("YComponent"), 0u);
    EXPECT_EQ(storedLimit("YComponent", "Max"), "0");

    // "Save..." writes what configparser reads, with points.
    dialog = openSensitivity(viremo.pid(), viewer);
    ASSERT_FALSE(dialog.isEmpty());
    QString save;
    for (int attempt = 0; attempt < 5 && save.isEmpty(); ++attempt) {
        click(dialog, bottomButton(dialog, 381));
        save = findWindow(viremo.pid(), "Select name/directory to save the preset", 5000);
    }
    ASSERT_FALSE(save.isEmpty()) << "Save... opened no file dialog";
    const QString saved = QDir::temp().filePath("saved.evt");
    answerFileDialog(save, saved);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(saved); }));
    QThread::msleep(500);
    EXPECT_EQ(run("python3", {"-c",
                              "import configparser,sys\n"
                              "c=configparser.ConfigParser()\n"
                              "c.read(sys.argv[1])\n"
                              "s=c['StillFrames']\n"
                              "print(s['enabled'],s['Limit'],s['DiffMax'],c['Loudness']['LKFS'],c['YComponent']['Max'])",
                              saved}),
              "1 5 0.02 23.5 0");
    click(dialog, bottomButton(dialog, -68)); // Cancel
    EXPECT_TRUE(waitUntil([&] { return findWindow(viremo.pid(), "Event Sensitivity", 0).isEmpty(); }));
    EXPECT_TRUE(viremo.closeBy(window));
}
