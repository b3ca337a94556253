#pragma once

// The network-source discovery thread. It reads the "EnableNDISearch" switch
// and ends without reporting sources: this platform has no network-source
// discovery. Its owner connects nothing; the thread connects its two signals
// to the owner's slots of the same names itself.

#include "ndiinfo.h"

#include <QMutex>
#include <QThread>

class QThreadNDI : public QThread
{
    Q_OBJECT
public:
    explicit QThreadNDI(QObject *owner);
    ~QThreadNDI() override;

    // Stops the thread and waits for it (bounded).
    void closing();

signals:
    void newNdiStrings(QStringList list);
    void newNdiInfo(QNdiInfoList list);

protected:
    void run() override;

private:
    QObject *m_owner;
    QMutex m_mutex;
    bool m_stop = false;
};
