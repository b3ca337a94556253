#include "e2e.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#if defined(__SANITIZE_ADDRESS__)
#include "gldriver.h"

#include <dlfcn.h>
#endif

namespace e2e {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The software OpenGL driver is unloaded when the program closes its display;
// the leak check at exit then finds the strings the driver keeps for the life
// of the process, reported from an unknown module that no suppression can
// name. Loaded before the program starts, the driver stays and its memory stays
// reachable. The address checker's runtime must still come first.
void keepGlDriverLoaded(QProcess &process)
{
    const QString driver = QString::fromLatin1(kSoftwareGlDriver);
    Dl_info runtime{};
    void *init = dlsym(RTLD_DEFAULT, "__asan_init");
    if (!QFile::exists(driver) || !init || !dladdr(init, &runtime) || !runtime.dli_fname)
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromLocal8Bit(runtime.dli_fname) + ':' + driver);
    process.setProcessEnvironment(environment);
}

// The leak checker cannot work in a process under ptrace: it stops at exit
// with a fatal error, and the program's end looks like a failure. A program
// run by a tracer keeps the address and undefined-behaviour checks only.
void leaveLeaksUnchecked(QProcess &process)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options + (options.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(environment);
}
#else
void keepGlDriverLoaded(QProcess &) {}
void leaveLeaksUnchecked(QProcess &) {}
#endif

} // namespace

QString run(const QString &program, const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return condition();
}

QStringList visibleWindows(qint64 pid)
{
    // The program's own windows, children of the root (the X server of the
    // tests runs no window manager); a widget with its own X window inside
    // one of them is not a window of the program.
    return run("xdotool", {"search", "--maxdepth", "1", "--onlyvisible", "--pid", QString::number(pid), "--class", "."})
        .split('\n', Qt::SkipEmptyParts);
}

QString findWindow(qint64 pid, const QString &title, int timeoutMs)
{
    QString found;
    waitUntil(
        [&] {
            for (const QString &id : visibleWindows(pid))
                if (run("xdotool", {"getwindowname", id}).startsWith(title)) {
                    found = id;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

QSize windowSize(const QString &window)
{
    const QString geometry = run("xdotool", {"getwindowgeometry", window});
    const QStringList wh = geometry.section("Geometry: ", 1).section('\n', 0, 0).trimmed().split('x');
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

void click(const QString &window, QPoint at, const char *button)
{
    run("xdotool", {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y()), "click",
                    button});
    QThread::msleep(300);
}

void doubleClick(const QString &window, QPoint at)
{
    run("xdotool", {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
    run("xdotool", {"click", "--repeat", "2", "--delay", "80", "1"});
}

QString clickForWindow(qint64 pid, const QString &window, QPoint at, const QString &title)
{
    QString shown;
    for (int attempt = 0; attempt < 5 && shown.isEmpty(); ++attempt) {
        click(window, at);
        shown = findWindow(pid, title, kToolTimeoutMs);
    }
    return shown;
}

void key(const QString &window, const char *keys)
{
    run("xdotool", {"windowfocus", "--sync", window});
    run("xdotool", {"key", keys});
}

QImage photograph(const QString &window, const QString &name)
{
    const QString path = QDir::temp().filePath(name);
    QFile::remove(path);
    run("import", {"-window", window, path});
    const QString keep = qEnvironmentVariable("VIREMO_E2E_SHOTS");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::remove(QDir(keep).filePath(name));
        QFile::copy(path, QDir(keep).filePath(name));
    }
    return QImage(path);
}

QImage photographUntil(const QString &window, const QString &name, const std::function<bool(const QImage &)> &shows,
                       int timeoutMs)
{
    QImage shot;
    waitUntil(
        [&] {
            shot = photograph(window, name);
            return shows(shot);
        },
        timeoutMs);
    return shot;
}

QString journalPath()
{
    char dir[KVOS_MAX_PATH] = {};
    zivTestStateDir(dir, sizeof dir);
    return QString::fromUtf8(dir) + "felmar-journal.txt";
}

void resetJournal()
{
    QDir().mkpath(QFileInfo(journalPath()).path());
    QFile file(journalPath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QStringList journal()
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool waitForJournal(const std::function<bool(const QStringList &)> &done, int timeoutMs)
{
    return waitUntil([&] { return done(journal()); }, timeoutMs);
}

QString settingsPath()
{
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Korvane.conf");
}

QString configPath(const QString &name)
{
    char dir[KVOS_MAX_PATH] = {};
    kvOSGetConfigDir(dir, 0);
    return QString::fromUtf8(dir) + name;
}

std::optional<uint32_t> storedDword(const char *key, const char *name)
{
    zivTestReset();
    const KVCFGHANDLE store = kvCFGOpen(configPath("config.xml").toUtf8().constData(), 0);
    uint32_t value = 0;
    const int found = kvCFGValueDword(store, key, name, &value, KVCFG_READ);
    kvCFGClose(store, 0);
    zivTestReset();
    return found == 0 ? std::optional<uint32_t>(value) : std::nullopt;
}

QString eventFile()
{
    char dir[KVOS_MAX_PATH] = {};
    kvOSGetHTTPDDir(dir);
    const QDir events(QString::fromUtf8(dir) + "events");
    const QStringList files = events.entryList({"events_*.csv"}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : events.filePath(files.last());
}

QStringList eventFields(const QString &path, int field)
{
    QFile file(path);
    QStringList fields;
    if (!file.open(QIODevice::ReadOnly))
        return fields;
    file.readLine();
    while (!file.atEnd())
        fields << QString::fromUtf8(file.readLine()).trimmed().section(',', field, field);
    return fields;
}

Program::Program(const QString &name, const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    keepGlDriverLoaded(m_process);
    m_process.start(QStringLiteral(VIREMO_BINARY_DIR "/bin/") + name, arguments);
}

Program::Program(const QStringList &launcher, const QString &name, const QStringList &arguments)
    : m_launched(true)
{
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    leaveLeaksUnchecked(m_process);
    m_process.start(launcher.value(0), launcher.mid(1) + QStringList(QStringLiteral(VIREMO_BINARY_DIR "/bin/") + name)
                                             + arguments);
}

Program::~Program()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool Program::started()
{
    return m_process.waitForStarted();
}

qint64 Program::pid() const
{
    const qint64 own = m_process.processId();
    if (!m_launched || own <= 0)
        return own;
    // The launcher's first child; 0 until it has started.
    QFile children(QString("/proc/%1/task/%1/children").arg(own));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(children.readAll()).section(' ', 0, 0, QString::SectionSkipEmpty).toLongLong();
}

bool Program::running() const
{
    return m_process.state() == QProcess::Running;
}

int Program::exitCode(int timeoutMs)
{
    if (!m_process.waitForFinished(timeoutMs))
        return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

bool Program::closeBy(const QString &window, int timeoutMs)
{
    run(QStringLiteral(VIREMO_BINARY_DIR "/bin/wmdelete"), {window});
    return exitCode(timeoutMs) == 0;
}

} // namespace e2e
