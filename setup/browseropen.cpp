/*
 * Runs an opener process and decides whether a browser window followed. The constructor records
 * the windows already shown, connects the process signals, and starts the timer and then the
 * opener. A failed start or a bad exit reports at once through fail; otherwise timeUp compares the
 * windows with the first record. Both ways end in finish, which sets m_decided, so that later
 * signals are ignored until the object is deleted.
 */
#include "browseropen.h"

#include <QGuiApplication>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// XCB hands out replies allocated with malloc that the caller must release with free, so the
// default deleter would not do.
struct XcbFree {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    // The 1 asks only for an existing atom: if no program has created the name, the result is
    // XCB_ATOM_NONE and windowPid answers 0 for each window.
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The process a window says it belongs to; 0 when it does not say.
uint32_t windowPid(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    if (pidAtom == XCB_ATOM_NONE)
        return 0;
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // The property is set by the window's owner and may be missing or of another shape, so the
    // format and length are checked before four bytes are read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < int(sizeof(uint32_t)))
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

} // namespace

BrowserOpen::BrowserOpen(const QString &opener, const QUrl &url, int waitMs, WindowList windows,
                         std::function<void()> failed, QObject *parent)
    : QObject(parent), m_opener(new QProcess(parent)), m_windows(std::move(windows)), m_failed(std::move(failed))
{
    // Taken before the opener starts, so that a window the browser opens quickly still counts as
    // new.
    if (m_windows)
        m_before = m_windows();
    // The opener and the browser it starts write where the program does; an
    // unread pipe would stall them. It outlives this watch.
    m_opener->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_opener, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) // a started opener's end comes with finished()
            fail();
    });
    connect(m_opener, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this](int code, QProcess::ExitStatus status) {
                // A normal exit with code 0 decides nothing: the watch goes on until the timer
                // fires and the windows are compared.
                if (status != QProcess::NormalExit || code != 0)
                    fail();
            });
    // The opener itself is the receiver here, so it is still cleaned up when it ends after this
    // watch has been deleted.
    connect(m_opener, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), m_opener,
            &QObject::deleteLater);
    m_wait.setSingleShot(true);
    m_wait.setInterval(waitMs);
    connect(&m_wait, &QTimer::timeout, this, &BrowserOpen::timeUp);
    m_wait.start();
    // Started last, with every signal connected, so that an immediate failure to start is not
    // missed.
    m_opener->start(opener, {url.toString(QUrl::FullyEncoded)});
}

void BrowserOpen::timeUp()
{
    if (m_decided)
        return;
    const std::optional<QSet<quint32>> now = m_windows ? m_windows() : std::nullopt;
    // Where windows cannot be seen, only the opener's end tells.
    if (!m_before || !now)
        return finish();
    // One window id that was not there before is enough. With 10 and 11 before and 11 and 12 now,
    // 12 is new and the watch ends without a failure, although 10 has gone.
    for (quint32 window : *now)
        if (!m_before->contains(window))
            return finish();
    fail();
}

void BrowserOpen::fail()
{
    if (m_decided)
        return;
    if (m_failed)
        m_failed();
    finish();
}

// Deletion waits for the event loop, so the object can still receive signals for a moment;
// m_decided makes fail and timeUp ignore them.
void BrowserOpen::finish()
{
    m_decided = true;
    m_wait.stop();
    deleteLater();
}

std::optional<QSet<quint32>> BrowserOpen::otherProgramsWindows()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and that object has to be disconnected as
    // well.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
    const uint32_t self = uint32_t(getpid());
    QSet<quint32> windows;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, screen.data->root), nullptr));
        // A query can fail, for instance when a window closes between two requests; such entries
        // are skipped and the rest still count.
        if (!tree)
            continue;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            const XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr));
            // Menus and tips ask to be left alone by a window manager; a
            // browser's window does not.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->override_redirect)
                continue;
            // A window that gives no process id yields 0, which differs from our own id, so it is
            // counted as another program's.
            if (windowPid(connection, children[i], pidAtom) != self)
                windows.insert(children[i]);
        }
    }
    xcb_disconnect(connection);
    return windows;
}
