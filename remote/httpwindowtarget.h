#pragma once

// The command target over the main window's side: status from what the GUI
// thread published, every change run on the GUI thread through the window's
// gate.
// One target serves one request, and the request's whole wait for the GUI
// is bounded by one deadline.

#include "guigate.h"
#include "httpcommand.h"

#include <QDeadlineTimer>

class GuiGate;
class HttpRemote;
class RemoteWindow;

class HttpWindowTarget : public http::CommandTarget
{
public:
    // publisher republishes the status after each change and rebuilds the
    // layout; deadline bounds the request's whole wait for the GUI.
    HttpWindowTarget(RemoteWindow &window, GuiGate &gate, HttpRemote &publisher,
                     const QDeadlineTimer &deadline = QDeadlineTimer(kRemoteGuiWaitMs));

    int panelCount() override;
    uint32_t drawType(int panel) override;
    bool setScopeNumber(int count) override;
    bool setScope(int column, int row, const http::ScopeName *scope) override;
    bool menuValueBool(unsigned int id, int column, int row, bool value, bool &result) override;
    bool menuValueInt(unsigned int id, int column, int row, int value, int &result) override;
    bool menuButton(unsigned int id, int column, int row) override;
    bool setMonitorMode(int mode) override;
    QString eventFilesPath() override;
    std::function<bool()> closing() override;
    void postInput(const http::RemoteInput &input) override;

private:
    // Runs work on the GUI thread and republishes the status after it;
    // false (logged) when it has not ended by the deadline. Work owns its
    // captures: it may end after the request has been answered.
    bool onGui(std::function<void()> work);

    RemoteWindow &m_window;
    GuiGate &m_gate;
    HttpRemote &m_publisher;
    QDeadlineTimer m_deadline;
};

// Whether a remote key press may start a frame grab now: at most one per
// second, and none while the grabs' disk has less than kGrabMinFreeBytes
// free (each refusal run is logged once).
constexpr qint64 kGrabMinFreeBytes = 1024LL * 1024 * 1024;
bool remoteGrabAllowed(qint64 nowMs, qint64 freeBytes);
