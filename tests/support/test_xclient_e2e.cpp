// The helpers' X client on a window the test makes itself: the finder and
// the title watch read one title the same way, the watch lists each change
// once, and a window destroyed under the watch ends nothing but the watch.
#include "e2e.h"
#include "titlewatch.h"
#include "xclient.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace e2e;

// A window of the test's own (never mapped: properties need no screen).
class OwnWindow
{
public:
    OwnWindow()
        : m_x(x::connect())
    {
        if (!m_x)
            return;
        m_atoms = x::titleAtoms(m_x);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        m_window = xcb_generate_id(m_x);
        xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 64, 64, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        sync();
    }
    ~OwnWindow()
    {
        if (m_x)
            xcb_disconnect(m_x);
    }
    OwnWindow(const OwnWindow &) = delete;
    OwnWindow &operator=(const OwnWindow &) = delete;

    bool made() const { return m_x != nullptr; }
    QString id() const { return QString::number(m_window); }

    // nullptr removes the property.
    void setName(const char *utf8Name, const char *wmName, xcb_atom_t wmNameType = XCB_ATOM_STRING)
    {
        set(m_atoms.netWmName, m_atoms.utf8String, utf8Name);
        set(XCB_ATOM_WM_NAME, wmNameType, wmName);
        sync();
    }
    void destroy()
    {
        xcb_destroy_window(m_x, m_window);
        sync();
    }
    xcb_atom_t utf8() const { return m_atoms.utf8String; }

private:
    void set(xcb_atom_t property, xcb_atom_t type, const char *value)
    {
        if (value)
            xcb_change_property(m_x, XCB_PROP_MODE_REPLACE, m_window, property, type, 8,
                                uint32_t(std::strlen(value)), value);
        else
            xcb_delete_property(m_x, m_window, property);
    }
    // Done by the server before another client asks.
    void sync() { std::free(xcb_get_input_focus_reply(m_x, xcb_get_input_focus(m_x), nullptr)); }

    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    x::TitleAtoms m_atoms;
};

TEST(XClient, FinderAndWatchReadOneTitle)
{
    OwnWindow window;
    if (!window.made())
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests on one of their own)";
    struct Case {
        const char *utf8Name, *wmName;
        bool wmNameUtf8;
        QString title;
    };
    const Case cases[] = {
        {"  Viremo \xC3\xBC /  ", "old", false, QString::fromUtf8("Viremo \xC3\xBC /")},
        {nullptr, "caf\xE9", false, QString::fromUtf8("caf\xC3\xA9")},
        {nullptr, "Viremo \xC3\xBC", true, QString::fromUtf8("Viremo \xC3\xBC")},
        {"", "old", false, "old"},
        {nullptr, nullptr, false, ""},
    };
    for (const Case &c : cases) {
        window.setName(c.utf8Name, c.wmName, c.wmNameUtf8 ? window.utf8() : xcb_atom_t(XCB_ATOM_STRING));
        TitleWatch watch(window.id());
        ASSERT_TRUE(watch.watching());
        EXPECT_EQ(watch.title(), c.title) << c.title.toStdString();
        EXPECT_EQ(windowName(window.id()), c.title) << c.title.toStdString();
    }
}

TEST(XClient, WatchListsEachChangeOnceAndOutlivesTheWindow)
{
    OwnWindow window;
    if (!window.made())
        GTEST_SKIP() << "needs an X server (the test script runs e2e tests on one of their own)";
    window.setName("one", "one");
    TitleWatch watch(window.id());
    ASSERT_TRUE(watch.watching());
    const auto count = [](int n) { return [n](const QStringList &seen) { return seen.size() >= n; }; };
    window.setName("two", "two");
    EXPECT_EQ(watch.until(count(2), 20000), QStringList({"one", "two"}));
    // Both names set again to what they were: no change.
    window.setName("two", "two");
    window.setName("three", "three");
    EXPECT_EQ(watch.until(count(3), 20000), QStringList({"one", "two", "three"}));

    window.destroy();
    EXPECT_EQ(watch.until([](const QStringList &) { return false; }, 500), QStringList({"one", "two", "three"}));
    EXPECT_EQ(watch.title(), "");
    EXPECT_EQ(windowName(window.id()), "");
    EXPECT_FALSE(TitleWatch(window.id()).watching());
}

} // namespace
