// The control bar's "IP Setup" and "Web Page Access" in the real program
// under the test script's X server: a stream address accepted from the
// source list (checked in the board's journal, the settings and the back
// end the board opens), the IP video dialog reached through "2110 IP
// Config" with its two pages, "NMOS Config" and "Error List" photographed,
// and the web page's address handed to the desktop's opener, which this
// test replaces by a small script so that no browser starts.
#include "e2e.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

namespace {

using namespace e2e;

// Control bar buttons in the default 1280-wide window (the bar stands at
// (1080, 618); 67-pixel pitch, 60-pixel buttons).
const QPoint kIpButton(1080 + 2 * 67 + 30, 618 + 30);
const QPoint kSetupButton(1080 + 67 + 30, 618 + 30);
const QPoint kWebButton(1080 + 67 + 30, 618 + 2 * 67 + 30);

// In the 500 by 100 source list: the entry and the buttons.
const QPoint kSourceEntry(200, 42);
const QPoint kSourceOk(500 - 45, 100 - 16);
const QPoint kSourceCancel(500 - 84 - 45, 100 - 16);
const QPoint kSourceIpConfig(500 - 168 - 64, 100 - 16);

const char *const kStream = "rtp://239.10.20.30:5004";

bool shows(qint64 pid, const QString &prefix)
{
    return !findWindow(pid, prefix, 0).isEmpty();
}

QVariant setting(const QString &key)
{
    return QSettings(settingsPath(), QSettings::IniFormat).value(key);
}

// Clicks until a window whose title starts with `title` shows: a click sent
// while the program is still busy can be lost.
QString clickFor(const Program &program, const QString &window, QPoint at, const QString &title)
{
    QString found;
    for (int attempt = 0; attempt < 5 && found.isEmpty(); ++attempt) {
        click(window, at);
        found = findWindow(program.pid(), title, 4000);
    }
    return found;
}

// The desktop's opener replaced: a script first in PATH that writes the
// address it was given into this test's temporary folder.
QString installOpener()
{
    const QDir tmp = QDir::temp();
    tmp.mkpath("bin");
    const QString log = tmp.filePath("opened.txt");
    QFile script(tmp.filePath("bin/xdg-open"));
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\n").arg(log).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (tmp.filePath("bin") + ":" + qEnvironmentVariable("PATH")).toUtf8());
    return log;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Whether a photograph shows something besides the window's background: at
// least `share` of its pixels differ from its top-left corner.
bool hasContent(const QImage &shot, double share = 0.01)
{
    if (shot.isNull())
        return false;
    const QRgb corner = shot.pixel(0, 0);
    int other = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            other += shot.pixel(x, y) != corner;
    return other >= share * shot.width() * shot.height();
}

// The share of pixels that differ between two photographs of one window.
double changedShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return double(changed) / (a.width() * a.height());
}

} // namespace

TEST(IpSetupEndToEnd, StreamSourceDialogsAndWebPage)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    resetJournal();
    const QString opened = installOpener();
    // A receive interface set to an address this host lacks, for the error
    // check of Accept to find (unset interfaces are no error).
    zivTestReset();
    char missing[] = "10.254.254.254";
    kvCFGValueString(KVCFG_SHARED, "HKX\\Internal0\\IpConfig", "ReceiveInterface", missing, nullptr, KVCFG_WRITE);
    // The remote serves on any free port, whatever else runs beside the
    // test: the web page is offered only while it serves (its address
    // still names the default port).
    uint32_t anyPort = 0;
    kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &anyPort, KVCFG_WRITE);
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();

    Program viremo;
    ASSERT_TRUE(viremo.started());
    const QString main = findWindow(viremo.pid(), "Viremo");
    ASSERT_FALSE(main.isEmpty());
    // The start-up splash goes: a click meant for the window could land on it.
    ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));

    // "IP Setup" on a board without IP video: the list of network sources.
    // Keys typed before the list holds the focus are lost: the entry is
    // photographed to see the text arrive, and the list asked again if not.
    const QString hex = QString::fromLatin1(QByteArray(kStream).toHex());
    const auto sent = [&](const QStringList &lines) {
        return !lines.filter(QRegularExpression("^set id=800 mask=0x12540 .* text=" + hex + "$")).isEmpty();
    };
    const QRect entry(kSourceEntry - QPoint(180, 8), QSize(400, 16));
    bool accepted = false;
    for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
        const QString list = clickFor(viremo, main, kIpButton, "Open URL");
        ASSERT_FALSE(list.isEmpty()) << "no source list";
        EXPECT_TRUE(waitUntil([&] { return windowSize(list) == QSize(500, 100); }, 10000)) << "the source list is not 500x100";
        const QImage empty = photograph(list, "ipsetup-sources.png");
        EXPECT_TRUE(hasContent(empty));
        run("xdotool", {"windowfocus", "--sync", list});
        click(list, kSourceEntry);
        run("xdotool", {"key", "ctrl+a", "type", "--delay", "30", kStream});
        const bool typed = waitUntil(
            [&] { return changedShare(empty.copy(entry), photograph(list, "ipsetup-typed.png").copy(entry)) > 0.02; },
            5000);
        click(list, typed ? kSourceOk : kSourceCancel);
        EXPECT_TRUE(waitUntil([&] { return !shows(viremo.pid(), "Open URL"); }));
        accepted = typed && waitForJournal(sent, 20000);
    }
    EXPECT_TRUE(accepted) << "the board layer did not get the stream address";

    // The board layer gets the address; the settings keep it; the stream
    // back end opens.
    EXPECT_TRUE(waitForJournal([](const QStringList &lines) {
        return !lines.filter(QRegularExpression("^open board=19 ")).isEmpty();
    }));
    EXPECT_TRUE(waitUntil([] { return setting("NetworkAddress").toString() == kStream; }));
    EXPECT_EQ(setting("net_source").toStringList().value(0), kStream);
    EXPECT_TRUE(waitUntil([] { return setting("board").toInt() == 19; }));

    // The back-end change swallowed its own reopening of the set-up window
    // only: the user's "Setup" opens it. A click that lands before the
    // swallowed reopen is itself swallowed, and clickFor clicks again.
    const QString setup = clickFor(viremo, main, kSetupButton, "Network Video Streams");
    ASSERT_FALSE(setup.isEmpty()) << "\"Setup\" did not open after the stream was chosen";
    photograph(setup, "ipsetup-setup-window.png");
    click(setup, QPoint(480 - 80 + 36, 814 - 38 + 15));
    EXPECT_TRUE(waitUntil([&] { return !shows(viremo.pid(), "Network Video Streams"); }));

    // "2110 IP Config" from the list: the IP video dialog on its multicast page.
    const QString list = clickFor(viremo, main, kIpButton, "Open URL");
    ASSERT_FALSE(list.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return windowSize(list) == QSize(500, 100); }, 10000));
    const QString dialog = clickFor(viremo, list, kSourceIpConfig, "IP Video Setup");
    ASSERT_FALSE(dialog.isEmpty()) << "no IP video dialog";
    waitUntil([&] { return windowSize(dialog).width() >= 660; }, 10000);
    // 660 by 640 at 96 DPI, larger on a denser desktop.
    const QSize size = windowSize(dialog);
    const double f = size.width() / 660.0;
    EXPECT_GE(f, 1.0);
    EXPECT_NEAR(size.height(), 640 * f, 1.0);
    auto at = [f](int x, int y) { return QPoint(int(x * f), int(y * f)); };
    const QImage multicast = photograph(dialog, "ipsetup-dialog-multicast.png");
    EXPECT_TRUE(hasContent(multicast, 0.05));

    // "NMOS Config" shows its sub-dialog; "Set" closes it.
    const QString nmos = clickFor(viremo, dialog, at(580, 41), "NMOS Config");
    ASSERT_FALSE(nmos.isEmpty()) << "no NMOS dialog";
    EXPECT_TRUE(waitUntil([&] { return windowSize(nmos) == QSize(450, 175); }, 10000)) << "the NMOS dialog is not 450x175";
    EXPECT_TRUE(hasContent(photograph(nmos, "ipsetup-nmos.png"), 0.05));
    click(nmos, QPoint(450 - 90, 175 - 16));
    EXPECT_TRUE(waitUntil([&] { return !shows(viremo.pid(), "NMOS Config"); }));

    // Overriding NMOS shows every setting (page 0).
    click(dialog, at(197, 46));
    const QImage all = photographUntil(dialog, "ipsetup-dialog-settings.png",
                                       [&](const QImage &shot) { return changedShare(multicast, shot) > 0.05; });
    EXPECT_GT(changedShare(multicast, all), 0.05) << "still on the multicast page";

    // Accept checks the stored interfaces: the receive one is no address of
    // this host.
    const QString errors = clickFor(viremo, dialog, QPoint(size.width() / 2, size.height() - 16), "Error List");
    ASSERT_FALSE(errors.isEmpty()) << "no error list";
    EXPECT_TRUE(waitUntil([&] { return windowSize(errors) == QSize(450, 250); }, 10000)) << "the error list is not 450x250";
    EXPECT_TRUE(hasContent(photograph(errors, "ipsetup-errors.png"), 0.05));
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        if (shows(viremo.pid(), "Error List"))
            click(errors, QPoint(279, 234)); // "Ok"
        closed = waitUntil([&] { return !shows(viremo.pid(), "IP Video Setup"); }, 3000);
    }
    EXPECT_TRUE(closed) << "Accept did not close the dialog after the error list";

    // "Web Page Access": the opener gets this host's address on port 1080.
    QString url;
    for (int attempt = 0; attempt < 5 && url.isEmpty(); ++attempt) {
        click(main, kWebButton);
        waitUntil([&] { return !(url = readAll(opened).section('\n', 0, 0)).isEmpty(); }, 4000);
    }
    const QRegularExpressionMatch m = QRegularExpression("^http://([0-9.]+):1080/?$").match(url);
    ASSERT_TRUE(m.hasMatch()) << url.toStdString();
    bool own = false;
    for (const QHostAddress &address : QNetworkInterface::allAddresses())
        own = own || address.isEqual(QHostAddress(m.captured(1)));
    EXPECT_TRUE(own) << m.captured(1).toStdString() << " is no address of this host";
    // The opener ended well but no browser window came of it: a few seconds
    // later the program says where to point one.
    const QString told = findWindow(viremo.pid(), "Web Page Access", kCatchUpTimeoutMs);
    ASSERT_FALSE(told.isEmpty()) << "no word that no browser window opened";
    EXPECT_TRUE(hasContent(photograph(told, "ipsetup-web-page.png"), 0.05));
    key(told, "Return");
    EXPECT_TRUE(waitUntil([&] { return !shows(viremo.pid(), "Web Page Access"); }, kCatchUpTimeoutMs));

    EXPECT_TRUE(viremo.closeBy(main)) << "exit code " << viremo.exitCode(60000);
}

// The IP video dialog on the simulated IP board, driven as a user does: a
// port typed into the receive flow reaches the board, which keeps it in the
// channel's IP keys; Cancel leaves the stored flow as it was, Accept stores
// the edit, and the program's next start shows it.
TEST(IpSetupEndToEnd, DialogEditsReachTheStoreOnlyThroughAccept)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests under xvfb-run)";
    resetJournal();
    zivTestReset();
    uint32_t port = 5000, on = 1;
    char destination[] = "239.1.1.1";
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Internal0\\IpConfig", "ReceiveDestinationPort", &port, KVCFG_WRITE);
    kvCFGValueString(KVCFG_SHARED, "HKX\\Internal0\\IpConfig", "ReceiveDestinationIp", destination, nullptr,
                     KVCFG_WRITE);
    kvCFGValueDword(KVCFG_SHARED, "HKX\\Advanced\\AvHAL", "nmosoverride", &on, KVCFG_WRITE); // every setting shows
    ASSERT_EQ(kvCFGSave(KVCFG_SHARED, nullptr, 0), 0);
    zivTestReset();
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue("board", 1); // the simulated board's IP back end
    }

    // In the 660 by 640 dialog (scaled by the desktop's density): the
    // receive "Destination Port" field, Accept and Cancel.
    static const QPoint kPortField(305, 253), kAccept(329, 625), kCancel(459, 625);
    const auto edit = [](const Program &viremo, const QString &main, const QString &button, const char *text) {
        const QString dialog = clickFor(viremo, main, kIpButton, "IP Video Setup");
        if (dialog.isEmpty())
            return false;
        waitUntil([&] { return windowSize(dialog).width() >= 660; }, 10000);
        const double f = windowSize(dialog).width() / 660.0;
        auto at = [f](QPoint p) { return QPoint(int(p.x() * f), int(p.y() * f)); };
        photograph(dialog, "ipsetup-flow-dialog.png");
        // Keys typed before the field holds the focus are lost: typed again
        // until the board gets the port.
        const QString sent = QString("^set id=801 .* value2=%1 ").arg(text);
        bool reached = false;
        for (int attempt = 0; attempt < 4 && !reached; ++attempt) {
            run("xdotool", {"windowfocus", "--sync", dialog});
            click(dialog, at(kPortField));
            QThread::msleep(300);
            run("xdotool", {"key", "ctrl+a"});
            run("xdotool", {"type", "--delay", "30", text});
            run("xdotool", {"key", "Return"});
            reached = waitForJournal(
                [&](const QStringList &lines) { return !lines.filter(QRegularExpression(sent)).isEmpty(); }, 5000);
        }
        photograph(dialog, "ipsetup-flow-edited.png");
        click(dialog, at(button == "Accept" ? kAccept : kCancel));
        return waitUntil([&] { return !shows(viremo.pid(), "IP Video Setup"); }) && reached;
    };

    {
        Program viremo;
        ASSERT_TRUE(viremo.started());
        const QString main = findWindow(viremo.pid(), "Viremo");
        ASSERT_FALSE(main.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
        EXPECT_TRUE(edit(viremo, main, "Cancel", "5077")) << "the typed port did not reach the board, or no Cancel";
        EXPECT_TRUE(viremo.closeBy(main));
    }
    EXPECT_EQ(storedDword("HKX\\Internal0\\IpConfig", "ReceiveDestinationPort"), std::optional<uint32_t>(5000));
    {
        Program viremo;
        ASSERT_TRUE(viremo.started());
        const QString main = findWindow(viremo.pid(), "Viremo");
        ASSERT_FALSE(main.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return visibleWindows(viremo.pid()).size() == 1; }, kCatchUpTimeoutMs));
        EXPECT_TRUE(edit(viremo, main, "Accept", "5088")) << "the typed port did not reach the board, or no Accept";
        // Stored for good at Accept, while the program still runs.
        EXPECT_TRUE(waitUntil([] {
            return storedDword("HKX\\Internal0\\IpConfig", "ReceiveDestinationPort") == std::optional<uint32_t>(5088);
        }));
        EXPECT_TRUE(viremo.closeBy(main));
    }
    EXPECT_EQ(storedDword("HKX\\Internal0\\IpConfig", "ReceiveDestinationPort"), std::optional<uint32_t>(5088));
}
