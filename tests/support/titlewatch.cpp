#include "titlewatch.h"

#include "xclient.h"

#include <QElapsedTimer>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace e2e {

struct TitleWatch::Connection {
    xcb_connection_t *server = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE;
    x::TitleAtoms atoms;
};

TitleWatch::TitleWatch(const QString &window)
    : m_x(new Connection)
{
    bool ok = false;
    const qulonglong id = window.toULongLong(&ok);
    if (!ok || id == 0 || id > UINT32_MAX || !(m_x->server = x::connect()))
        return;
    m_x->window = xcb_window_t(id);
    m_x->atoms = x::titleAtoms(m_x->server);
    // Notices asked for before the first look: no change falls between. A
    // window already gone answers with an error: nothing to watch.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_generic_error_t *gone = xcb_request_check(
        m_x->server, xcb_change_window_attributes_checked(m_x->server, m_x->window, XCB_CW_EVENT_MASK, &events));
    if (gone) {
        std::free(gone);
        xcb_disconnect(m_x->server);
        m_x->server = nullptr;
        return;
    }
    const QString now = title();
    if (!now.isEmpty())
        m_titles << now;
}

TitleWatch::~TitleWatch()
{
    if (m_x->server)
        xcb_disconnect(m_x->server);
    delete m_x;
}

bool TitleWatch::watching() const
{
    return m_x->server != nullptr;
}

QString TitleWatch::title()
{
    return x::title(m_x->server, m_x->window, m_x->atoms);
}

void TitleWatch::takeNotices(int waitMs)
{
    xcb_connection_t *server = m_x->server;
    if (!server)
        return;
    // A notice may already wait in the library, read with a reply.
    xcb_generic_event_t *event = xcb_poll_for_event(server);
    if (!event) {
        pollfd ready{xcb_get_file_descriptor(server), POLLIN, 0};
        poll(&ready, 1, std::max(0, waitMs));
        event = xcb_poll_for_event(server);
    }
    bool changed = false;
    // Errors (response type 0: the window destroyed since) are taken off
    // and left alone.
    for (; event; event = xcb_poll_for_event(server)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            changed = changed
                      || x::isTitle(reinterpret_cast<const xcb_property_notify_event_t *>(event)->atom, m_x->atoms);
        std::free(event);
    }
    if (!changed)
        return;
    // A notice names the property, not its text: the text is read now, and
    // the program's two names of one title count once.
    const QString now = title();
    if (!now.isEmpty() && (m_titles.isEmpty() || m_titles.last() != now))
        m_titles << now;
}

QStringList TitleWatch::until(const std::function<bool(const QStringList &)> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // A broken connection brings no more notices.
    while (!done(m_titles) && clock.elapsed() < timeoutMs && m_x->server && !xcb_connection_has_error(m_x->server))
        takeNotices(int(std::min<qint64>(timeoutMs - clock.elapsed(), 250)));
    return m_titles;
}

} // namespace e2e
