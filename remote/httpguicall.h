#pragma once

// Work that the HTTP threads hand to the GUI thread. A call waits at most
// a bounded time for the GUI to run it; a call the GUI has not started by
// then is dropped (it never runs late). Once the gate closes, calls answer
// false at once and every waiting call is released, so the server's
// threads can be joined from the GUI thread.

#include <QObject>

#include <functional>

namespace http {

constexpr int kGuiWaitMs = 2000;

// Runs work on context's thread and waits for it. False (work not run)
// when the gate is closed, or the GUI did not start it within waitMs.
bool runOnGui(QObject *context, const std::function<void()> &work, int waitMs = kGuiWaitMs);

// Queues work to context's thread without waiting; dropped once closed.
void postToGui(QObject *context, std::function<void()> work);

// Closing starts: no call waits or starts any more.
void closeGate();
// A new window opens the gate again (tests build several in one process).
void openGate();
bool gateClosed();

} // namespace http
