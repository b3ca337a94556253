#pragma once

// Tells the user in the window what the settings stores could not do: the
// configuration store's file set aside, unreadable or not saved (whoever in
// the process saved it: the window, the board, a plug-in), and the
// application settings file's problems. Each cause is told once per run;
// notices come one after another, each for the notice's whole time. Lives
// on the GUI thread; it polls the stores, which any thread may change.

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

class StoreNotices : public QObject
{
    Q_OBJECT
public:
    using Show = std::function<void(const QString &text)>;

    // show puts one notice on the window; shownMs is how long one stays.
    StoreNotices(Show show, int shownMs, QObject *parent);

    // Looks for new problems now (the timer does so every second).
    void poll();

private:
    void tell(const QString &text);
    void showNext();

    Show m_show;
    QTimer m_poll;
    QTimer m_next; // runs while a notice is shown
    QStringList m_queue;
    QSet<QString> m_told;
    int m_storeProblems = 0; // the configuration store's count already looked at
};
