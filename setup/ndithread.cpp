#include "ndithread.h"

#include <zivereraz.h>

QStringList g_ndiStrings;
QNdiInfoList g_ndiInfoList;

namespace {

constexpr unsigned long kStopWaitMs = 40000;

} // namespace

QThreadNDI::QThreadNDI(QObject *owner) : QThread(nullptr), m_owner(owner)
{
    if (m_owner) {
        connect(this, SIGNAL(newNdiStrings(QStringList)), m_owner, SLOT(onNewNdiStrings(QStringList)));
        connect(this, SIGNAL(newNdiInfo(QNdiInfoList)), m_owner, SLOT(onNewNdiInfo(QNdiInfoList)));
    }
    start();
}

QThreadNDI::~QThreadNDI()
{
    closing();
}

void QThreadNDI::closing()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
    }
    if (m_owner) {
        disconnect(this, SIGNAL(newNdiStrings(QStringList)), m_owner, SLOT(onNewNdiStrings(QStringList)));
        disconnect(this, SIGNAL(newNdiInfo(QNdiInfoList)), m_owner, SLOT(onNewNdiInfo(QNdiInfoList)));
    }
    wait(kStopWaitMs);
}

void QThreadNDI::run()
{
    uint32_t enabled = 1;
    if (kvCFGValueDword(KVCFG_SHARED, "HKX\\Config", "EnableNDISearch", &enabled, KVCFG_READ) != 0) {
        enabled = 1;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\Config", "EnableNDISearch", &enabled, KVCFG_WRITE);
    }
    if (!enabled)
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r", "NDI Search Disabled");
}
