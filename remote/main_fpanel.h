#pragma once

#include <zivereraz.h>

#include <atomic>
#include <cstdint>

class GuiGate;
class RemoteWindow;

// The front panel of the main window: its thread's body, run while running
// holds (the window clears it to stop the thread), with the open port
// written into port for the window's close.
class FrontPanel
{
public:
    FrontPanel(RemoteWindow &window, GuiGate &gate, std::atomic<bool> &running, KVHANDLE &port)
        : m_window(window), m_gate(gate), m_running(running), m_port(port)
    {
    }

    // The thread's body; with the panel disabled in the store it ends at
    // once (exit code -1).
    uint32_t run();
    // Shows one of the panel's screens.
    int setDefaultScreen(unsigned int screen);

private:
    RemoteWindow &m_window;
    GuiGate &m_gate;
    std::atomic<bool> &m_running;
    KVHANDLE &m_port;
};

// Entry of the front-panel thread; the argument is the window's FrontPanel.
uint32_t fpanelCallThread(void *frontPanel);
