/*
 * Opens X connections, interns atoms and reads window titles, each answer held in a wrapper that
 * frees it. The atoms from one connection are passed back in by the caller for both the title read
 * and the test of a changed property, so they must be interned first. Failures come out as a null
 * connection, XCB_ATOM_NONE or an empty title.
 */
#include "xclient.h"

#include <cstring>

namespace e2e::x {

namespace {

// Enough for any title; a longer one is cut, not refused.
constexpr uint32_t kTitleWords = 4096;

} // namespace

xcb_connection_t *connect(int *screen)
{
    // True for an unset variable as well as an empty one.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    // A failed connection is still an object to free.
    xcb_connection_t *connection = xcb_connect(nullptr, screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return connection;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), Error()));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

TitleAtoms titleAtoms(xcb_connection_t *connection)
{
    // Both asked before either answer is waited for.
    const xcb_intern_atom_cookie_t name = xcb_intern_atom(connection, 0, 12, "_NET_WM_NAME");
    // The lengths 12 and 11 are counted by hand without the terminating zero, and must change with
    // the names.
    const xcb_intern_atom_cookie_t utf8 = xcb_intern_atom(connection, 0, 11, "UTF8_STRING");
    const Reply<xcb_intern_atom_reply_t> a(xcb_intern_atom_reply(connection, name, Error()));
    const Reply<xcb_intern_atom_reply_t> b(xcb_intern_atom_reply(connection, utf8, Error()));
    return {a ? a->atom : xcb_atom_t(XCB_ATOM_NONE), b ? b->atom : xcb_atom_t(XCB_ATOM_NONE)};
}

bool isTitle(xcb_atom_t property, const TitleAtoms &atoms)
{
    return property == XCB_ATOM_WM_NAME || (property == atoms.netWmName);
}

QString title(xcb_connection_t *connection, xcb_window_t window, const TitleAtoms &atoms)
{
    if (!connection)
        return {};
    // One round trip for both names.
    const xcb_get_property_cookie_t utf8 =
        xcb_get_property(connection, 0, window, atoms.netWmName, XCB_ATOM_ANY, 0, kTitleWords);
    // The length limit counts 32-bit words, so 4096 lets through 16384 bytes.
    const xcb_get_property_cookie_t plain =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, kTitleWords);
    const Reply<xcb_get_property_reply_t> a(xcb_get_property_reply(connection, utf8, Error()));
    const Reply<xcb_get_property_reply_t> b(xcb_get_property_reply(connection, plain, Error()));
    for (const xcb_get_property_reply_t *reply : {a.get(), b.get()}) {
        // A property the window lacks still gets a reply, with format 0; an empty UTF-8 name
        // likewise falls through to WM_NAME.
        if (!reply || reply->format != 8 || xcb_get_property_value_length(reply) <= 0)
            continue;
        const char *text = static_cast<const char *>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        const bool utf8Typed = reply->type == atoms.utf8String;
        // The stored type picks the decoding, whichever property it came from. A name of blanks
        // alone ends the search as "".
        return (utf8Typed ? QString::fromUtf8(text, length) : QString::fromLatin1(text, length)).trimmed();
    }
    return {};
}

} // namespace e2e::x
