#pragma once

// Runs work that other threads (the HTTP server's, the front panel's) ask of
// the main window on the GUI thread, and waits for its answer. While the
// program shuts down a caller gets the fallback at once instead of waiting
// for an event loop that may never run again; work already queued then runs
// harmlessly against its own shared state.
//
// The hand-over uses standard mutexes only: Qt's event queue synchronises
// with futexes that a thread checker cannot see, so the caller holds
// guiCallHandover() while it queues the work and the GUI side takes it before
// touching anything the caller wrote.

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>

// Set when the scope layout begins closing (before the event loop ends).
void setGuiCallsClosing(bool closing);
bool guiCallsClosing();
std::mutex &guiCallHandover();

template <typename F, typename R = std::invoke_result_t<F>>
R runOnGui(QObject *context, F work, R fallback = R())
{
    if (QThread::currentThread() == context->thread())
        return work();
    if (guiCallsClosing())
        return fallback;
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        R result{};
    };
    auto shared = std::make_shared<Shared>();
    {
        std::lock_guard<std::mutex> handover(guiCallHandover());
        QMetaObject::invokeMethod(
            context,
            [shared, work]() mutable {
                guiCallHandover().lock();
                guiCallHandover().unlock();
                R result = work();
                std::lock_guard<std::mutex> lock(shared->lock);
                shared->result = result;
                shared->done = true;
                shared->changed.notify_all();
            },
            Qt::QueuedConnection);
    }
    constexpr auto kPoll = std::chrono::milliseconds(50);
    std::unique_lock<std::mutex> lock(shared->lock);
    while (!shared->changed.wait_for(lock, kPoll, [&] { return shared->done; }))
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
