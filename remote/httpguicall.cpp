#include "httpguicall.h"

#include <zivereraz.h>

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

namespace http {

namespace {

// One lock and one condition for every call: the waiters are few and
// short-lived, and closing must reach all of them.
QMutex g_lock;
QWaitCondition g_changed;
std::atomic<bool> g_closed{false};

struct Call {
    enum State { Queued, Running, Done, Dropped } state = Queued;
};

} // namespace

bool runOnGui(QObject *context, const std::function<void()> &work, int waitMs)
{
    if (g_closed || !context)
        return false;
    if (QThread::currentThread() == context->thread()) {
        work();
        return true;
    }
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        context,
        [call, work] {
            {
                QMutexLocker lock(&g_lock);
                if (call->state != Call::Queued || g_closed)
                    return;
                call->state = Call::Running;
            }
            work();
            QMutexLocker lock(&g_lock);
            call->state = Call::Done;
            g_changed.wakeAll();
        },
        Qt::QueuedConnection);

    QDeadlineTimer deadline(waitMs);
    QMutexLocker lock(&g_lock);
    // A call the GUI has started is waited for to its end: it is short,
    // and its effect has to be answered.
    while (call->state == Call::Running || (call->state == Call::Queued && !g_closed && !deadline.hasExpired()))
        g_changed.wait(&g_lock, call->state == Call::Running ? QDeadlineTimer(QDeadlineTimer::Forever) : deadline);
    if (call->state == Call::Done)
        return true;
    call->state = Call::Dropped;
    if (!g_closed)
        ErrOut("HTTP command dropped: the GUI did not answer within %d ms", waitMs);
    return false;
}

void postToGui(QObject *context, std::function<void()> work)
{
    if (g_closed || !context)
        return;
    QMetaObject::invokeMethod(
        context,
        [work = std::move(work)] {
            if (!g_closed)
                work();
        },
        Qt::QueuedConnection);
}

void closeGate()
{
    QMutexLocker lock(&g_lock);
    g_closed = true;
    g_changed.wakeAll();
}

void openGate()
{
    QMutexLocker lock(&g_lock);
    g_closed = false;
}

bool gateClosed()
{
    return g_closed;
}

} // namespace http
