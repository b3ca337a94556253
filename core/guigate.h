#pragma once

// The one hand-over from other threads (the HTTP server's, the front
// panel's) to the GUI thread.
//
// The gate belongs to the main window: it opens in init and closes first
// thing at close. A call passes only while the gate is open; closing
// releases every waiting caller and drops every call that has not started,
// so nothing queued before the close runs against a torn-down window. Each
// caller brings its own deadline: a call the GUI thread has not started by
// then is dropped (it never runs late), while a call it has started is
// waited for to its end (so work may write into the caller's variables), or
// with GuiWait::Bounded only up to the deadline.
//
// The hand-over uses standard mutexes only: Qt's event queue synchronises
// with futexes a thread checker cannot see, so the caller holds the gate's
// lock while it queues the work and the GUI side takes it before it touches
// anything the caller wrote.

#include <QDeadlineTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>

class QObject;

// How a caller waits for a call the GUI thread has started.
enum class GuiWait {
    // To its end, so work may write into the caller's variables.
    ToTheEnd,
    // Not past the deadline or the close: the caller's whole wait is
    // bounded. Work is copied and may finish after the caller has returned
    // false, so it must own what it captures (shared results, no
    // references to the caller's stack).
    Bounded,
};

// How long an HTTP request may wait for the GUI thread in all.
constexpr int kRemoteGuiWaitMs = 2000;

class GuiGate
{
public:
    GuiGate();
    ~GuiGate();
    GuiGate(const GuiGate &) = delete;
    GuiGate &operator=(const GuiGate &) = delete;

    // Calls from then on run on context's thread (the GUI thread).
    void open(QObject *context);
    // No call runs any more; waiting callers are released at once.
    void close();
    bool isOpen() const;
    // Closed after having been open (a gate never opened is not closed).
    bool isClosed() const;
    // A call that passed the gate is running on the GUI thread: it may be
    // processing events (a close arriving there must not tear down what it
    // is using), so the window defers its teardown until it has ended.
    bool callRunning() const;

    struct State;

private:
    friend bool runOnGui(GuiGate &, const std::function<void()> &, const QDeadlineTimer &, GuiWait);
    friend bool postToGui(GuiGate &, std::function<void()>);
    std::shared_ptr<State> m_state;
};

// Runs work on the GUI thread and waits for it. False when the gate is not
// open or the GUI thread did not start work before deadline (work not run),
// and, with GuiWait::Bounded, when work has not ended by the deadline or
// the close (it may still end later). On the GUI thread itself work runs
// at once unless the gate is closed.
bool runOnGui(GuiGate &gate, const std::function<void()> &work, const QDeadlineTimer &deadline,
              GuiWait wait = GuiWait::ToTheEnd);

// The result of work, or fallback when it did not run.
template <typename F, typename R = std::invoke_result_t<F>,
          typename = std::enable_if_t<!std::is_same_v<R, GuiWait>>>
R runOnGui(GuiGate &gate, F work, const QDeadlineTimer &deadline, R fallback)
{
    R result = fallback;
    if (!runOnGui(gate, std::function<void()>([&result, &work] { result = work(); }), deadline))
        return fallback;
    return result;
}

// Queues work to the GUI thread without waiting; it runs only if the gate
// is still open then. False when the gate is not open now.
bool postToGui(GuiGate &gate, std::function<void()> work);
