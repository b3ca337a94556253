// The HTTP remote in a whole main window on the simulated board: curl
// against the window's own server, the effects in the settings and in the
// blocks the board received; the media-command callback and its previews.
#include "controlgroup.h"
#include "debuglog.h"
#include "customslider.h"
#include "httppreview.h"
#include "httptables.h"
#include "httpwindowtarget.h"
#include "mainwindow.h"
#include "mainwindow_fixture.h"
#include "mainwindowinside.h"
#include "paintlabel.h"
#include "scopeconfig.h"
#include "scopewidget.h"
#include "screenshotslots.h"
#include "settingsvmo.h"
#include "takenport.h"
#include "testfiles.h"
#include "Vmohttp.h"
#include "windowsides.h"

#include <drawflags.h>
#include <mcblock.h>
#include <mcpreview.h>
#include <mcvalues.h>
#include <zivereraz.h>
#include <zivereraz_test.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

namespace {

class HttpWindowTest : public MainWindowTest
{
protected:
    MainWindow &start()
    {
        uint32_t port = 0; // any free port
        kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, 1);
        MainWindow &w = build();
        auto boundPort = reinterpret_cast<int (*)()>(kvOSGetProcAddress(g_hkxHttpd2.library, "hkxTestBoundPort"));
        EXPECT_TRUE(boundPort);
        url = "http://127.0.0.1:" + QString::number(boundPort ? boundPort() : 0);
        return w;
    }

    // curl in its own process while this (GUI) thread keeps serving events.
    QByteArray curl(const QStringList &arguments, QByteArray *status = nullptr)
    {
        QProcess process;
        process.start("curl", QStringList{"-s", "-m", "10", "-w", "\n%{http_code}"} + arguments);
        process.waitForStarted();
        while (process.state() != QProcess::NotRunning) {
            process.waitForFinished(10);
            QCoreApplication::processEvents();
        }
        QByteArray out = process.readAllStandardOutput();
        const int cut = out.lastIndexOf('\n');
        if (status)
            *status = out.mid(cut + 1);
        return out.left(cut);
    }
    QByteArray get(const QString &target, QByteArray *status = nullptr)
    {
        return curl({url + target}, status);
    }
    // Each target on one keep-alive connection: [status, body] for each.
    QJsonArray requestAll(const QStringList &targets)
    {
        static const char script[] = R"(
import http.client, json, sys
connection = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=10)
replies = []
for target in sys.stdin.read().split("\n"):
    if target:
        connection.request("GET", target)
        response = connection.getresponse()
        replies.append([response.status, response.read().decode()])
print(json.dumps(replies))
)";
        QProcess process;
        process.start("python3", {"-c", script, url.mid(url.lastIndexOf(':') + 1)});
        process.waitForStarted();
        process.write(targets.join('\n').toUtf8());
        process.closeWriteChannel();
        while (process.state() != QProcess::NotRunning) {
            process.waitForFinished(10);
            QCoreApplication::processEvents();
        }
        return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    }

    QString url;
};

std::vector<int32_t> monitorModes(const std::vector<FELMAR_SIM_BLOCK> &blocks)
{
    std::vector<int32_t> modes;
    for (const FELMAR_SIM_BLOCK &b : blocks)
        if (b.received.command == MCMD_SET_VALUE && b.received.valueId == MCV_MONITOR_MODE)
            modes.push_back(b.received.value);
    return modes;
}

QVariant quadrantType(int column, int row)
{
    QSettingsVmo settings;
    return settings.value(QStringLiteral("quadrants/quad%1%2/type").arg(column).arg(row));
}

// Whether Scope Config shows the quadrant as the selected one: the remote's
// setscope selects it there queued, after its answer.
bool selects(const QScopeConfig *config, int column, int row)
{
    for (const QScopeWidget *tile : config->findChildren<QScopeWidget *>())
        if (tile->selected())
            return tile->column() == column && tile->row() == row;
    return false;
}

} // namespace

TEST_F(HttpWindowTest, CommandsOverHttpAnswerExactBytesAndTakeEffect)
{
    MainWindow &w = start();
    struct Case {
        const char *target;
        const char *reply;
    };
    const Case cases[] = {
        {"/korvanecmd?setscopenumber=&key=4", "{ \"response\": 0 }"},
        {"/korvanecmd?setscope=&x=1&y=0&key=vector", "{ \"response\": 0 }"},
        {"/korvanecmd?setscope=&x=0&y=1&key=data", "{ \"response\": 0 }"},
        {"/korvanecmd?setscope=&x=5&y=0&key=histogram", R"({ "response": -1, "error": "no such panel" })"},
        {"/korvanecmd?setsetting=&x=0&y=0&key=display_luma&value=7", "{ \"response\": 7 }"},
        {"/korvanecmd?setsetting=&x=0&y=0&key=display_zerbachroma&value=1", "{ \"response\": 1 }"},
        {"/korvanecmd?getsetting=&x=0&y=0&key=maxhdr", "{ \"response\": 0 }"},
        {"/korvanecmd?setmeters=", "{ \"response\": 0 }"},
        {"/korvanecmd?geteventfile=..%2f..%2fconfig.xml", R"({ "response": -1, "error": "refused file name" })"},
        {"/korvanecmd?nothing", R"({ "response": -1, "error": "unknown command" })"},
    };
    felmarSimJournalClear();
    for (const Case &c : cases) {
        QByteArray status;
        EXPECT_EQ(get(c.target, &status), c.reply) << c.target;
        EXPECT_EQ(status, "200") << c.target;
    }
    // The layout change is queued for the window after its answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inside(w).m_panels.displayCount == 4; }, 20000));
    EXPECT_EQ(get("/korvanecmd?getscopenumber"), "{\n \"response\": 0,\n \"value\": 4\n}");
    EXPECT_EQ(inside(w).m_panels.displayCount, 4);
    EXPECT_EQ(quadrantType(1, 0), QVariant(2));
    // "data" switches the view but stores no type (20 would be the surround meters).
    EXPECT_NE(quadrantType(0, 1), QVariant(20));
    EXPECT_FALSE(quadrantType(5, 0).isValid());
    EXPECT_EQ(monitorModes(blocks()), (std::vector<int32_t>{1, 6}));
    QByteArray status;
    EXPECT_EQ(get("/korvanecmd?", &status), R"({ "response": -1, "error": "unknown command" })");
    EXPECT_EQ(status, "200");
    get("/getscopenumber", &status);
    EXPECT_EQ(status, "404");
}

// Every setting name against the real window: a number the setting takes
// is carried out (getsetting answers), one outside its range is refused,
// and so is every name on a panel the layout does not show.
TEST_F(HttpWindowTest, EverySettingNameAnswersSuccessOrRefusal)
{
    start();
    QByteArray status;
    get("/korvanecmd?setscopenumber=&key=4", &status);
    ASSERT_EQ(status, "200");
    for (int i = 0; i < 100 && get("/korvanecmd?getscopenumber") != "{\n \"response\": 0,\n \"value\": 4\n}"; ++i)
        QTest::qWait(20);
    struct Expected {
        QString target;
        QByteArray reply; // empty: a value reply
    };
    std::vector<Expected> table;
    const QByteArray outOfRange = R"({ "response": -1, "error": "value out of range" })";
    const QByteArray noPanel = R"({ "response": -1, "error": "no such panel" })";
    for (const http::SettingKey &key : http::settingKeys()) {
        const OptionRange &range = key.range;
        const int taken = range.values ? range.values[range.count - 1] : range.most;
        const int refused = range.values ? taken + 1 : range.most + 1;
        const QString set = QString("/korvanecmd?setsetting=&x=1&y=1&key=%1&value=").arg(key.word);
        table.push_back({set + QString::number(taken), "{ \"response\": " + QByteArray::number(taken) + " }"});
        table.push_back({set + QString::number(refused), outOfRange});
        table.push_back({QString("/korvanecmd?getsetting=&x=1&y=1&key=%1").arg(key.word),
                         key.query ? QByteArray() : QByteArray("{ \"response\": 0 }")});
        table.push_back({QString("/korvanecmd?setsetting=&x=2&y=0&key=%1&value=0").arg(key.word), noPanel});
        table.push_back({QString("/korvanecmd?getsetting=&x=2&y=1&key=%1").arg(key.word), noPanel});
    }
    table.push_back({"/korvanecmd?setscope=&x=2&y=0&key=vector", noPanel});
    table.push_back({"/korvanecmd?setscope=&x=0&y=0&key=vectorXYZ", R"({ "response": -1, "error": "unknown scope" })"});
    const QVariant hiddenType = quadrantType(2, 0);
    QStringList targets;
    for (const Expected &e : table)
        targets << e.target;
    const QJsonArray replies = requestAll(targets);
    ASSERT_EQ(replies.size(), int(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QJsonArray reply = replies[int(i)].toArray();
        const QByteArray body = reply[1].toString().toUtf8();
        EXPECT_EQ(reply[0].toInt(), 200) << table[i].target.toStdString();
        if (table[i].reply.isEmpty())
            EXPECT_TRUE(body.startsWith("{\n \"response\": 0,\n \"value\": ")) << table[i].target.toStdString() << body.constData();
        else
            EXPECT_EQ(body, table[i].reply) << table[i].target.toStdString();
    }
    // Nothing was stored for the hidden column.
    EXPECT_EQ(quadrantType(2, 0), hiddenType);
}

// What the remote sets is what the Scope Config window shows for that
// panel, and reads back in the numbers the remote set: the trace intensity
// (on the quadrant the window shows), the sync pattern (a coded drop-down:
// its place), the surround meters' offset (a shifted field) and the
// spectrum's pair (the view's), the last three shown when the window
// selects their quadrant afterwards.
TEST_F(HttpWindowTest, ScopeConfigShowsWhatTheRemoteSet)
{
    MainWindow &w = start();
    QScopeConfig *config = inside(w).m_scopeConfig;
    ASSERT_TRUE(config);
    QControlGroup *panel = config->optionGroup();
    const QByteArray four = "{\n \"response\": 0,\n \"value\": 4\n}";
    get("/korvanecmd?setscopenumber=&key=4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return get("/korvanecmd?getscopenumber") == four; }, 20000));
    ASSERT_EQ(get("/korvanecmd?setscope=&x=1&y=0&key=waveform"), "{ \"response\": 0 }");
    ASSERT_EQ(get("/korvanecmd?setscope=&x=0&y=1&key=avsync"), "{ \"response\": 0 }");
    ASSERT_EQ(get("/korvanecmd?setscope=&x=1&y=1&key=audiometerssurround"), "{ \"response\": 0 }");
    ASSERT_EQ(get("/korvanecmd?setscope=&x=0&y=0&key=audiospectrum"), "{ \"response\": 0 }");
    ASSERT_TRUE(QTest::qWaitFor([config] { return selects(config, 0, 0); }, 20000))
        << "the remote's quadrant selections never reached the window";
    config->onScopeClicked(1, 0);
    const auto value = [](int number) { return "{\n \"response\": 0,\n \"value\": " + QByteArray::number(number) + "\n}"; };

    // Closed, the window shows the value when it opens; open, at once.
    ASSERT_FALSE(config->isVisible());
    EXPECT_EQ(get("/korvanecmd?setsetting=&x=1&y=0&key=intensity&value=70"), "{ \"response\": 70 }");
    config->show();
    EXPECT_EQ(panel->caption(QControlGroup::CapIntensity)->text(), "Intensity : 70 %");
    EXPECT_EQ(get("/korvanecmd?setsetting=&x=1&y=0&key=intensity&value=100"), "{ \"response\": 100 }");
    EXPECT_EQ(get("/korvanecmd?getsetting=&x=1&y=0&key=intensity"), value(100));
    EXPECT_EQ(panel->caption(QControlGroup::CapIntensity)->text(), "Intensity : 100 %");
    EXPECT_EQ(panel->slider(QControlGroup::SldIntensity)->value(), 100);

    EXPECT_EQ(get("/korvanecmd?setsetting=&x=0&y=1&key=syncpattern&value=2"), "{ \"response\": 2 }");
    EXPECT_EQ(get("/korvanecmd?getsetting=&x=0&y=1&key=syncpattern"), value(2));
    EXPECT_EQ(get("/korvanecmd?setsetting=&x=1&y=1&key=audsurroffset&value=1"), "{ \"response\": 1 }");
    EXPECT_EQ(get("/korvanecmd?getsetting=&x=1&y=1&key=audsurroffset"), value(1));
    config->onScopeClicked(0, 1);
    EXPECT_EQ(panel->dropDown(QControlGroup::DdSyncPattern)->currentIndex(), 2);
    config->onScopeClicked(1, 1);
    EXPECT_EQ(panel->dropDown(QControlGroup::DdSurroundOffset)->currentData().toInt(), 1);
    // The spectrum's pair (kept by the view, not in the draw word).
    EXPECT_EQ(get("/korvanecmd?setsetting=&x=0&y=0&key=audspecchan&value=5"), "{ \"response\": 5 }");
    EXPECT_EQ(get("/korvanecmd?getsetting=&x=0&y=0&key=audspecchan"), value(5));
    config->onScopeClicked(0, 0);
    EXPECT_EQ(panel->dropDown(QControlGroup::DdSpecChannel)->currentData().toInt(), 5);
    // Back on the first quadrant, the window shows what the remote set there.
    config->onScopeClicked(1, 0);
    EXPECT_EQ(panel->caption(QControlGroup::CapIntensity)->text(), "Intensity : 100 %");
}

// A sync pattern set on one panel lives through a preset save and load, a
// full-screen round trip and the remote switching panels to A/V Sync and
// back: loading a quadrant of another type into Scope Config once stored
// its pattern as 0, which no pattern has. A stored value that is no pattern
// (as such a store still holds) reads as the default pattern everywhere: the
// remote's answer, the Scope Config list and the panel's draw word.
TEST_F(HttpWindowTest, SyncPatternOutlivesPresetsAndTypeChanges)
{
    MainWindow &w = start();
    QScopeConfig *config = inside(w).m_scopeConfig;
    ASSERT_TRUE(config);
    const auto value = [](int number) { return "{\n \"response\": 0,\n \"value\": " + QByteArray::number(number) + "\n}"; };
    const auto stored = [](int column) {
        return QSettingsVmo().value(QStringLiteral("quadrants/quad%1%2/syncpattern").arg(column).arg(0)).toLongLong();
    };
    const auto setScope = [&](int column, const char *key) {
        ASSERT_EQ(get(QStringLiteral("/korvanecmd?setscope=&x=%1&y=0&key=%2").arg(column).arg(key)), "{ \"response\": 0 }");
        ASSERT_TRUE(QTest::qWaitFor([&] { return selects(config, column, 0); }, 20000))
            << "the remote's quadrant selection never reached the window";
    };
    constexpr int kChange = 2;                    // "Change" in the pattern list
    constexpr long long kChangeWord = 0x05000000; // its stored word
    constexpr long long kDefaultWord = 0x03000000;

    get("/korvanecmd?setscopenumber=&key=2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return get("/korvanecmd?getscopenumber") == value(2); }, 20000));
    config->onScopeClicked(0, 0);
    config->showLipSync();
    EXPECT_EQ(get("/korvanecmd?setsetting=&x=0&y=0&key=syncpattern&value=2"), "{ \"response\": 2 }");
    ASSERT_EQ(stored(0), kChangeWord);

    const std::string preset = tempPath("sync.lay");
    w.SaveScopePreset(const_cast<char *>(preset.c_str()));
    w.onDoubleClick();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &escape);
    ASSERT_EQ(w.LoadScopePreset(const_cast<char *>(preset.c_str())), 0);
    // The load sets another count in the window for the update it asks for
    // to bring the preset's back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return inside(w).m_panels.displayCount == 2; }, 20000));
    for (int column : {0, 1})
        setScope(column, "avsync");
    for (int column : {0, 1})
        setScope(column, "picture");
    EXPECT_EQ(stored(0), kChangeWord);
    EXPECT_EQ(stored(1), kDefaultWord);

    setScope(0, "avsync");
    EXPECT_EQ(get("/korvanecmd?getsetting=&x=0&y=0&key=syncpattern"), value(kChange));
    EXPECT_EQ(inside(w).m_panels.flags[0] & DF_SYNC_PATTERN, uint32_t(kChangeWord));

    // A word that is no pattern reads as the default one.
    QSettingsVmo().setValue(QStringLiteral("quadrants/quad10/syncpattern"), 0);
    setScope(1, "avsync");
    config->onScopeClicked(1, 0);
    EXPECT_EQ(get("/korvanecmd?getsetting=&x=1&y=0&key=syncpattern"), value(0));
    EXPECT_EQ(inside(w).m_panels.flags[1] & DF_SYNC_PATTERN, uint32_t(kDefaultWord));
    const QComboBox *list = config->optionGroup()->dropDown(QControlGroup::DdSyncPattern);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(uint32_t(list->currentData().toInt()), uint32_t(kDefaultWord));
}

namespace {

// A command through the remote's own entry, on this (the GUI) thread: what
// it runs on the GUI thread runs at once, what it queues waits for the
// event loop, as it would behind a server thread's answer.
std::string command(MainWindow &w, const QString &target)
{
    HttpWindowTarget window(inside(w).m_sides->remote, inside(w).m_guiGate, *inside(w).m_httpRemote);
    QByteArray reply;
    std::unique_ptr<http::ReplyStream> stream;
    http::dispatch(("/korvanecmd?" + target).toLatin1().constData(), window, reply, stream);
    return reply.toStdString();
}

// Everything queued so far has run, and what it queued in turn.
void drain()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

// A setting sent while a scope type changes keeps its value: getsetting reads
// it, and so does a settings object opened afterwards (which writes what the
// store has pending), wherever the setting lands in the change: before it,
// right after its answer (its queued selection of the quadrant in Scope
// Config and, for the surround meters, the queued show still to run),
// inside that selection's reload of the quadrant (the option panel runs the
// event loop while it changes its type: a setting queued behind the
// selection runs there) and after it. The rows: the changing quadrant's own
// key of the old type, of the new type, of both, the picture's switch on a
// picture while another quadrant is loaded into Scope Config, and on
// another scope while a quadrant becomes the picture.
TEST_F(HttpWindowTest, ASettingOverlappingATypeChangeKeepsItsValue)
{
    MainWindow &w = start();
    ASSERT_TRUE(inside(w).m_scopeConfig);
    const auto value = [](int number) { return "{\n \"response\": 0,\n \"value\": " + std::to_string(number) + "\n}"; };
    const std::string done = "{ \"response\": 0 }";
    ASSERT_EQ(command(w, "setscopenumber=&key=4"), done);
    drain();
    ASSERT_EQ(inside(w).m_panels.displayCount, 4);

    enum class When { Before, AfterTheAnswer, InsideTheReload, AfterTheReload };
    const When whens[] = {When::Before, When::AfterTheAnswer, When::InsideTheReload, When::AfterTheReload};
    const char *const whenNames[] = {"before", "after the answer", "inside the reload", "after the reload"};
    struct Row {
        const char *key;
        int a, b;           // two numbers the setting takes
        int column, row;    // the setting's quadrant
        int changing;       // the column of row 1 whose type changes; -1: the setting's quadrant
        const char *shown;  // what the setting's quadrant shows when another one changes
        const char *from, *to;
    };
    const Row rows[] = {
        {"activepicture", 0, 1, 0, 0, -1, nullptr, "picture", "waveform"},
        {"activepicture", 0, 1, 0, 0, -1, nullptr, "waveform", "picture"},
        {"100marks", 0, 1, 0, 0, -1, nullptr, "waveform", "vector"},
        {"scaletype", 0, 2, 0, 0, -1, nullptr, "vector", "waveform"},
        {"audsurroffset", 0, 7, 0, 0, -1, nullptr, "waveform", "audiometerssurround"},
        {"intensity", 20, 80, 0, 0, -1, nullptr, "vector", "histogram"},
        {"activepicture", 0, 1, 0, 0, 1, "picture", "vector", "waveform"},
        {"activepicture", 0, 1, 0, 0, 1, "vector", "waveform", "picture"},
    };
    for (const Row &r : rows) {
        // Twice at each point: the setting turns the value one way, then back.
        for (const When when : {whens[0], whens[0], whens[1], whens[1], whens[2], whens[2], whens[3], whens[3]}) {
            const int column = r.changing < 0 ? r.column : r.changing;
            const int row = r.changing < 0 ? r.row : 1;
            const QString scope = QString("setscope=&x=%1&y=%2&key=").arg(column).arg(row);
            const QString get = QString("getsetting=&x=%1&y=%2&key=%3").arg(r.column).arg(r.row).arg(r.key);
            if (r.changing >= 0) {
                ASSERT_EQ(command(w, QString("setscope=&x=%1&y=%2&key=%3").arg(r.column).arg(r.row).arg(r.shown)), done);
            }
            ASSERT_EQ(command(w, scope + r.from), done);
            drain();
            const std::string before = command(w, get);
            const int number = before == value(r.a) ? r.b : r.a;
            const std::string what = std::string(r.key) + " " + std::to_string(number) + ", " + r.from + " -> " +
                                     r.to + ", " + whenNames[int(when)];
            // The quadrant loaded into Scope Config holds the other number.
            if (r.changing >= 0) {
                ASSERT_EQ(command(w, QString("setsetting=&x=%1&y=%2&key=%3&value=%4")
                                         .arg(column).arg(row).arg(r.key).arg(number == r.a ? r.b : r.a)),
                          "{ \"response\": " + std::to_string(number == r.a ? r.b : r.a) + " }");
                drain();
            }
            const QString set = QString("setsetting=&x=%1&y=%2&key=%3&value=%4").arg(r.column).arg(r.row).arg(r.key).arg(number);
            const std::string setDone = "{ \"response\": " + std::to_string(number) + " }";
            std::string setReply;
            switch (when) {
            case When::Before:
                setReply = command(w, set);
                ASSERT_EQ(command(w, scope + r.to), done);
                break;
            case When::AfterTheAnswer:
                ASSERT_EQ(command(w, scope + r.to), done);
                setReply = command(w, set);
                break;
            case When::InsideTheReload:
                ASSERT_EQ(command(w, scope + r.to), done);
                QMetaObject::invokeMethod(qApp, [&] { setReply = command(w, set); }, Qt::QueuedConnection);
                break;
            case When::AfterTheReload:
                ASSERT_EQ(command(w, scope + r.to), done);
                drain();
                setReply = command(w, set);
                break;
            }
            drain();
            EXPECT_EQ(setReply, setDone) << what;
            EXPECT_EQ(command(w, get), value(number)) << what;
            QSettingsVmo written;
            EXPECT_EQ(command(w, get), value(number)) << what << ", after the write";
        }
    }
}

// Scope Config's view switches are its quadrant's: a type chosen there for a
// quadrant that does not show the picture reloads that quadrant's switches
// (the panel's reload calls its own slots) and leaves the picture's alone.
TEST_F(HttpWindowTest, ATypeChosenInScopeConfigLeavesThePicturesSwitches)
{
    MainWindow &w = start();
    QScopeConfig *config = inside(w).m_scopeConfig;
    ASSERT_TRUE(config);
    const auto value = [](int number) { return "{\n \"response\": 0,\n \"value\": " + std::to_string(number) + "\n}"; };
    const std::string done = "{ \"response\": 0 }";
    ASSERT_EQ(command(w, "setscopenumber=&key=4"), done);
    ASSERT_EQ(command(w, "setscope=&x=0&y=0&key=picture"), done);
    ASSERT_EQ(command(w, "setscope=&x=1&y=1&key=vector"), done);
    drain();
    for (const int on : {1, 0}) {
        const QString other = QString::number(1 - on);
        ASSERT_EQ(command(w, "setsetting=&x=1&y=1&key=activepicture&value=" + other), "{ \"response\": " + other.toStdString() + " }");
        ASSERT_EQ(command(w, QString("setsetting=&x=0&y=0&key=activepicture&value=%1").arg(on)),
                  "{ \"response\": " + std::to_string(on) + " }");
        config->onScopeClicked(1, 1);
        if (on)
            config->showWave();
        else
            config->showVector();
        drain();
        EXPECT_EQ(command(w, "getsetting=&x=0&y=0&key=activepicture"), value(on));
        EXPECT_EQ(command(w, "getsetting=&x=1&y=1&key=activepicture"), value(1 - on));
    }
}

// While none of the program's windows is active, remote keys go to the main
// window (they used to be answered 0 and dropped).
TEST_F(HttpWindowTest, RemoteKeysReachTheMainWindowWhileNoWindowIsActive)
{
    MainWindow &w = start();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    struct Keys : QObject {
        std::vector<int> pressed, released;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                pressed.push_back(static_cast<QKeyEvent *>(event)->key());
            else if (event->type() == QEvent::KeyRelease)
                released.push_back(static_cast<QKeyEvent *>(event)->key());
            else
                return false;
            return true; // the window itself does nothing with them
        }
    } keys;
    w.installEventFilter(&keys);
    EXPECT_EQ(get("/korvanecmd?remoteinput&KeyDown=66,0,0"), "{ \"response\": 0 }");
    EXPECT_EQ(get("/korvanecmd?remoteinput&KeyUp=66"), "{ \"response\": 0 }");
    for (int i = 0; i < 100 && keys.released.empty(); ++i)
        QTest::qWait(10);
    w.removeEventFilter(&keys);
    EXPECT_EQ(keys.pressed, std::vector<int>{66});
    EXPECT_EQ(keys.released, std::vector<int>{66});
}

TEST_F(HttpWindowTest, EventFilesAreServedOnlyFromTheEventFolder)
{
    start();
    const QDir folder = getEventFilesDir();
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    {
        QFile file(folder.filePath("events_2026-01-01.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Date,Time\n2026-01-01,10:00:00.000\n");
    }
    QFile::link(folder.filePath("../../../.config/Korvane/config.xml"), folder.filePath("leak.csv"));
    EXPECT_EQ(get("/korvanecmd?geteventfiles"), "{\n \"response\": 0,\n \"value\": [\n    \"events_2026-01-01.csv\"\n]\n\n}");
    EXPECT_EQ(get("/korvanecmd?geteventfile=events_2026-01-01.csv"),
              "{\n \"response\": 0,\n \"value\": [\n    [\n        \"Date\",\n        \"Time\"\n    ],\n"
              "    [\n        \"2026-01-01\",\n        \"10:00:00.000\"\n    ]\n]\n\n}");
    const char *refused[] = {"leak.csv", "%2e%2e/x.csv", "..%2fx.csv", "/etc/passwd"};
    for (const char *name : refused)
        EXPECT_EQ(get(QString("/korvanecmd?geteventfile=") + name), R"({ "response": -1, "error": "refused file name" })")
            << name;
}

TEST_F(HttpWindowTest, PreviewsComeFromTheSlots)
{
    MainWindow &w = start();
    w.show();
    QByteArray status;
    QByteArray jpeg;
    // The first fetch finds no picture and asks for one.
    for (int attempt = 0; attempt < 200 && status != "200"; ++attempt) {
        jpeg = get("/preview?panel=0", &status);
        if (status != "200") {
            EXPECT_EQ(status, "204");
            QTest::qWait(20);
        }
    }
    ASSERT_EQ(status, "200");
    const std::string path = tempPath("preview.jpg");
    ASSERT_TRUE(writeFileBytes(path, std::vector<uint8_t>(jpeg.begin(), jpeg.end())));
    std::string probe;
    ASSERT_TRUE(runCommand("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" + path + "'",
                           &probe));
    const ScreenShotSlot slot = screenShotSlots().read(0);
    EXPECT_EQ(probe, "mjpeg," + std::to_string(slot.g_pScreenShotWidth) + "," +
                         std::to_string(slot.g_pScreenShotHeight) + "\n");
    // The panels' texture sets, which a peer's commands repeat at will, write
    // no line into a release build's log.
    if (!kDebugLog) {
        char path[KVOS_MAX_PATH] = {};
        zivTestLogPath(path, sizeof path);
        QFile log(QString::fromUtf8(path));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << path;
        const QByteArray text = log.readAll();
        EXPECT_TRUE(text.contains("listening on port")) << "the run's own log";
        EXPECT_FALSE(text.contains("GenTexture("));
    }
}

TEST_F(HttpWindowTest, MediaCommandCallbackAnswersFromTheSlots)
{
    MainWindow &w = start();
    screenShotSlots().reset();
    auto block = std::make_unique<MEDIACMD>();
    auto request = [&](int32_t panel, uint32_t size, bool sizeOnly) {
        *block = mediaCmdBare(MCMD_GET_VALUE);
        block->size = size;
        block->valueId = MCV_PREVIEW;
        block->extra1 = panel;
        block->value = 1234;
        block->validMask = sizeOnly ? MCV_PREVIEW_SIZE_ONLY : 0;
        // From another thread, as the server calls it: the screenshots it
        // asks for stay queued, and a size-only block reaches the board
        // through this (GUI) thread.
        std::atomic<bool> done{false};
        unsigned int result = 0;
        std::thread server([&] {
            result = w.mcmdhttpSetMode(nullptr, block.get());
            done = true;
        });
        while (sizeOnly && !done)
            QCoreApplication::processEvents();
        server.join();
        return result;
    };
    // Before the first screenshot.
    EXPECT_EQ(request(2, sizeof(MEDIACMD), false), 1234u);
    EXPECT_EQ(block->size, 85u);
    EXPECT_EQ(block->value, 1234);
    EXPECT_EQ(request(0, sizeof(MEDIACMD), false), 0xFFFFFFFFu);
    EXPECT_EQ(block->size, 85u);
    EXPECT_EQ(block->value, -1);

    screenShotSlots().store(3, QByteArray(100, 'j'), 64, 36, 777);
    screenShotSlots().store(0, QByteArray(10, 'w'), 640, 360, 555);
    // Too small a block: nothing copied.
    EXPECT_EQ(request(3, 76 + 99, false), 1234u);
    EXPECT_EQ(block->size, 76u);
    EXPECT_EQ(block->text[0], 0);
    // Large enough.
    EXPECT_EQ(request(3, 76 + 100, false), 777u);
    EXPECT_EQ(block->size, 176u);
    EXPECT_EQ(block->extra1, 100);
    EXPECT_EQ(block->value2, 64);
    EXPECT_EQ(block->value3, 36);
    constexpr uint32_t kPictureWords =
        MCMD_VALID_EXTRA1 | MCMD_VALID_VALUE | MCMD_VALID_VALUE2 | MCMD_VALID_VALUE3 | MCMD_VALID_TEXT;
    EXPECT_EQ(block->validMask & kPictureWords, kPictureWords);
    EXPECT_EQ(QByteArray(block->text, 100), QByteArray(100, 'j'));
    // Anything but 1..6 is the whole view.
    for (int32_t panel : {0, 7, 2147483647}) {
        request(panel, sizeof(MEDIACMD), false);
        EXPECT_EQ(block->extra1, 10) << panel;
    }
    // Size only: the slot's figures, then on to the board. On a loaded
    // machine the window's first paints may hold this thread past the
    // request's bound; then the block never reached the board and is sent
    // again.
    long previews = 0;
    for (int attempt = 0; attempt < 5 && previews == 0; ++attempt) {
        felmarSimJournalClear();
        request(3, sizeof(MEDIACMD), true);
        const std::vector<uint32_t> asked = ids(MCMD_GET_VALUE);
        previews = std::count(asked.begin(), asked.end(), MCV_PREVIEW);
    }
    EXPECT_EQ(block->extra1, 100);
    EXPECT_EQ(block->validMask & 0x550u, 0x550u);
    EXPECT_EQ(previews, 1);
}

TEST_F(HttpWindowTest, ClosingWhileClientsSendSettingsEnds)
{
    start();
    const QByteArray port = url.toUtf8().mid(url.lastIndexOf(':') + 1);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, served{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 16; ++i)
        clients.emplace_back([&, i] {
            while (!stop) {
                std::string status;
                commandStatus("curl -s -m 20 -o /dev/null -w '%{http_code}' "
                              "'http://127.0.0.1:" + port.toStdString() + "/korvanecmd?setsetting=&x=0&y=0&key=brightness&value=" +
                                  std::to_string(i) + "'",
                              &status);
                // Served, refused while closing, or no server any more.
                if (status != "200" && status != "503" && status != "000")
                    ++bad;
                served += status == "200";
            }
        });
    // Closed while every client is sending.
    EXPECT_TRUE(QTest::qWaitFor([&] { return served >= 32; }, 60000)) << "the clients' settings were not served";
    destroy(); // joins the server's threads; waiting commands are released
    stop = true;
    for (std::thread &c : clients)
        c.join();
    EXPECT_EQ(bad, 0);
}

TEST(HttpPreviewFillers, WriteOnlyWithinTheBlockSize)
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPixmap picture = QPixmap::fromImage(image);
    auto block = std::make_unique<MEDIACMD>();
    block->size = sizeof(MEDIACMD);
    block->value = 1;
    block->value2 = 0;
    // Without a size the filler tells the picture's size.
    EXPECT_EQ(qPixmapToMediaCmd(0, &picture, block.get()), 0u);
    EXPECT_EQ(block->value2, 32);
    EXPECT_EQ(block->value3, 64);
    const unsigned int length = qPixmapToMediaCmd(0, &picture, block.get());
    ASSERT_GT(length, 0u);
    EXPECT_EQ(block->size, 76 + length);
    EXPECT_EQ(uint8_t(block->text[0]), 0xFF);
    EXPECT_EQ(uint8_t(block->text[1]), 0xD8);
    *block = MEDIACMD{};
    block->size = 80;
    block->value = 1;
    block->value2 = 32;
    block->value3 = 64;
    EXPECT_EQ(qPixmapToMediaCmd(0, &picture, block.get()), 0u);
    EXPECT_EQ(block->text[4], 0);
    // The raw form, into a block with room for the pixels.
    std::vector<uint64_t> room((76 + 64 * 32 * 4) / 8 + 1);
    MEDIACMD *big = reinterpret_cast<MEDIACMD *>(room.data());
    big->size = 76 + 64 * 32 * 4 - 1;
    EXPECT_EQ(qPixmapToMediaCmd(&image, big), 0u);
    big->size = 76 + 64 * 32 * 4;
    EXPECT_EQ(qPixmapToMediaCmd(&image, big), 64u * 32 * 4);
    EXPECT_EQ(std::memcmp(big->text, image.constBits(), 64 * 32 * 4), 0);
    EXPECT_EQ(qPixmapToMediaCmd(0, nullptr, block.get()), 0xFFFFFFFFu);
    EXPECT_EQ(block->size, 85u);
}

TEST(HttpRemoteGrabs, AtMostOneASecondAndNoneOnANearlyFullDisk)
{
    constexpr qint64 kPlenty = 100 * kGrabMinFreeBytes;
    const struct {
        qint64 nowMs, freeBytes;
        bool allowed;
    } cases[] = {
        {10000, kPlenty, true},  {10100, kPlenty, false}, {10999, kPlenty, false},
        {11000, kPlenty, true},  {13000, kGrabMinFreeBytes - 1, false}, {13001, kGrabMinFreeBytes, true},
        {20000, -1, true}, // free space unknown: only the rate holds
    };
    for (const auto &c : cases)
        EXPECT_EQ(remoteGrabAllowed(c.nowMs, c.freeBytes), c.allowed) << c.nowMs << " " << c.freeBytes;
}

// A remote that cannot start (its port held by another program, as by a
// second Viremo on the same home folder) is told in the window, and "Web
// Page Access" says so instead of opening an address nothing answers.
TEST_F(HttpWindowTest, ARemoteThatIsOffIsToldInTheWindowAndByWebPageAccess)
{
    const TakenPort taken;
    ASSERT_NE(taken.port, 0u);
    uint32_t port = taken.port;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, 1);
    MainWindow &w = build();
    w.show();
    const QString why = QStringLiteral("port %1 is in use by another program (another Viremo?)").arg(port);
    // The notice goes by itself a few seconds after it shows: it is looked
    // for while it is shown, at every turn of the event loop.
    QLabel *notice = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QLabel *label : w.findChildren<QLabel *>())
            if (label->text().startsWith("Remote control off: ") && label->isVisible())
                notice = label;
        return notice != nullptr;
    }, 60000)) << "the window shows nothing of it";
    EXPECT_EQ(notice->text(), "Remote control off: " + why);

    w.onWebVmo();
    QMessageBox *box = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<QMessageBox *>(top); shown && shown->isVisible())
                box = shown;
        return box != nullptr;
    }, 60000));
    ASSERT_NE(box, nullptr) << "Web Page Access says nothing";
    EXPECT_EQ(box->windowTitle(), "Web Page Access");
    EXPECT_TRUE(box->text().startsWith("The remote control is off: " + why)) << qPrintable(box->text());
    box->close();
}
