#pragma once
// What the whole-program tests share: running outside tools, finding and
// driving the program's windows on the X server the test script starts
// (found and photographed on the test's own connection to it, driven with
// xdotool), the simulated board's journal, and the program under test as a
// child process.
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace e2e {

constexpr int kToolTimeoutMs = 20000;
// A GUI thread on a loaded machine (programs of other tests beside it) may
// be seconds behind the input it was sent, and a start as slow.
constexpr int kCatchUpTimeoutMs = 60000;
// A program ending frees everything it built; under the address checker that
// and the leak check at exit take tens of seconds on a loaded machine.
constexpr int kExitTimeoutMs = 90000;

// Runs a tool to its end (killed after kToolTimeoutMs); its trimmed output.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr);

// Polls every 100 ms until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = kToolTimeoutMs);

// The visible windows of one process only: other whole-program tests may
// share the X server.
QStringList visibleWindows(qint64 pid);
// The process's visible window whose title starts with `title` (the main
// window adds the signal to its name), or "" after the time (long enough for
// a start on a loaded machine or under the sanitizers).
// The window's title (as xdotool's getwindowname gives it).
QString windowName(const QString &window);
QString findWindow(qint64 pid, const QString &title, int timeoutMs = kCatchUpTimeoutMs);
QSize windowSize(const QString &window);

// Clicks (button "4"/"5": a wheel step) and gives the program a moment to act.
void click(const QString &window, QPoint at, const char *button = "1");
// Two real button presses close enough for the program to see a double-click.
void doubleClick(const QString &window, QPoint at);
// Clicks until the process shows a window whose title starts with `title`
// (a click sent while a busy GUI thread is still starting can be lost; each
// try waits the tool time, so a slow window is not clicked away again); the
// window, or "" after a few tries.
QString clickForWindow(qint64 pid, const QString &window, QPoint at, const QString &title);
// Gives the window the keyboard focus, then presses the keys (xdotool's
// names, e.g. "ctrl+1").
void key(const QString &window, const char *keys);

// Photographs the window itself (what the screen shows in its rectangle, as
// ImageMagick's "import -window" does) into the temporary folder (and into
// $VIREMO_E2E_SHOTS when set, for a person to look at).
QImage photograph(const QString &window, const QString &name);
// Photographs until the window shows what the test asked for, or the time is
// up; the last photograph is the one kept as a file.
QImage photographUntil(const QString &window, const QString &name, const std::function<bool(const QImage &)> &shows,
                       int timeoutMs = kCatchUpTimeoutMs);

// The simulated board's journal in this test's state folder.
QString journalPath();
void resetJournal();
QStringList journal();
// Waits until the journal holds what the test's input asked for: closing
// before the GUI caught up would lose the change.
bool waitForJournal(const std::function<bool(const QStringList &)> &done, int timeoutMs = kCatchUpTimeoutMs);

// The user's application settings file ("Korvane.conf").
QString settingsPath();
// A file in the configuration folder the program reads ("config.xml",
// "update-answer.txt").
QString configPath(const QString &name);
// A number in the program's store file, read as another process would;
// nothing when the key or name is missing.
std::optional<uint32_t> storedDword(const char *key, const char *name);

// Today's event file in the program's web folder ("events/events_*.csv",
// the newest), "" before there is one.
QString eventFile();
// One field (4: the Name) of every event line of the file, header skipped.
QStringList eventFields(const QString &path, int field);

// A program of the build, started with its output forwarded; killed if the
// test ends while it still runs.
class Program
{
public:
    explicit Program(const QString &name = QStringLiteral("viremo"), const QStringList &arguments = {});
    // Started by a launcher that runs it as its child (e.g. strace and its
    // options); pid() then names the program, not the launcher.
    Program(const QStringList &launcher, const QString &name, const QStringList &arguments = {});
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool started();
    qint64 pid() const;
    bool running() const;
    // Its exit code after a normal end, -1 if it crashed or did not end in time.
    int exitCode(int timeoutMs = kExitTimeoutMs);
    // Asks the window system to close the window (WM_DELETE_WINDOW) and
    // waits for a clean end (longer for a program run under a tracer).
    bool closeBy(const QString &window, int timeoutMs = kExitTimeoutMs);

private:
    QProcess m_process;
    QString m_launched; // the program a launcher runs as its child
};

} // namespace e2e
