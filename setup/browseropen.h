#pragma once

// Opens an address with the desktop's opener (xdg-open) and tells when no
// browser came of it: the opener could not start or ended with a failure
// (a browser that refuses to run makes it end so), or no window of another
// program has appeared when the wait is up (an opener that hands the
// address to nothing, or to a browser without a window). It tells once, on
// the GUI thread, and then deletes itself; the opener runs on.

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

class QProcess;

class BrowserOpen : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWaitMs = 5000;

    // The shown top-level windows of other programs, or nothing where the
    // window system cannot be asked.
    using WindowList = std::function<std::optional<QSet<quint32>>()>;

    // Starts `opener` with the address; `failed` runs when no browser came
    // of it. The windows are counted from now.
    BrowserOpen(const QString &opener, const QUrl &url, int waitMs, WindowList windows,
                std::function<void()> failed, QObject *parent);

    // The X server's windows (nothing off X11).
    static std::optional<QSet<quint32>> otherProgramsWindows();

public slots:
    // The wait is up (the timer calls it): no new window is a failure.
    void timeUp();

private:
    void fail();
    void finish();

    QProcess *m_opener;
    QTimer m_wait;
    WindowList m_windows;
    std::optional<QSet<quint32>> m_before;
    std::function<void()> m_failed;
    bool m_decided = false;
};
