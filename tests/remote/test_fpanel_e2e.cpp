// The real program with its front panel on a socat pty pair, the panel
// played by panel_harness.py: start and main screens, key packets as the
// line delivers them, a scope choice and a settings toggle, the LED bands,
// a panel unplugged and plugged in again, and the closed screen.
#include "e2e.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <set>

namespace {

// What the panel shows may wait for the GUI thread (the layout codes, the
// settings values), which a program drawing with software GL on a loaded
// machine may run tens of seconds behind.
constexpr int kGuiMs = e2e::kCatchUpTimeoutMs;
// The harness answers a command this long after its own wait at most.
constexpr int kAnswerMs = 10000;
const char *const kTimecodeRow = "^\\d\\d:\\d\\d:\\d\\d;\\d\\d DF {6}$";

// A socat pty pair: the program opens one end, the harness the other.
class PtyPair
{
public:
    PtyPair(const QString &programEnd, const QString &panelEnd)
        : m_programEnd(programEnd), m_panelEnd(panelEnd)
    {
        start();
    }
    ~PtyPair() { stop(); }
    bool start()
    {
        // The panel's end first, and socat goes on only once the harness has
        // opened it: nothing the program sends is lost before that.
        m_socat.start("socat", {"pty,raw,echo=0,wait-slave,link=" + m_panelEnd,
                                "pty,raw,echo=0,link=" + m_programEnd});
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            if (QFileInfo::exists(m_panelEnd))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    // As a cable pulled: socat ends and removes its links, so no stale link
    // can lead to a pty number handed out again.
    void stop()
    {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000)) {
            m_socat.kill();
            m_socat.waitForFinished();
        }
        QFile::remove(m_programEnd);
        QFile::remove(m_panelEnd);
    }

private:
    QString m_programEnd, m_panelEnd;
    QProcess m_socat;
};

class Harness
{
public:
    explicit Harness(const QString &panelEnd)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("python3", {VIREMO_SOURCE_DIR "/tests/remote/panel_harness.py", panelEnd});
        m_process.waitForStarted();
    }
    ~Harness()
    {
        ask("quit");
        if (!m_process.waitForFinished(2000))
            m_process.kill();
    }
    QString ask(const QString &command, int answerMs = kAnswerMs)
    {
        m_process.write((command + "\n").toUtf8());
        m_process.waitForBytesWritten();
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < answerMs)
            m_process.waitForReadyRead(100);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QString wait(int row, const QString &pattern, int ms = kGuiMs)
    {
        return ask(QString("wait %1 %2 %3").arg(row).arg(ms).arg(pattern), ms + kAnswerMs);
    }

private:
    QProcess m_process;
};

QString packet(int key)
{
    return QString::asprintf("580300%02x000000", key);
}

enum Key { Up = 0x01, Select = 0x02, Back = 0x04, Left = 0x08, Right = 0x10, Down = 0x20 };

void storePanel(const QString &device)
{
    zivTestReset();
    uint32_t on = 1, baud = 19200;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "Enabled", &on, KVCFG_WRITE);
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Panel", "BaudRate", &baud, KVCFG_WRITE);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Panel", "ComPortString", device.toUtf8().data(), nullptr,
                     KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
}

int storedScopeType(int column, int row)
{
    QSettings settings("Korvane", QString());
    settings.sync();
    return settings.value(QString("quadrants/quad%1%2/type").arg(column).arg(row), -1).toInt();
}

} // namespace

TEST(FrontPanelEndToEnd, PanelDrivesTheProgramOverAPtyPair)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    if (e2e::run("sh", {"-c", "command -v socat"}).isEmpty())
        GTEST_SKIP() << "needs socat";
    const QString programEnd = QDir::temp().filePath("panel-program");
    const QString panelEnd = QDir::temp().filePath("panel-harness");
    storePanel(programEnd);
    PtyPair line(programEnd, panelEnd);
    Harness panel(panelEnd);

    e2e::Program viremo;
    ASSERT_TRUE(viremo.started());

    // Start screen, then the main screen with the position as timecode.
    // A busy GUI may pass the start screen quickly: it must have been shown.
    ASSERT_TRUE(panel.wait(3, kTimecodeRow).startsWith("ok")) << "no main screen";
    EXPECT_EQ(panel.ask("seen 1 Starting"), "yes") << "no start screen";
    // The layout's count reaches the panel one GUI refresh after start.
    const QString main = panel.wait(0, "^<.{17}[1-6]").mid(3);
    const int count = main.mid(18, 1).toInt();
    ASSERT_GE(count, 2) << main.toStdString();
    const int secondColumn = 6;
    // After two steps right: the third panel, or the count when a row has two.
    const QString afterTwo = count == 2 || count == 4 ? "^.{17}<.>" : "^.{12}<";

    struct Step {
        const char *name;
        QString bytes;
        QString expect; // pattern row 0 must reach
    } const steps[] = {
        {"single", packet(Right), QString("^.{%1}<").arg(secondColumn)},
        {"split across reads", "", "^<"}, // sent in two parts below
        {"behind garbage", "00587f03" + packet(Right), QString("^.{%1}<").arg(secondColumn)},
        {"invalid key first", packet(0x03) + packet(0x40) + packet(Left), "^<"},
        {"two in one write", packet(Right) + packet(Right), afterTwo},
        {"back to the first panel", packet(Left) + packet(Left), "^<"},
        {"truncated, then whole", "58030010" + packet(Right), QString("^.{%1}<").arg(secondColumn)},
        {"truncated alone does nothing, then left", "580300", "^.{6}<"},
        {"left after the lone fragment", packet(Left), "^<"},
        {"a key packet whose free bytes hold 0x58 0x03", "58030010580300", QString("^.{%1}<").arg(secondColumn)},
        {"left after it", packet(Left), "^<"},
    };
    for (const Step &step : steps) {
        if (QString(step.name) == "split across reads") {
            const QString left = packet(Left);
            ASSERT_EQ(panel.ask("send " + left.left(6)), "ok");
            QThread::msleep(40);
            ASSERT_EQ(panel.ask("send " + left.mid(6)), "ok");
        } else {
            ASSERT_EQ(panel.ask("send " + step.bytes), "ok");
        }
        if (QString(step.name).startsWith("truncated alone"))
            QThread::msleep(500);
        const QString answer = panel.wait(0, step.expect);
        EXPECT_TRUE(answer.startsWith("ok")) << step.name << ": " << answer.toStdString();
    }

    // Choose "vector" for the first panel: the settings file and the code.
    panel.ask("send " + packet(Back));
    ASSERT_TRUE(panel.wait(0, "select scope").startsWith("ok"));
    panel.ask("send " + packet(Right));
    ASSERT_TRUE(panel.wait(1, "<vector>").startsWith("ok"));
    panel.ask("send " + packet(Select));
    EXPECT_TRUE(panel.wait(0, "^<vect>").startsWith("ok"));
    e2e::waitUntil([] { return storedScopeType(0, 0) == 2; }, 5000);
    EXPECT_EQ(storedScopeType(0, 0), 2);

    // Its settings: toggle the graticule and back to the main screen.
    panel.ask("send " + packet(Select));
    const QString opened = panel.wait(0, "^Graticule");
    ASSERT_TRUE(opened.startsWith("ok")) << opened.toStdString();
    const QString before = opened.mid(3);
    const QString flipped = before.endsWith("True") ? "False$" : "True$";
    panel.ask("send " + packet(Right));
    const QString toggled = panel.wait(0, "^Graticule.*" + flipped);
    EXPECT_TRUE(toggled.startsWith("ok")) << before.toStdString() << " -> " << toggled.toStdString();
    panel.ask("send " + packet(Back));
    EXPECT_TRUE(panel.wait(3, kTimecodeRow).startsWith("ok"));

    // The LEDs show bands of the meter table.
    const std::set<QString> bands = {"0,0", "0,31", "0,47", "0,70", "0,88", "75,75", "100,0"};
    panel.ask("mark");
    QThread::msleep(1500);
    const QStringList leds = panel.ask("leds").mid(5).split(' ', Qt::SkipEmptyParts);
    for (const QString &led : leds)
        EXPECT_TRUE(bands.count(led.section(',', 1)) == 1) << led.toStdString();

    // Unplugged and plugged in again: the panel is drawn anew.
    line.stop();
    QThread::msleep(1500);
    ASSERT_TRUE(line.start());
    ASSERT_EQ(panel.ask("reopen 5000"), "ok");
    // The program finds its end again within its one-second retry.
    EXPECT_TRUE(panel.wait(3, kTimecodeRow).startsWith("ok")) << "not redrawn";
    EXPECT_EQ(panel.ask("seen 1 Starting"), "yes") << "no start screen again";
    EXPECT_EQ(panel.ask("seen 3 " + QString(kTimecodeRow)), "yes");
    const QStringList redrawn = panel.ask("leds").mid(5).split(' ', Qt::SkipEmptyParts);
    EXPECT_GE(redrawn.size(), 4);

    // Closing the program shows the closed screen.
    const QString window = e2e::findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(window.isEmpty());
    e2e::run(VIREMO_BINARY_DIR "/bin/wmdelete", {window});
    EXPECT_TRUE(panel.wait(1, "\\(closed\\)").startsWith("ok"));
    EXPECT_EQ(viremo.exitCode(kGuiMs), 0);
}
