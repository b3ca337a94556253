#pragma once

// The splash's repaint thread. While the GUI thread sleeps or builds the main
// window, it asks the frame to repaint every period and says when the frame's
// time is up; both reach the frame as queued signals.
//
// run() touches only the thread's own words. endAfter() writes start and
// delay from the GUI thread without a lock (each is one aligned word); end()
// takes the mutex to set the stop state, then waits for the thread.

#include <QMutex>
#include <QThread>

#include <atomic>
#include <cstdint>

class QUpdateSplash : public QThread
{
    Q_OBJECT
public:
    explicit QUpdateSplash(QObject *parent);
    ~QUpdateSplash() override;

    // Starts the thread with the period; nothing when it runs already.
    void begin(unsigned long periodMs);
    // complete() comes delayMs after now.
    void endAfter(unsigned long delayMs);
    // Stops the thread and waits for it.
    void end();

    unsigned long period() const { return m_period; }

signals:
    void timeout();
    void complete();

protected:
    void run() override;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_period{0};
    std::atomic<uint64_t> m_startMs{0};
    std::atomic<uint64_t> m_delay{0};
    QMutex m_mutex;
};
