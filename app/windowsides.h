#pragma once

// The main window's side as each subsystem's controller sees it, and the
// controllers the window forwards its slots to. The window builds them at
// construction and hands each the members of its private part it needs;
// each calls the window's public slots for as long as the window lives.

#include "eventwindows.h"
#include "mainwindowmembers.h"
#include "main_fpanel.h"
#include "netsourcecontroller.h"
#include "panelscopetype.h"
#include "remotewindow.h"

class MainWindow;

class MainWindowRemote : public RemoteWindow
{
public:
    // panels and scopeConfig: the window's draw state and its scope
    // configuration window (null until init builds it).
    MainWindowRemote(MainWindow &window, const PanelDrawState &panels, QScopeConfig *const &scopeConfig);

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
    const PanelDrawState &m_panels;
    QScopeConfig *const &m_scopeConfig;
    PanelScopeType m_scopeType;
};

class MainWindowNetSources : public NetSourceWindow
{
public:
    // skipSetup: the window's flag for its next "Setup"; scopeView: its
    // scope view (null until init builds it).
    MainWindowNetSources(MainWindow &window, bool &skipSetup, QScopeView *const &scopeView)
        : m_window(window), m_skipSetup(skipSetup), m_scopeView(scopeView)
    {
    }

    QWidget *widget() override;
    void resetChannel() override;
    void setSkipSetup(bool skip) override;
    void runSetupWindow(QSetupWindow &setup, const std::function<void()> &run) override;
    void reinitializeChannel() override;

private:
    MainWindow &m_window;
    bool &m_skipSetup;
    QScopeView *const &m_scopeView;
};

struct WindowSides {
    WindowSides(MainWindow &window, MainWindowMembers &members);

    MainWindowRemote remote;
    MainWindowNetSources netWindow;
    NetSourceController netSources;
    EventWindows events;
    FrontPanel frontPanel;
};
