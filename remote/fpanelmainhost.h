#pragma once

// The front panel's view of the main window's side. Writes run on the GUI
// thread through the window's gate, waiting as long as it is open.
// The layout, read on every pass, comes from a snapshot that the GUI thread
// refreshes when asked: a GUI thread that lags (software GL) then slows the
// panel's layout codes, never its keys and timecode.

#include "fpanelhost.h"

#include <QMutex>

#include <memory>

class GuiGate;
class RemoteWindow;

class FPanelMainHost : public FPanelHost
{
public:
    FPanelMainHost(RemoteWindow &window, GuiGate &gate) : m_window(window), m_gate(gate) {}

    FPanelLayout layout() override;
    void setPanelCount(uint32_t count) override;
    void storeScopeType(int column, int row, int type) override;
    CFPSettingItem::BoolCallback boolCallback() const override;
    CFPSettingItem::IntCallback intCallback() const override;
    QObject *slotTarget() override;

private:
    struct Snapshot {
        QMutex lock;
        FPanelLayout layout;
        bool pending = false; // a refresh is queued

    };
    RemoteWindow &m_window;
    GuiGate &m_gate;
    std::shared_ptr<Snapshot> m_snapshot = std::make_shared<Snapshot>();
};
