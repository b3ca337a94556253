#include "e2e.h"

#include "xclient.h"

#include <zivereraz.h>
#include <zivereraz_test.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstring>
#include <mutex>
#include <vector>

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

using x::Error;
using x::Reply;

// The test's own connection to the X server: looking for a window, reading
// its name or size and photographing it are requests on one connection
// instead of an xdotool or ImageMagick process each (a test polls them many
// times a second). Opened on first use; where it cannot be opened, the
// tools run as before.
class XServer
{
public:
    static XServer &instance()
    {
        static XServer server;
        return server;
    }
    bool connected() const { return m_connection != nullptr; }

    // The root's children in stacking order (bottom first), as xdotool
    // searches them.
    std::vector<xcb_window_t> topWindows()
    {
        std::vector<xcb_window_t> out;
        if (!m_connection)
            return out;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), Error()));
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree.get());
            out.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
        return out;
    }

    // The windows of `windows` that are mapped and viewable, carry the
    // process id `pid` and name a class: xdotool's "--onlyvisible --pid
    // --class .". The requests go out together, then the answers are read.
    QStringList visibleOf(const std::vector<xcb_window_t> &windows, qint64 pid)
    {
        QStringList out;
        if (!m_connection)
            return out;
        struct Asked {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t pid, wmClass;
        };
        std::vector<Asked> asked;
        asked.reserve(windows.size());
        for (xcb_window_t w : windows)
            asked.push_back({xcb_get_window_attributes(m_connection, w),
                             xcb_get_property(m_connection, 0, w, m_netWmPid, XCB_ATOM_CARDINAL, 0, 1),
                             xcb_get_property(m_connection, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256)});
        for (size_t i = 0; i < windows.size(); ++i) {
            // A window may have gone since the tree was read: its answers
            // are errors, and it is not listed.
            const Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection, asked[i].attributes, Error()));
            const Reply<xcb_get_property_reply_t> owner(
                xcb_get_property_reply(m_connection, asked[i].pid, Error()));
            const Reply<xcb_get_property_reply_t> wmClass(
                xcb_get_property_reply(m_connection, asked[i].wmClass, Error()));
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            const bool ours = owner && owner->format == 32 && xcb_get_property_value_length(owner.get()) == 4 &&
                              *static_cast<const uint32_t *>(xcb_get_property_value(owner.get())) == pid;
            // WM_CLASS holds the instance and the class name, each ending in
            // a zero: the class is what follows the first zero.
            bool named = false;
            if (wmClass && wmClass->format == 8) {
                const QByteArray value(static_cast<const char *>(xcb_get_property_value(wmClass.get())),
                                       xcb_get_property_value_length(wmClass.get()));
                const int end = value.indexOf('\0');
                named = end >= 0 && !value.mid(end + 1).replace('\0', QByteArray()).isEmpty();
            }
            if (viewable && ours && named)
                out << QString::number(windows[i]);
        }
        return out;
    }

    // The window's title as the window system shows it.
    QString name(xcb_window_t window) { return x::title(m_connection, window, m_titleAtoms); }

    QSize size(xcb_window_t window)
    {
        if (!m_connection)
            return {};
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), Error()));
        return geometry ? QSize(geometry->width, geometry->height) : QSize();
    }

    // What the screen shows in the window's rectangle (other windows over
    // it included), as ImageMagick's "import -window" takes it; a null
    // image where the server cannot give it (a window partly off the
    // screen, a visual other than 24-bit true colour).
    QImage grab(xcb_window_t window)
    {
        if (!m_connection || !m_trueColour32)
            return {};
        const QSize area = size(window);
        if (area.isEmpty())
            return {};
        const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(area.width()),
                          uint16_t(area.height()), ~0u),
            Error()));
        if (!image || image->depth != 24 ||
            xcb_get_image_data_length(image.get()) < area.width() * area.height() * 4)
            return {};
        QImage out(area, QImage::Format_RGB32);
        const uint8_t *data = xcb_get_image_data(image.get());
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(out.scanLine(y), data + size_t(y) * area.width() * 4, size_t(area.width()) * 4);
        return out;
    }

private:
    XServer()
    {
        int screenNumber = 0;
        m_connection = x::connect(&screenNumber);
        if (!m_connection)
            return;
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        // Rows of 32-bit pixels in the machine's byte order are what QImage's
        // RGB32 holds: a 24-bit depth stored as 32 bits per pixel, little
        // endian, on a true-colour visual with the usual masks.
        bool thirtyTwo = false;
        for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            thirtyTwo |= f.data->depth == 24 && f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
        bool trueColour = false;
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screens.data); d.rem; xcb_depth_next(&d))
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == screens.data->root_visual)
                    trueColour = d.data->depth == 24 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                 v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                                 v.data->blue_mask == 0xFF;
        m_trueColour32 = thirtyTwo && trueColour && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST &&
                         Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
        m_netWmPid = x::atom(m_connection, "_NET_WM_PID");
        m_titleAtoms = x::titleAtoms(m_connection);
    }
    ~XServer()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    bool m_trueColour32 = false;
    xcb_atom_t m_netWmPid = XCB_ATOM_NONE;
    x::TitleAtoms m_titleAtoms;
};

// Serialises the tests' use of the one connection (a test may poll from a
// thread of its own).
std::mutex &xLock()
{
    static std::mutex lock;
    return lock;
}

xcb_window_t windowId(const QString &window)
{
    return xcb_window_t(window.toULong());
}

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
    {
        std::lock_guard<std::mutex> hold(xLock());
        XServer &server = XServer::instance();
        if (server.connected())
            return server.visibleOf(server.topWindows(), pid);
    }
    return run("xdotool", {"search", "--maxdepth", "1", "--onlyvisible", "--pid", QString::number(pid), "--class", "."})
        .split('\n', Qt::SkipEmptyParts);
}

QString windowName(const QString &window)
{
    {
        std::lock_guard<std::mutex> hold(xLock());
        XServer &server = XServer::instance();
        if (server.connected())
            return server.name(windowId(window));
    }
    return run("xdotool", {"getwindowname", window});
}

QString findWindow(qint64 pid, const QString &title, int timeoutMs)
{
    QString found;
    waitUntil(
        [&] {
            for (const QString &id : visibleWindows(pid))
                if (windowName(id).startsWith(title)) {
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
    {
        std::lock_guard<std::mutex> hold(xLock());
        XServer &server = XServer::instance();
        if (server.connected())
            return server.size(windowId(window));
    }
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
    // One xdotool for both: the focus, then the keys once it has arrived.
    run("xdotool", {"windowfocus", "--sync", window, "key", keys});
}

namespace {

// The window as the screen shows it: from the test's own connection, or
// from ImageMagick where the server cannot hand it over whole.
QImage grab(const QString &window, const QString &path)
{
    QImage shot;
    {
        std::lock_guard<std::mutex> hold(xLock());
        shot = XServer::instance().grab(windowId(window));
    }
    if (!shot.isNull())
        return shot;
    QFile::remove(path);
    run("import", {"-window", window, path});
    return QImage(path);
}

// Keeps the photograph as a PNG file (quickly compressed: the files are
// for looking at, and a test may keep many).
void keep(const QImage &shot, const QString &name)
{
    const QString path = QDir::temp().filePath(name);
    QFile::remove(path);
    if (!shot.isNull())
        shot.save(path, "PNG", 80);
    const QString keep = qEnvironmentVariable("VIREMO_E2E_SHOTS");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        QFile::remove(QDir(keep).filePath(name));
        QFile::copy(path, QDir(keep).filePath(name));
    }
}

} // namespace

QImage photograph(const QString &window, const QString &name)
{
    const QImage shot = grab(window, QDir::temp().filePath(name));
    keep(shot, name);
    return shot;
}

QImage photographUntil(const QString &window, const QString &name, const std::function<bool(const QImage &)> &shows,
                       int timeoutMs)
{
    // Only the last photograph is kept as a file: the one the test goes on with.
    QImage shot;
    waitUntil(
        [&] {
            shot = grab(window, QDir::temp().filePath(name));
            return shows(shot);
        },
        timeoutMs);
    keep(shot, name);
    return shot;
}

QString journalPath()
{
    char dir[KVOS_MAX_PATH] = {};
    zivStateDir(dir, sizeof dir);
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

namespace {

// Programs of tests running side by side would all take the remote's fixed
// port, and those that lose it say so over their panels: a viremo whose test
// stored no port gets a free one from the system.
void freePortUnlessNamed(const QString &name)
{
    if (name != QLatin1String("viremo"))
        return;
    zivTestReset();
    uint32_t port = 0;
    if (kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, KVCFG_READ) != 0) {
        port = 0;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\NetServer", "Port", &port, KVCFG_WRITE);
        kvCFGSave(KVCFG_SHARED, nullptr, 0);
    }
    zivTestReset();
}

} // namespace

Program::Program(const QString &name, const QStringList &arguments)
{
    freePortUnlessNamed(name);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    keepGlDriverLoaded(m_process);
    m_process.start(QStringLiteral(VIREMO_BINARY_DIR "/bin/") + name, arguments);
}

Program::Program(const QStringList &launcher, const QString &name, const QStringList &arguments)
    : m_launched(QStringLiteral(VIREMO_BINARY_DIR "/bin/") + name)
{
    freePortUnlessNamed(name);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    leaveLeaksUnchecked(m_process);
    m_process.start(launcher.value(0), launcher.mid(1) + QStringList(m_launched) + arguments);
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
    if (m_launched.isEmpty() || own <= 0)
        return own;
    // The launcher's child that runs the program; 0 until it does. Not
    // simply its first child: strace starts short-lived children of its own
    // to try the kernel's tracing features, and on a loaded machine one of
    // them was still there when the test asked.
    QFile children(QString("/proc/%1/task/%1/children").arg(own));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    const QString program = QFileInfo(m_launched).canonicalFilePath();
    for (const QString &child : QString::fromLatin1(children.readAll()).split(' ', Qt::SkipEmptyParts))
        if (QFileInfo(QString("/proc/%1/exe").arg(child)).canonicalFilePath() == program)
            return child.toLongLong();
    return 0;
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
