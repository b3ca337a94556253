// The HTTP remote's hand-over to the GUI thread under many clients: the
// real server library, the remote and its gate in front of a fake window
// whose layout rebuild takes longer than a request may wait.
#include "guigate.h"
#include "httpremote.h"
#include "remotewindow.h"
#include "takenport.h"
#include "Vmohttp.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// Longer than kRemoteGuiWaitMs: every request behind a rebuild must get its
// 503 at the bound.
constexpr unsigned long kRebuildMs = kRemoteGuiWaitMs + 500;

class SlowRebuildWindow : public RemoteWindow
{
public:
    explicit SlowRebuildWindow(unsigned long rebuildMs) : m_rebuildMs(rebuildMs) {}
    QWidget *widget() override { return &m_widget; }
    QObject *slotTarget() override { return &m_widget; }
    int displayCount() const override { return m_count; }
    uint32_t panelType(int) const override { return 0; }
    void setDisplayCount(int) override {}
    void applyDisplayCount(int count) override
    {
        QThread::msleep(m_rebuildMs);
        m_count = count;
        ++rebuilds;
    }
    void selectQuadrant(int, int) override {}
    void showData() override {}
    void storeScopeType(int, int, int) override {}
    void showScope(int, int, const char *) override {}
    bool menuValueBool(unsigned int, int, int, bool value) override { return value; }
    int menuValueInt(unsigned int, int, int, int value) override { return value; }
    void menuButtonClicked(unsigned int, int, int) override {}
    MenuBoolFunction menuBoolFunction() const override { return nullptr; }
    MenuIntFunction menuIntFunction() const override { return nullptr; }
    bool hasScopeView() const override { return false; }
    void signalShot(int) override {}

    int rebuilds = 0;

private:
    const unsigned long m_rebuildMs;
    QWidget m_widget;
    int m_count = 6;
};

QString logText()
{
    char path[4096] = {};
    if (zivTestLogPath(path, sizeof path) != 0)
        return {};
    QFile file(QString::fromUtf8(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The fields of layout_mix.py's line: "requests N ok N ... slowest S".
std::map<std::string, double> mixResult(const QByteArray &line)
{
    std::map<std::string, double> fields;
    std::istringstream in(line.toStdString());
    std::string name;
    double value = 0;
    while (in >> name >> value)
        fields[name] = value;
    return fields;
}

// The remote in front of a window whose rebuild takes rebuildMs, its gate
// open on this (GUI) thread.
struct Remote {
    explicit Remote(unsigned long rebuildMs) : window(rebuildMs)
    {
        gate.open(&gui);
        remote = startHttpRemote(window, gate, &gui);
    }
    ~Remote() { gate.close(); }

    QObject gui;
    GuiGate gate;
    SlowRebuildWindow window;
    HttpRemote *remote = nullptr; // owned by gui
};

} // namespace

// 64 keep-alive clients from 8 addresses mix layout commands while each
// rebuild outlasts the wait bound: every reply comes within the bound (a
// 503 with its log line, never a late 200), none is left unanswered, and
// panel counts asked meanwhile are carried by one rebuild.
TEST(HttpRemoteGate, RequestsBehindASlowRebuildGetTheirRefusalAtTheBound)
{
    uint32_t anyPort = 0;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &anyPort, KVCFG_WRITE);
    Remote remote(kRebuildMs);
    ASSERT_EQ(vmo_httpInit(), 0);
    vmo_httpSetMediaCmdCallback(0, mcmdhttpSetMode);
    vmo_httpSetHTTPCallback(httpCallback);
    vmo_httpStart();
    auto boundPort = reinterpret_cast<int (*)()>(kvOSGetProcAddress(g_hkxHttpd2.library, "hkxTestBoundPort"));
    ASSERT_TRUE(boundPort);
    const int port = boundPort();
    ASSERT_GT(port, 0);

    const QString before = logText();
    QProcess mix;
    mix.start("python3", {VIREMO_SOURCE_DIR "/tests/remote/layout_mix.py", QString::number(port), "64", "8", "10"});
    ASSERT_TRUE(mix.waitForStarted());
    while (mix.state() != QProcess::NotRunning) {
        mix.waitForFinished(10);
        QCoreApplication::processEvents();
    }
    // The rebuild still queued, with the panel counts it carries.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    const auto result = mixResult(mix.readAllStandardOutput());
    const QString logged = logText().mid(before.size());

    EXPECT_GE(result.at("requests"), 64);
    EXPECT_EQ(result.at("unanswered"), 0);
    EXPECT_EQ(result.at("other"), 0);
    EXPECT_GT(result.at("ok"), 0);
    // Requests wait behind rebuilds longer than the bound: they must be told.
    EXPECT_GT(result.at("busy"), 0);
    // The bound and a second for the clients' own scheduling.
    EXPECT_LE(result.at("slowest"), 3.0);
    // Told in the log once a burst: the first at once, then a line an
    // interval with the count it stands for.
    const QString notAnswered = QStringLiteral("HTTP command not answered");
    const int lines = logged.count(notAnswered);
    int told = lines;
    const QRegularExpression count(QStringLiteral("HTTP command not answered[^\\n]* \\((\\d+) in the last \\d+ s\\)"));
    for (auto it = count.globalMatch(logged); it.hasNext();)
        told += it.next().captured(1).toInt() - 1;
    EXPECT_GE(lines, 1);
    EXPECT_LE(told, int(result.at("busy")));
    int carried = 0;
    const QString carriedText = QStringLiteral("one layout rebuild carried ");
    for (int at = logged.indexOf(carriedText); at >= 0; at = logged.indexOf(carriedText, at + 1))
        carried = std::max(carried, logged.mid(at + carriedText.size()).section(' ', 0, 0).toInt());
    EXPECT_GE(carried, 2);
    EXPECT_LT(remote.window.rebuilds, int(result.at("requests")) / 3);

    remote.gate.close();
    stopHttpRemote();
}

// A slow rebuild is the test's own: whatever the store holds, the program
// rebuilds at once (it used to sleep for a store value's milliseconds).
TEST(HttpRemoteGate, TheStoreCannotSlowTheRebuild)
{
    uint32_t delayMs = 10000;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "TestRebuildDelayMs", &delayMs, KVCFG_WRITE);
    Remote remote(0);
    QElapsedTimer clock;
    clock.start();
    remote.remote->queueDisplayCount(4);
    for (int i = 0; i < 1000 && remote.window.rebuilds == 0; ++i)
        QCoreApplication::sendPostedEvents();
    EXPECT_EQ(remote.window.rebuilds, 1);
    EXPECT_EQ(remote.window.displayCount(), 4);
    EXPECT_LT(clock.elapsed(), qint64(delayMs));
}

// Whatever keeps the server from serving, the remote says why in words for
// the window: the start-up's head check failing with the library loaded,
// its port held by another program; nothing while it serves.
TEST(HttpRemoteGate, TheRemoteTellsWhyItIsOff)
{
    // The library stays loaded over each case, so its check's heads set
    // here are the ones the start uses.
    void *library = kvOSLoadLibrary("ruzivorazad2.so", 2);
    ASSERT_NE(library, nullptr);
    auto setHeadProbes =
        reinterpret_cast<void (*)(const char *, const char *)>(kvOSGetProcAddress(library, "hkxTestSetHeadProbes"));
    ASSERT_TRUE(setHeadProbes);
    const TakenPort taken;
    ASSERT_NE(taken.port, 0u);
    const uint32_t takenPort = taken.port;
    const std::string goodHeadRefused = "GET /probe HTTP/1.1\r\nHost: localhost\r\nX-A: a\rb\r\n\r\n";
    const struct {
        uint32_t port;
        const char *goodHead;
        QString why;
    } cases[] = {
        {0, nullptr, QString()},
        {0, goodHeadRefused.c_str(), "the HTTP server's request check does not hold with this libmicrohttpd"},
        {takenPort, nullptr, QStringLiteral("port %1 is in use by another program (another Viremo?)").arg(takenPort)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why.toStdString());
        uint32_t port = c.port;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, KVCFG_WRITE);
        setHeadProbes(c.goodHead, nullptr);
        Remote remote(0);
        remote.remote->startServer();
        EXPECT_EQ(HttpRemote::offReason(), c.why);
        remote.gate.close();
        stopHttpRemote();
    }
    setHeadProbes(nullptr, nullptr);
    kvOSFreeLibrary(library);
}
