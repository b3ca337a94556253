#pragma once

// Runs work that other threads (the HTTP server's, the front panel's) ask of
// the main window on the GUI thread, and waits for its answer. While the
// program shuts down a caller gets the fallback at once instead of waiting
// for an event loop that may never run again; work already queued then runs
// harmlessly against its own shared state.

#include <QCoreApplication>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>
#include <type_traits>

// Set when the scope layout begins closing (before the event loop ends).
void setGuiCallsClosing(bool closing);
bool guiCallsClosing();

template <typename F, typename R = std::invoke_result_t<F>>
R runOnGui(QObject *context, F work, R fallback = R())
{
    if (QThread::currentThread() == context->thread())
        return work();
    if (guiCallsClosing())
        return fallback;
    struct Shared {
        QSemaphore done;
        R result{};
    };
    auto shared = std::make_shared<Shared>();
    QMetaObject::invokeMethod(
        context,
        [shared, work]() mutable {
            shared->result = work();
            shared->done.release();
        },
        Qt::QueuedConnection);
    constexpr int kPollMs = 50;
    while (!shared->done.tryAcquire(1, kPollMs))
        if (guiCallsClosing())
            return fallback;
    return shared->result;
}

template <typename F>
std::enable_if_t<std::is_void_v<std::invoke_result_t<F>>> runOnGui(QObject *context, F work)
{
    runOnGui(context, [work]() mutable {
        work();
        return true;
    }, false);
}
