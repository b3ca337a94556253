#pragma once

// The front panel's view of the main window: every read and write runs on
// the GUI thread as a blocking-queued call that is refused (answering a
// fallback) once the program starts closing.

#include "fpanelhost.h"

class MainWindow;

class FPanelMainHost : public FPanelHost
{
public:
    explicit FPanelMainHost(MainWindow *window) : m_window(window) {}

    FPanelLayout layout() override;
    void setPanelCount(uint32_t count) override;
    void storeScopeType(int column, int row, int type) override;
    CFPSettingItem::BoolCallback boolCallback() const override;
    CFPSettingItem::IntCallback intCallback() const override;
    QObject *slotTarget() override;

private:
    MainWindow *m_window;
};
