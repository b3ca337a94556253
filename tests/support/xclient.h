#pragma once
// What every X connection of the tests shares (the finder and photographer
// of e2e.cpp, each TitleWatch): opening one, its replies and errors, atoms,
// and a window's title. libxcb hands a failed request back as an error
// reply or event, never ends the process: a window the program destroyed
// does not end the test.
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace e2e::x {

// A reply, freed with its holder.
template <typename T>
struct Reply : std::unique_ptr<T, decltype(&std::free)> {
    explicit Reply(T *reply) : std::unique_ptr<T, decltype(&std::free)>(reply, &std::free) {}
};

// Takes a request's error (a window gone, one partly off the screen) off
// the connection, which would otherwise queue it for good.
class Error
{
public:
    Error() = default;
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    ~Error() { std::free(m_error); }
    operator xcb_generic_error_t **() { return &m_error; }

private:
    xcb_generic_error_t *m_error = nullptr;
};

// A connection to $DISPLAY's server, or nullptr without one; `screen` gets
// the display's screen number.
xcb_connection_t *connect(int *screen = nullptr);
// XCB_ATOM_NONE where the server does not answer.
xcb_atom_t atom(xcb_connection_t *connection, const char *name);

// The properties a title is read from, interned once per connection.
struct TitleAtoms {
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
};
TitleAtoms titleAtoms(xcb_connection_t *connection);
// Whether a changed property is one the title is read from.
bool isTitle(xcb_atom_t property, const TitleAtoms &atoms);
// The window's title as the window system shows it: the program's UTF-8
// name, else the old WM_NAME (Latin-1 unless typed UTF-8), trimmed as the
// tools print it; "" without one or without the window.
QString title(xcb_connection_t *connection, xcb_window_t window, const TitleAtoms &atoms);

} // namespace e2e::x
