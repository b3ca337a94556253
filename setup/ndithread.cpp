/*
 * Runs a source search on its own thread and reports each non-empty result to the owner by signal.
 * The constructor connects the owner and starts the thread; run checks the configuration switch
 * and then repeats the search until it ends or a stop is requested. closing sets the stop flag
 * under the mutex, cuts the owner off and waits, and release builds on it to delete the thread.
 */
#include "ndithread.h"

#include <zivereraz.h>

QStringList g_ndiStrings;
QNdiInfoList g_ndiInfoList;

namespace {

constexpr unsigned long kStopWaitMs = 40000;
constexpr unsigned long kSearchPauseMs = 100;

QMutex g_searchMutex;
QThreadNDI::Search g_search;

} // namespace

QThreadNDI::QThreadNDI(QObject *owner) : QThread(nullptr), m_owner(owner)
{
    if (m_owner) {
        connect(this, SIGNAL(newNdiStrings(QStringList)), m_owner, SLOT(onNewNdiStrings(QStringList)));
        connect(this, SIGNAL(newNdiInfo(QNdiInfoList)), m_owner, SLOT(onNewNdiInfo(QNdiInfoList)));
    }
    // Started last, so that the owner's slots are connected before run can emit.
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
    if (!wait(kStopWaitMs))
        qDebug("ThreadNDI->wait() TIMEDOUT");
}

void QThreadNDI::release(QThreadNDI *thread)
{
    if (!thread)
        return;
    // A thread already asked to stop is not waited for a second time.
    if (!thread->stopRequested())
        thread->closing();
    if (thread->isFinished()) {
        delete thread;
        return;
    }
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
}

void QThreadNDI::setSearch(Search search)
{
    QMutexLocker lock(&g_searchMutex);
    g_search = std::move(search);
}

bool QThreadNDI::stopRequested()
{
    QMutexLocker lock(&m_mutex);
    return m_stop;
}

void QThreadNDI::run()
{
    uint32_t enabled = 1;
    if (kvCFGValueDword(KVCFG_SHARED, "HKX\\Config", "EnableNDISearch", &enabled, KVCFG_READ) != 0) {
        // Set again so that the default written back does not depend on what the failed read left
        // in the variable.
        enabled = 1;
        kvCFGValueDword(KVCFG_SHARED, "HKX\\Config", "EnableNDISearch", &enabled, KVCFG_WRITE);
        kvCFGSave(KVCFG_SHARED, nullptr, 0);
    }
    if (!enabled) {
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): %s\n\r", "NDI Search Disabled");
        return;
    }
    // This platform has no source search of its own; a test's search runs
    // here, the stop flag looked at between its calls.
    Search search;
    {
        // Copied under the lock and called without it, so a long search does not block setSearch.
        // A search set later does not reach a loop that is already running.
        QMutexLocker lock(&g_searchMutex);
        search = g_search;
    }
    while (search && !stopRequested()) {
        QStringList names;
        QNdiInfoList records;
        const bool more = search(&names, &records);
        if (!names.isEmpty())
            emit newNdiStrings(names);
        if (!records.isEmpty())
            emit newNdiInfo(records);
        // Tested after the signals, so the results of the final call are still reported.
        if (!more)
            break;
        msleep(kSearchPauseMs);
    }
}
