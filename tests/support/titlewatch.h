#pragma once
// A window's title read in the test's own process over a connection of its
// own to the X server: a look costs one round trip instead of a started
// tool, and the server's notices of a changed title give every title the
// window had, however briefly, without asking again and again.
#include <QString>
#include <QStringList>

#include <functional>

namespace e2e {

class TitleWatch
{
public:
    // `window` as xdotool names it (a decimal id). The titles count from here.
    explicit TitleWatch(const QString &window);
    ~TitleWatch();
    TitleWatch(const TitleWatch &) = delete;
    TitleWatch &operator=(const TitleWatch &) = delete;

    // Whether the server and the window were there when the watch began.
    bool watching() const;
    // The title now (asked of the server), trimmed as the tools print it;
    // "" without one.
    QString title();
    // Every title the window has had since the watch began, each change
    // once (the title it had then first), taken as the server announced
    // them until `done` holds for them or the time is up.
    QStringList until(const std::function<bool(const QStringList &)> &done, int timeoutMs);

private:
    void takeNotices(int waitMs);

    struct Connection;
    Connection *m_x = nullptr;
    QStringList m_titles;
};

} // namespace e2e
