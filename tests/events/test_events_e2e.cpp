// The real program under the X server that the test script starts, on the
// simulated board with a scripted input: black, a frozen picture, signal
// loss and silence. Two kinds are enabled, Silence is not. Today's event file
// must hold the board's and the main window's lines, read by Python's csv
// module with as many fields per line as the header names; "Event Log" shows
// it, and the program survives crafted files swapped in while it follows them.
#include "e2e.h"

#include <eventkinds.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

using namespace e2e;

// The control bar's "Event Log" button at the default window size.
const QPoint kEventLogButton(1080 + 134 + 30, 618 + 134 + 30);
const char *const kScript =
    "500:moving;1500:black;3500:moving;4500:freeze;10000:moving;11000:none;19000:moving;20000:silence";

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
    const QString window = findWindow(viremo.pid(), "Viremo", 30000);
    ASSERT_FALSE(window.isEmpty());

    QString path;
    const auto allSeen = [&] {
        path = eventFile();
        const QStringList names = eventNames(path);
        return names.contains("SingleColor") && names.contains("StillFrames") && names.contains("VideoInput");
    };
    ASSERT_TRUE(waitUntil(allSeen, 60000)) << eventNames(path).join(' ').toStdString();
    QThread::msleep(3000); // the scripted silence
    EXPECT_FALSE(eventNames(path).contains("Silence")) << "a disabled kind was logged";

    const QString csvCheck = run("python3", {"-c",
                                             "import csv,sys\n"
                                             "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                             "bad=[i for i,r in enumerate(rows) if len(r)!=len(rows[0])]\n"
                                             "print(len(rows[0]),len(rows)-1,bad)",
                                             path});
    EXPECT_TRUE(csvCheck.startsWith("8 ") && csvCheck.endsWith(" []")) << csvCheck.toStdString();

    click(window, kEventLogButton);
    const QString viewer = findWindow(viremo.pid(), "Event Log");
    ASSERT_FALSE(viewer.isEmpty()) << "the Event Log button opened no viewer";
    photographUntil(viewer, "eventlog-e2e.png", [](const QImage &shot) { return !shot.isNull(); });

    // Crafted files swapped in under the followed name while the viewer polls.
    const QByteArray header = "Date,Time,Code,SubCode,Name,Title,Detail,Extra\n";
    const QByteArray line = "2026-01-01,00:00:00.000,100,1,SingleColor,Black,x,y\n";
    const struct {
        const char *name;
        QByteArray bytes;
        qint64 size;
    } crafted[] = {
        {"long line", header + QByteArray(200000, 'a') + "\n" + line, -1},
        {"missing and extra fields", header + "2026-01-01,00:00\n" + line.trimmed() + ",1,2,3\n", -1},
        {"20000 columns", header + QByteArray(20000, ',') + "\n", -1},
        {"non-UTF-8 and NUL", header + QByteArray("2026-01-01,\xff\xfe\0\0,100,1,\xc3,x,y,z\n", 34), -1},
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
