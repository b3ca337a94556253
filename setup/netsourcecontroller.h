#pragma once

// The main window's network sources: the discovery results, the "IP Setup"
// command (IP video dialog or source list) and the web page. The window's
// side comes in at construction.

#include "ndiinfo.h"

#include <QStringList>

#include <functional>

class QSetupWindow;
class QWidget;

// What the controller needs of the main window.
class NetSourceWindow
{
public:
    virtual ~NetSourceWindow() = default;
    // Parent of the dialogs.
    virtual QWidget *widget() = 0;
    // Asks the window to reset the channel after the IP video dialog
    // reloaded its media.
    virtual void resetChannel() = 0;
    // Makes the next "Setup" return without opening the window (or not).
    virtual void setSkipSetup(bool skip) = 0;
    // Runs a set-up window with the connections and follow-up of "Setup".
    virtual void runSetupWindow(QSetupWindow &setup, const std::function<void()> &run) = 0;
    // Reopens the scope view's channel, when there is a view.
    virtual void reinitializeChannel() = 0;
};

class NetSourceController
{
public:
    explicit NetSourceController(NetSourceWindow &window) : m_window(window) {}

    // Adds the discovered names and sources not known yet.
    void addNdiStrings(const QStringList &list);
    void addNdiInfo(const QNdiInfoList &list);
    // "IP Setup": the IP video dialog on an IP board, else the source list.
    void ipSetup();
    // Opens the program's web page on the configured port.
    void openWebPage();

private:
    void useNetworkSource(const QString &text, const QStringList &recent);

    NetSourceWindow &m_window;
};
