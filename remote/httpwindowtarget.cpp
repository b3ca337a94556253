/*
 * Carries out parsed remote requests against the main window. Each change is wrapped as a piece of
 * work that runs on the GUI thread through the window's gate, while the calling thread waits until
 * the request's deadline; the status is republished right after the work. Status reads skip the
 * GUI and return what was last published. Mouse and key input is posted without waiting, and a key
 * press that would grab a frame must first pass a limit on rate and free disk space.
 */
#include "httpwindowtarget.h"

#include "boardgateway.h"
#include "guigate.h"
#include "httppreview.h"
#include "httpremote.h"
#include "keytable.h"
#include "monitorcommand.h"
#include "remotewindow.h"
#include "scopetypes.h"

#include <mcvalues.h>
#include <zivereraz.h>
#include <zivereraz_logburst.h>

#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeySequence>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QWidget>

#include <memory>

namespace {

constexpr qint64 kGrabIntervalMs = 1000;

QString picturesFolder()
{
    char pictures[KVOS_MAX_PATH] = {};
    if (kvOSGetPicturesDir(pictures) != 0)
        return {};
    return QFile::decodeName(pictures);
}

// A remote key press that would start a frame grab.
bool isGrabKey(const http::RemoteInput &in)
{
    // Asks the program's own key table, so the limit follows whatever key and modifiers are bound
    // to the grab. A modifier counts as held only when its field is exactly 1.
    const int mods = (in.shift == 1 ? KeyShift : 0) | (in.control == 1 ? KeyCtrl : 0);
    return keyAction(keyUnshifted(in.key, false), mods, false).kind == KeyAction::FrameGrab;
}

Qt::MouseButtons heldButtons(const http::RemoteInput &in)
{
    Qt::MouseButtons buttons = Qt::NoButton;
    if (in.left == 1)
        buttons |= Qt::LeftButton;
    if (in.right == 1)
        buttons |= Qt::RightButton;
    return buttons;
}

void postMouse(QWidget *window, const http::RemoteInput &in)
{
    // The request's coordinates are relative to the main window. Going through global coordinates
    // lets a dialog or popup lying over that point get the event instead.
    const QPoint global = window->mapToGlobal(QPoint(in.x, in.y));
    QWidget *target = QApplication::topLevelAt(global);
    // No window of the program lies under the point, so the event is dropped.
    if (!target)
        return;
    const QPoint local = target->mapFromGlobal(global);
    const Qt::MouseButtons held = heldButtons(in);
    if (in.kind == http::RemoteInput::MouseMove) {
        // postEvent takes ownership of the event, so it must be on the heap and is not deleted
        // here.
        QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseMove, local, global, Qt::NoButton, held,
                                                            Qt::NoModifier));
        return;
    }
    // One event names one button: right wins when both fields are 1, and NoButton is sent when
    // neither is.
    const Qt::MouseButton button = in.right == 1 ? Qt::RightButton : in.left == 1 ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(target, new QMouseEvent(in.press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease,
                                                        local, global, button, held, Qt::NoModifier));
}

// To the program's active window; while none of its windows is active
// (another program has the keyboard), to the main window, so that a remote
// key is never answered as delivered and then dropped.
void postKey(QWidget *mainWindow, const http::RemoteInput &in)
{
    QWidget *active = QApplication::activeWindow();
    if (!active)
        active = mainWindow;
    const QString text = QKeySequence(in.key).toString(QKeySequence::PortableText);
    if (in.kind == http::RemoteInput::KeyDown) {
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (in.shift == 1)
            modifiers |= Qt::ShiftModifier;
        if (in.control == 1)
            modifiers |= Qt::ControlModifier;
        QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyPress, in.key, modifiers, text, false, 1));
    } else {
        QCoreApplication::postEvent(active, new QKeyEvent(QEvent::KeyRelease, in.key, Qt::NoModifier, text, false, 1));
    }
}

} // namespace

bool remoteGrabAllowed(qint64 nowMs, qint64 freeBytes)
{
    // Requests may come on several server threads; the lock guards both the last grab time and the
    // refusal log.
    static QMutex lock;
    // Starts one interval before zero, so a first call at 0 passes: 0 - (-1000) is 1000, which is
    // not below the interval.
    static qint64 last = -kGrabIntervalMs;
    static ziv::LogBurst refusals;
    QMutexLocker locker(&lock);
    const char *why = nullptr;
    // A negative freeBytes means the space is unknown and skips this test. The disk is tested
    // first, so it is the reason logged when both apply.
    if (freeBytes >= 0 && freeBytes < kGrabMinFreeBytes)
        why = "the disk is nearly full";
    else if (nowMs - last < kGrabIntervalMs)
        why = "at most one a second";
    if (!why) {
        // Only an allowed grab moves the time. After a grab at 5000, a press at 5400 is refused
        // and one at 6000 passes; refused presses do not prolong the wait.
        last = nowMs;
        return true;
    }
    refusals.log(why, std::string("Remote frame grab refused: ") + why);
    return false;
}

HttpWindowTarget::HttpWindowTarget(RemoteWindow &window, GuiGate &gate, HttpRemote &publisher,
                                   const QDeadlineTimer &deadline)
    : m_window(window), m_gate(gate), m_publisher(publisher), m_deadline(deadline)
{
}

bool HttpWindowTarget::onGui(std::function<void()> work)
{
    // The work captures the publisher and not this target, because it may still run after the
    // request, and the target with it, is gone.
    HttpRemote *publisher = &m_publisher;
    // The whole wait is bounded: a command still running at the deadline
    // finishes on its own, its request answered 503 already.
    const bool ran = runOnGui(m_gate, [publisher, work = std::move(work)] {
        work();
        // Published before the waiting thread is released, so a status read later in the same
        // request already sees the change.
        publisher->publish();
    }, m_deadline, GuiWait::Bounded);
    static ziv::LogBurst notAnswered;
    // With the gate closed a failure is the normal end of the window's life, so only a late GUI is
    // logged.
    if (!ran && m_gate.isOpen())
        notAnswered.log("late", "HTTP command not answered: the GUI did not carry it out within " +
                                    std::to_string(kRemoteGuiWaitMs) + " ms (503)");
    return ran;
}

int HttpWindowTarget::panelCount()
{
    return HttpRemote::panelCount();
}

uint32_t HttpWindowTarget::drawType(int panel)
{
    return HttpRemote::drawType(panel);
}

bool HttpWindowTarget::setScopeNumber(int count)
{
    RemoteWindow *w = &m_window;
    HttpRemote *remote = &m_publisher;
    return onGui([w, remote, count] {
        w->setDisplayCount(count);
        // The layout rebuild is only queued here, so the request does not wait for it.
        remote->queueDisplayCount(count);
    });
}

// A null scope only selects the quadrant. The row is used by pointer in work that may run late, so
// it must outlive the request; the rows of http::scopeNames() do, being held in a static table.
bool HttpWindowTarget::setScope(int column, int row, const http::ScopeName *scope)
{
    RemoteWindow *w = &m_window;
    GuiGate *gate = &m_gate;
    return onGui([w, gate, column, row, scope] {
        // Posted, so the selection happens on a later turn, after the type has been stored below.
        postToGui(*gate, [w, column, row] { w->selectQuadrant(column, row); });
        if (!scope)
            return;
        switch (scope->action) {
        case http::ScopeAction::Show:
            w->storeScopeType(column, row, scope->type);
            w->showScope(column, row, scope->slot);
            break;
        case http::ScopeAction::SurroundMeter:
            w->storeScopeType(column, row, scope->type);
            postToGui(*gate, [w, column, row, type = scope->type] {
                // The slot is looked up by type because the name table's row for the surround
                // meters carries a null slot.
                if (const scopetype::Row *shown = scopetype::find(type))
                    w->showScope(column, row, shown->slot);
            });
            break;
        case http::ScopeAction::Data:
            // The data view is no quadrant type: storing one would turn the
            // quadrant into another scope at its next re-apply.
            w->showData();
            break;
        }
    });
}

bool HttpWindowTarget::menuValueBool(unsigned int id, int column, int row, bool value, bool &result)
{
    RemoteWindow *w = &m_window;
    // Shared: a call still running at the deadline writes it after this returns.
    auto state = std::make_shared<bool>(false);
    if (!onGui([w, id, column, row, value, state] { *state = w->menuValueBool(id, column, row, value); }))
        return false;
    // Written only on success; after a timeout the caller's variable keeps its old value.
    result = *state;
    return true;
}

bool HttpWindowTarget::menuValueInt(unsigned int id, int column, int row, int value, int &result)
{
    RemoteWindow *w = &m_window;
    auto state = std::make_shared<int>(0);
    if (!onGui([w, id, column, row, value, state] { *state = w->menuValueInt(id, column, row, value); }))
        return false;
    result = *state;
    return true;
}

bool HttpWindowTarget::menuButton(unsigned int id, int column, int row)
{
    RemoteWindow *w = &m_window;
    return onGui([w, id, column, row] { w->menuButtonClicked(id, column, row); });
}

bool HttpWindowTarget::setMonitorMode(int mode)
{
    return onGui([mode] {
        // The block is built inside the work, so it lives on the GUI thread's stack and is still
        // valid if the request has timed out.
        MEDIACMD cmd = board::monitorModeBlock(mode);
        SetMode(&cmd);
    });
}

QString HttpWindowTarget::eventFilesPath()
{
    // The leading :: picks the free function; without it this method would call itself forever.
    return ::eventFilesPath();
}

std::function<bool()> HttpWindowTarget::closing()
{
    // The gate outlives the server's threads (they are joined before the
    // window goes).
    GuiGate *gate = &m_gate;
    // Captures the gate alone, so the function stays usable after this target is destroyed.
    return [gate] { return !gate->isOpen(); };
}

void HttpWindowTarget::postInput(const http::RemoteInput &input)
{
    // Remote keys must not fill the disk with frame grabs.
    if (input.kind == http::RemoteInput::KeyDown && isGrabKey(input)) {
        static QElapsedTimer clock;
        static QMutex clockLock;
        qint64 now;
        {
            QMutexLocker locker(&clockLock);
            if (!clock.isValid())
                clock.start();
            // The added interval cancels out between presses: elapsed times 0 and 400 become 1000
            // and 1400, still 400 apart, so the second is refused.
            now = clock.elapsed() + kGrabIntervalMs;
        }
        const QString folder = picturesFolder();
        // Without a pictures folder the space is passed as unknown, which leaves just the rate
        // limit.
        const qint64 free = folder.isEmpty() ? -1 : QStorageInfo(folder).bytesAvailable();
        if (!remoteGrabAllowed(now, free))
            return;
    }
    RemoteWindow *w = &m_window;
    // The input is copied into the work, and nobody waits for it: the deadline does not apply and
    // no status is published.
    postToGui(m_gate, [w, input] {
        if (input.kind == http::RemoteInput::MouseMove || input.kind == http::RemoteInput::MouseButton)
            postMouse(w->widget(), input);
        else
            postKey(w->widget(), input);
    });
}
