#include "guigate.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <chrono>

struct GuiGate::State {
    enum Phase { NotOpened, Open, Closed };
    std::mutex lock;
    std::condition_variable changed;
    Phase phase = NotOpened;
    QPointer<QObject> context;
    int running = 0; // calls running on the GUI thread
};

namespace {

// One call's own lock and condition: the waiter and the GUI side meet there
// only, and the waiter looks at the gate between short waits, so a close
// reaches it within kGatePollMs without the gate knowing its waiters.
struct Call {
    enum Step { Queued, Running, Done, Dropped };
    std::mutex lock;
    std::condition_variable changed;
    Step step = Queued;
};

constexpr std::chrono::milliseconds kGatePollMs{20};

// Held while work is queued and taken by the GUI side before it touches the
// queued work: the order a thread checker sees (Qt's queue is invisible to
// it). One for all gates, so the GUI side reaches it without touching what
// the caller wrote.
std::mutex &handover()
{
    static std::mutex lock;
    return lock;
}

bool gateOpen(GuiGate::State &state)
{
    std::lock_guard<std::mutex> lock(state.lock);
    return state.phase == GuiGate::State::Open;
}

// Counts a call as running on the GUI thread for its life.
class Running
{
public:
    explicit Running(GuiGate::State &state) : m_state(state)
    {
        std::lock_guard<std::mutex> lock(m_state.lock);
        ++m_state.running;
    }
    ~Running()
    {
        std::lock_guard<std::mutex> lock(m_state.lock);
        --m_state.running;
    }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    GuiGate::State &m_state;
};

// The GUI thread: the context's, or before the gate opens the application's.
bool onGuiThread(const GuiGate::State &state)
{
    QThread *gui = state.context ? state.context->thread()
                                 : QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
    return gui && QThread::currentThread() == gui;
}

} // namespace

GuiGate::GuiGate() : m_state(std::make_shared<State>()) {}

GuiGate::~GuiGate()
{
    close();
}

void GuiGate::open(QObject *context)
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    m_state->context = context;
    m_state->phase = context ? State::Open : State::NotOpened;
}

void GuiGate::close()
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    if (m_state->phase == State::Open)
        m_state->phase = State::Closed;
    m_state->changed.notify_all();
}

bool GuiGate::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->phase == State::Open;
}

bool GuiGate::isClosed() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->phase == State::Closed;
}

bool GuiGate::callRunning() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->running > 0;
}

bool runOnGui(GuiGate &gate, const std::function<void()> &work, const QDeadlineTimer &deadline, GuiWait wait)
{
    const bool bounded = wait == GuiWait::Bounded;
    const std::shared_ptr<GuiGate::State> state = gate.m_state;
    QPointer<QObject> context;
    {
        std::lock_guard<std::mutex> lock(state->lock);
        if (state->phase == GuiGate::State::Closed)
            return false;
        if (!onGuiThread(*state)) {
            if (state->phase != GuiGate::State::Open || !state->context)
                return false;
            context = state->context;
        }
    }
    if (!context) { // the GUI thread itself
        work();
        return true;
    }
    auto call = std::make_shared<Call>();
    // A bounded caller may leave while work runs: then work is the call's own.
    const std::shared_ptr<const std::function<void()>> owned =
        bounded ? std::make_shared<const std::function<void()>>(work) : nullptr;
    const std::function<void()> *toRun = owned ? owned.get() : &work;
    {
        std::lock_guard<std::mutex> handing(handover());
        QMetaObject::invokeMethod(
            context.data(),
            [state, call, owned, toRun] {
                {
                    std::lock_guard<std::mutex> handing(handover());
                }
                {
                    std::lock_guard<std::mutex> guard(call->lock);
                    if (call->step != Call::Queued || !gateOpen(*state))
                        return;
                    call->step = Call::Running;
                }
                {
                    Running running(*state);
                    (*toRun)();
                }
                std::lock_guard<std::mutex> guard(call->lock);
                call->step = Call::Done;
                call->changed.notify_all();
            },
            Qt::QueuedConnection);
    }

    std::unique_lock<std::mutex> lock(call->lock);
    for (;;) {
        if (call->step == Call::Done)
            return true;
        const bool over = deadline.hasExpired() || !gateOpen(*state);
        if (call->step == Call::Queued && over) {
            // Never started: it must not run later, when work's captures are gone.
            call->step = Call::Dropped;
            return false;
        }
        // A started call is waited for to its end unless the caller's wait is
        // bounded: then it runs on with its own captures.
        if (bounded && over)
            return false;
        auto slice = kGatePollMs;
        if ((call->step == Call::Queued || bounded) && !deadline.isForever())
            slice = std::min(slice, std::chrono::milliseconds(deadline.remainingTime() + 1));
        call->changed.wait_for(lock, slice);
    }
}

bool postToGui(GuiGate &gate, std::function<void()> work)
{
    const std::shared_ptr<GuiGate::State> state = gate.m_state;
    QPointer<QObject> context;
    {
        std::lock_guard<std::mutex> lock(state->lock);
        if (state->phase != GuiGate::State::Open || !state->context)
            return false;
        context = state->context;
    }
    std::lock_guard<std::mutex> handing(handover());
    QMetaObject::invokeMethod(
        context.data(),
        [state, work = std::move(work)] {
            handover().lock();
            handover().unlock();
            if (!gateOpen(*state))
                return;
            Running running(*state);
            work();
        },
        Qt::QueuedConnection);
    return true;
}
