#include "titlewatch.h"

#include <QElapsedTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>

namespace e2e {

namespace {

// A window the program destroyed (it ended) must not end the test: Xlib's
// own handler exits the process on any error.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

struct TitleWatch::Connection {
    Display *display = nullptr;
    Window window = 0;
    Atom netName = None;
    Atom utf8 = None;
};

TitleWatch::TitleWatch(const QString &window)
    : m_x(new Connection)
{
    bool ok = false;
    m_x->window = Window(window.toULong(&ok));
    if (!ok || !(m_x->display = XOpenDisplay(nullptr)))
        return;
    XSetErrorHandler(ignoreError);
    m_x->netName = XInternAtom(m_x->display, "_NET_WM_NAME", False);
    m_x->utf8 = XInternAtom(m_x->display, "UTF8_STRING", False);
    // Notices asked for before the first look: no change falls between.
    XSelectInput(m_x->display, m_x->window, PropertyChangeMask);
    XSync(m_x->display, False);
    const QString now = title();
    if (!now.isEmpty())
        m_titles << now;
}

TitleWatch::~TitleWatch()
{
    if (m_x->display)
        XCloseDisplay(m_x->display);
    delete m_x;
}

bool TitleWatch::watching() const
{
    return m_x->display != nullptr;
}

QString TitleWatch::title()
{
    if (!m_x->display)
        return {};
    // The program's UTF-8 name first, as a desktop shows it; the old
    // WM_NAME if there is none.
    for (const Atom name : {m_x->netName, Atom(XA_WM_NAME)}) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char *data = nullptr;
        const int got = XGetWindowProperty(m_x->display, m_x->window, name, 0, 4096, False, AnyPropertyType, &type,
                                           &format, &items, &left, &data);
        QString text;
        if (got == Success && data && format == 8)
            text = type == m_x->utf8 ? QString::fromUtf8(reinterpret_cast<const char *>(data), int(items))
                                     : QString::fromLatin1(reinterpret_cast<const char *>(data), int(items));
        if (data)
            XFree(data);
        if (got == Success && type != None)
            return text.trimmed();
    }
    return {};
}

void TitleWatch::takeNotices(int waitMs)
{
    if (!m_x->display)
        return;
    if (XPending(m_x->display) == 0) {
        pollfd ready{ConnectionNumber(m_x->display), POLLIN, 0};
        poll(&ready, 1, std::max(0, waitMs));
    }
    bool changed = false;
    while (XPending(m_x->display) > 0) {
        XEvent event;
        XNextEvent(m_x->display, &event);
        changed = changed
                  || (event.type == PropertyNotify
                      && (event.xproperty.atom == m_x->netName || event.xproperty.atom == XA_WM_NAME));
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
    while (!done(m_titles) && clock.elapsed() < timeoutMs && m_x->display)
        takeNotices(int(std::min<qint64>(timeoutMs - clock.elapsed(), 250)));
    return m_titles;
}

} // namespace e2e
