#pragma once

// The command target over the main window: status from what the GUI thread
// published, every change run on the GUI thread.

#include "httpcommand.h"

class MainWindow;

class HttpWindowTarget : public http::CommandTarget
{
public:
    explicit HttpWindowTarget(MainWindow *window) : m_window(window) {}

    int panelCount() override;
    uint32_t drawType(int panel) override;
    bool setScopeNumber(int count) override;
    bool setScope(int column, int row, const http::ScopeName *scope) override;
    bool menuValueBool(unsigned int id, int column, int row, bool value, bool &result) override;
    bool menuValueInt(unsigned int id, int column, int row, int value, int &result) override;
    bool menuButton(unsigned int id, int column, int row) override;
    bool setMonitorMode(int mode) override;
    QDir eventFilesDir() override;
    void showEventFileError(const QString &text) override;
    void postInput(const http::RemoteInput &input) override;

private:
    // Runs work on the GUI thread and republishes the status after it.
    bool onGui(const std::function<void()> &work);

    MainWindow *m_window;
};
