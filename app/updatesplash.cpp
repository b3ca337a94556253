#include "updatesplash.h"

#include <pontel.h>
#include <zivereraz.h>

QUpdateSplash::QUpdateSplash(QObject *parent) : QThread(parent) {}

QUpdateSplash::~QUpdateSplash()
{
    end();
}

void QUpdateSplash::begin(unsigned long periodMs)
{
    if (isRunning())
        return;
    m_period = periodMs;
    m_delay = 0;
    m_stop = false;
    // The start is taken here rather than when the thread gets going, so an
    // endAfter() that comes before the thread runs is not moved.
    m_startMs = vsyncGetCurMs();
    start(QThread::NormalPriority);
}

void QUpdateSplash::endAfter(unsigned long delayMs)
{
    m_startMs = vsyncGetCurMs();
    m_delay = delayMs;
}

void QUpdateSplash::end()
{
    if (!isRunning())
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_delay = 0;
        m_stop = true;
    }
    wait();
}

void QUpdateSplash::run()
{
    while (!m_stop) {
        const uint64_t delay = m_delay;
        // The millisecond clock is 32 bits wide; the difference wraps with it.
        const uint32_t elapsed = vsyncGetCurMs() - uint32_t(m_startMs.load());
        if (delay != 0 && elapsed > delay) {
            m_stop = true;
            emit complete();
        }
        msleep(m_period);
        emit timeout();
    }
    ErrOut("Splash Thread Ended");
}
