// The main window's slots of the network sources, the event viewer and the
// remote fronts: each forwards to its subsystem's controller.
#include "mainwindow.h"

#include "httpremote.h"
#include "menuvalues.h"
#include "quadrantstore.h"
#include "scopeconfig.h"
#include "scopeview.h"
#include "windowsides.h"

namespace {

// Connects the main window with the controllers for remote control, network sources, events and
// the front panel. WindowSides builds two adapters, which turn controller requests into calls on
// the window, and hands them to the controllers that need them. In the other direction, the
// window's slots pass their calls on through m_sides, which must exist by then because they do not
// test it. The scope objects and the HTTP remote may be absent and are tested on use.
constexpr unsigned int kNoRemote = 0xFFFFFFFFu;

} // namespace

MainWindowRemote::MainWindowRemote(MainWindow &window, const PanelDrawState &panels,
                                   QScopeConfig *const &scopeConfig)
    : m_window(window), m_panels(panels), m_scopeConfig(scopeConfig), m_scopeType(&window)
{
}

QWidget *MainWindowRemote::widget()
{
    return &m_window;
}

QObject *MainWindowRemote::slotTarget()
{
    return &m_window;
}

int MainWindowRemote::displayCount() const
{
    return m_panels.displayCount;
}

uint32_t MainWindowRemote::panelType(int panel) const
{
    // A panel outside 0 to kPanelCount - 1 answers 0 instead of reading beyond the array; -1 and
    // kPanelCount both do.
    return panel >= 0 && panel < kPanelCount ? m_panels.type[panel] : 0;
}

void MainWindowRemote::setDisplayCount(int count)
{
    // The configuration gets the new count before the signal goes out, so a directly connected
    // slot finds it there. Without a configuration the signal is still emitted.
    if (m_scopeConfig)
        m_scopeConfig->setDisplayCount(count);
    emit m_window.updateDisplayCount();
}

void MainWindowRemote::applyDisplayCount(int count)
{
    m_window.onUpdateDisplayConfig(count);
}

void MainWindowRemote::selectQuadrant(int column, int row)
{
    if (m_scopeConfig)
        m_scopeConfig->onScopeClicked(column, row);
}

void MainWindowRemote::showData()
{
    m_window.showData();
}

void MainWindowRemote::storeScopeType(int column, int row, int type)
{
    QuadrantStore::storeType(column, row, type);
}

void MainWindowRemote::showScope(int column, int row, const char *slot)
{
    m_scopeType.show(column, row, slot);
}

bool MainWindowRemote::menuValueBool(unsigned int id, int column, int row, bool value)
{
    return m_window.menuValueBool(id, column, row, value);
}

int MainWindowRemote::menuValueInt(unsigned int id, int column, int row, int value)
{
    return m_window.menuValueInt(id, column, row, value);
}

void MainWindowRemote::menuButtonClicked(unsigned int id, int column, int row)
{
    m_window.menuButtonClicked(id, column, row);
}

RemoteWindow::MenuBoolFunction MainWindowRemote::menuBoolFunction() const
{
    // Hands out the function itself, not a value, so the caller can call it later without this
    // adapter.
    return gMenuValueBool;
}

RemoteWindow::MenuIntFunction MainWindowRemote::menuIntFunction() const
{
    return gMenuValueInt;
}

bool MainWindowRemote::hasScopeView() const
{
    return g_pScopeView != nullptr;
}

void MainWindowRemote::signalShot(int slot)
{
    m_window.signalShot(slot);
}

QWidget *MainWindowNetSources::widget()
{
    return &m_window;
}

void MainWindowNetSources::resetChannel()
{
    // Reaches the scope view through the window's signal, whereas reinitializeChannel() below
    // calls the view directly.
    emit m_window.resetChannel();
}

void MainWindowNetSources::setSkipSetup(bool skip)
{
    m_skipSetup = skip;
}

void MainWindowNetSources::runSetupWindow(QSetupWindow &setup, const std::function<void()> &run)
{
    m_window.runSetupWindow(setup, run);
}

void MainWindowNetSources::reinitializeChannel()
{
    if (m_scopeView)
        m_scopeView->reinitializeChannel();
}

// C++ builds members in the order the class declares them, not the order listed here. So remote
// must be declared before frontPanel, and netWindow before netSources, which take them as
// arguments.
WindowSides::WindowSides(MainWindow &window, MainWindowMembers &members)
    : remote(window, members.m_panels, members.m_scopeConfig),
      netWindow(window, members.m_skipSetup, members.m_scopeView), netSources(netWindow),
      events(members.m_eventView, &window, CheckIsWithinDesktop),
      frontPanel(remote, members.m_guiGate, members.m_fpanelRunning, members.m_fpanelPort)
{
}

RemoteWindow &MainWindow::remoteSide()
{
    return m_sides->remote;
}

void MainWindow::onNewNdiStrings(QStringList list)
{
    m_sides->netSources.addNdiStrings(list);
}

void MainWindow::onNewNdiInfo(QNdiInfoList list)
{
    m_sides->netSources.addNdiInfo(list);
}

void MainWindow::onIpSetup()
{
    m_sides->netSources.ipSetup();
}

void MainWindow::onWebVmo()
{
    // A true answer from explainOff ends the slot; the page opens only on false.
    if (!HttpRemote::explainOff(this))
        m_sides->netSources.openWebPage();
}

void MainWindow::onEvents()
{
    m_sides->events.open();
}

void MainWindow::loadEvents()
{
    m_sides->events.load();
}

unsigned int MainWindow::httpCallback(char *request, char *&reply)
{
    // Without a remote the answer is 0xFFFFFFFF and reply is left untouched.
    return m_httpRemote ? m_httpRemote->httpCallback(request, reply) : kNoRemote;
}

unsigned int MainWindow::mcmdhttpSetMode(void *context, MEDIACMD *cmd)
{
    return m_httpRemote ? m_httpRemote->mcmdhttpSetMode(context, cmd) : kNoRemote;
}

uint32_t MainWindow::fpanelThread()
{
    // Returns only when run() does. The controller was built with m_fpanelRunning, the flag
    // stopFrontPanel() clears before it waits for the thread to end.
    return m_sides->frontPanel.run();
}

int MainWindow::fpanleSetDefaultScreen(unsigned int screen)
{
    return m_sides->frontPanel.setDefaultScreen(screen);
}
