#pragma once

// The main window's side as each subsystem's controller sees it, and the
// controllers the window forwards its slots to. The window builds them at
// construction; each holds the window for as long as the window lives.

#include "eventwindows.h"
#include "main_fpanel.h"
#include "netsourcecontroller.h"
#include "panelscopetype.h"
#include "remotewindow.h"

class MainWindow;

class MainWindowRemote : public RemoteWindow
{
public:
    explicit MainWindowRemote(MainWindow &window);

    QWidget *widget() override;
    QObject *slotTarget() override;
    int displayCount() const override;
    uint32_t panelType(int panel) const override;
    void setDisplayCount(int count) override;
    void applyDisplayCount(int count) override;
    void selectQuadrant(int column, int row) override;
    void showData() override;
    void storeScopeType(int column, int row, int type) override;
    void showScope(int column, int row, const char *slot) override;
    bool menuValueBool(unsigned int id, int column, int row, bool value) override;
    int menuValueInt(unsigned int id, int column, int row, int value) override;
    void menuButtonClicked(unsigned int id, int column, int row) override;
    MenuBoolFunction menuBoolFunction() const override;
    MenuIntFunction menuIntFunction() const override;
    bool hasScopeView() const override;
    void signalShot(int slot) override;

private:
    MainWindow &m_window;
    PanelScopeType m_scopeType;
};

class MainWindowNetSources : public NetSourceWindow
{
public:
    explicit MainWindowNetSources(MainWindow &window) : m_window(window) {}

    QWidget *widget() override;
    void resetChannel() override;
    void setSkipSetup(bool skip) override;
    void runSetupWindow(QSetupWindow &setup, const std::function<void()> &run) override;
    void reinitializeChannel() override;

private:
    MainWindow &m_window;
};

struct WindowSides {
    explicit WindowSides(MainWindow &window);

    MainWindowRemote remote;
    MainWindowNetSources netWindow;
    NetSourceController netSources;
    EventWindows events;
    FrontPanel frontPanel;
};
