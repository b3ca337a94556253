#pragma once

// The network-source discovery thread. It reads the "EnableNDISearch" switch
// and ends without reporting sources: this platform has no network-source
// discovery. Its owner connects nothing; the thread connects its two signals
// to the owner's slots of the same names itself.

#include "ndiinfo.h"

#include <QMutex>
#include <QThread>

#include <functional>

class QThreadNDI : public QThread
{
    Q_OBJECT
public:
    explicit QThreadNDI(QObject *owner);
    ~QThreadNDI() override;

    // Stops the thread and waits for it (bounded).
    void closing();

    // Stops the thread and deletes it; a thread that did not end in time is
    // deleted once it has finished, never while it runs.
    static void release(QThreadNDI *thread);

    // A source search for tests: called on the thread while the search is
    // enabled and the thread not stopped, at most every 100 ms; it fills the
    // lists to report (empty lists report nothing) and returns false to end.
    using Search = std::function<bool(QStringList *names, QNdiInfoList *records)>;
    static void setSearch(Search search);

signals:
    void newNdiStrings(QStringList list);
    void newNdiInfo(QNdiInfoList list);

protected:
    void run() override;

private:
    QObject *m_owner;
    QMutex m_mutex;
    bool m_stop = false;

    bool stopRequested();
};
