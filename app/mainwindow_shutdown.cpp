// Main window shutdown in three stages: the quit request (onClose), the
// close handling (closeEvent) and the destructor, which runs after main has
// written back its configuration snapshot.
#include "mainwindow.h"

#include "audiometerctrl.h"
#include "audiorouting.h"
#include "boardchannel.h"
#include "boardgateway.h"
#include "controlbar.h"
#include "eventwidget.h"
#include "httpremote.h"
#include "keytable.h"
#include "mediacmdblock.h"
#include "ndithread.h"
#include "paneloptionscontroller.h"
#include "qtUIStream.h"
#include "scopeconfig.h"
#include "scopeview.h"
#include "settingsvmo.h"
#include "shaderconfig.h"
#include "splashframe.h"
#include "statusview.h"
#include "windowsides.h"

#include <felmar.h>
#include <zivereraz.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

// Takes the main window apart in steps that partly repeat each other, because a close can reach
// closeEvent without passing through onClose. onClose cuts signal connections and then asks for
// the close; closeEvent either puts it off or pauses the board, closes the view and ends the event
// loop; the destructor deletes the children and closes the channel. Members are tested for null
// before use and set to null after deletion, so a later step skips what an earlier one has
// released. Both closeEvent and the destructor shut m_guiGate before touching anything else.
constexpr int kPanelStopPolls = 100;
constexpr unsigned long kPanelPollMs = 10;
constexpr int kCloseAttempts = 5;
constexpr unsigned long kCloseRetryMs = 10;
// How often a deferred close asks again (a key command may hold a dialog open).
constexpr int kDeferredCloseMs = 100;
const char kPanelThreadName[] = "ViremoPanel";

// Called by closeEvent and again by the destructor, so the value gdwBoard holds at destruction is
// the one that stays in the settings.
void storeBoard()
{
    QSettingsVmo settings;
    settings.setValue(QStringLiteral("board"), gdwBoard);
}

// Takes the pointer by reference so that the caller's own member becomes null; a second call then
// returns at the first test.
template <typename T> void disconnectAndDelete(T *&object)
{
    if (!object)
        return;
    // The null arguments are Qt wildcards: every connection from this object's signals goes, so
    // nothing emitted during its deletion reaches a slot. Connections into the object end with the
    // delete itself.
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    delete object;
    object = nullptr;
}

void stopTimer(QTimer *&timer)
{
    if (!timer)
        return;
    timer->stop();
    disconnectAndDelete(timer);
}

} // namespace

// Needs a non-null m_scopeView, which onClose tests first. The string signatures are matched at
// run time: one that no longer fits the connect call still compiles but leaves the connection in
// place.
void MainWindow::disconnectScopeView()
{
    QScopeView *view = m_scopeView;
    disconnect(view, SIGNAL(doubleClick()), this, SLOT(onDoubleClick()));
    disconnect(view, SIGNAL(clicked(QPoint)), this, SLOT(onClicked(QPoint)));
    disconnect(view, SIGNAL(pixelChange(bool,Qt::KeyboardModifiers)), this,
               SLOT(onPixelChange(bool,Qt::KeyboardModifiers)));
    disconnect(view, SIGNAL(lineChange(bool,Qt::KeyboardModifiers)), this,
               SLOT(onLineChange(bool,Qt::KeyboardModifiers)));
    disconnect(view, SIGNAL(innerZoomOff()), this, SLOT(onInnerZoomOff()));
    disconnect(view, SIGNAL(pushAvSyncPos()), this, SLOT(onBoardTypeChanged()));
    disconnect(this, SIGNAL(takeScreenShot(int)), view, SLOT(onTakeScreenShot(int)));
}

// Both m_audioMeter and m_scopeView must be non-null here. The last two connections run from
// signal to signal, so the view's audioLineChanged is named with SIGNAL although it is the
// receiver.
void MainWindow::disconnectMeterPanel()
{
    disconnect(this, SIGNAL(dataLineChanged(int)), m_audioMeter, SLOT(onDataLineChanged(int)));
    disconnect(m_audioMeter, SIGNAL(audioLineChanged(int)), m_scopeView, SIGNAL(audioLineChanged(int)));
    disconnect(this, SIGNAL(audioLineChanged(int)), m_scopeView, SIGNAL(audioLineChanged(int)));
}

void MainWindow::onClose()
{
    MEDIACMD cmd = mediaCmdSet(MCV_VIDEO_ENCODE_FORMAT, m_videoEncodeFormat, MCMD_MASK_VALUE);
    SetMode(&cmd);

    if (m_scopeConfig)
        disconnect(m_scopeConfig, SIGNAL(scopeTypeChanged()), this, SLOT(onScopeTypeChanged()));
    if (m_repositionTimer)
        disconnect(m_repositionTimer, SIGNAL(timeout()), this, SLOT(onRepositionTimer()));
    if (m_scopeView) {
        disconnect(this, SIGNAL(resetChannel()), m_scopeView, SLOT(reinitializeChannel()));
        disconnect(this, SIGNAL(signalFormatSwitching()), m_scopeView, SLOT(onSignalFormatSwitching()));
        disconnect(this, SIGNAL(signalFormatSwitched()), m_scopeView, SLOT(onSignalFormatSwitched()));
        disconnect(this, SIGNAL(returnPressed()), m_scopeView, SIGNAL(returnPressed()));
    }
    if (m_checkSignalTimer)
        disconnect(m_checkSignalTimer, SIGNAL(timeout()), this, SLOT(onCheckSignal()));
    if (m_frameTimer)
        disconnect(m_frameTimer, SIGNAL(timeout()), this, SLOT(onUpdateFrame()));
    disconnect(this, SIGNAL(updateDisplayCount()), this, SLOT(onUpdateDisplayCount()));
    disconnect(this, SIGNAL(httpshowAudMeterV(int,int)), this, SLOT(showAudMeterV(int,int)));
    if (m_scopeView)
        disconnectScopeView();
    if (m_audioMeter && m_scopeView)
        disconnectMeterPanel();
    if (m_audioMeter) {
        disconnect(this, SIGNAL(dataPixelChanged(QPoint)), m_audioMeter, SLOT(onDataPixelChanged(QPoint)));
        disconnect(m_audioMeter, &QAudioMeterCtrl::loudnessCfgAcpt, this, &MainWindow::onLoudnessCfgAcpt);
        disconnect(m_audioMeter, &QAudioMeterCtrl::lineselect, this, &MainWindow::setLineSelect);
    }
    if (m_scopeView)
        disconnect(this, SIGNAL(audioPixelChanged(QPoint)), m_scopeView, SIGNAL(audioPixelChanged(QPoint)));
    // Qt delivers closeEvent before close() returns, so it already runs without the connections
    // cut above. A deferred close calls close() directly and does not come through onClose again.
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // First of all: nothing the remote threads queued runs from here on.
    m_guiGate.close();
    // Tearing the view down under a key command or a remote call that is
    // still using it (both may run the events of a busy GUI, where this
    // close arrives) would crash on their return.
    if (keyCommandRunning() || m_guiGate.callRunning()) {
        // Ignoring the event keeps the window open. The retry is bound to this window, so it
        // lapses if the window is destroyed first. Each retry passes the same test: a command that
        // holds a dialog for one second puts the close off about ten times.
        event->ignore();
        QTimer::singleShot(kDeferredCloseMs, this, &QWidget::close);
        return;
    }
    m_closing = true;
    // Logged once the close goes ahead, after any deferral above.
    ErrOut("Viremo closing");
    storeBoard();
    delete m_aboutFrame;
    m_aboutFrame = nullptr;
    // Repeats part of onClose for a close that did not come from there; disconnecting a connection
    // that is already gone does no harm.
    if (m_scopeView) {
        disconnect(this, SIGNAL(resetChannel()), m_scopeView, SLOT(reinitializeChannel()));
        disconnect(this, SIGNAL(signalFormatSwitching()), m_scopeView, SLOT(onSignalFormatSwitching()));
        disconnect(this, SIGNAL(signalFormatSwitched()), m_scopeView, SLOT(onSignalFormatSwitched()));
        disconnect(this, SIGNAL(returnPressed()), m_scopeView, SIGNAL(returnPressed()));
    }
    if (m_checkSignalTimer)
        disconnect(m_checkSignalTimer, SIGNAL(timeout()), this, SLOT(onCheckSignal()));
    if (m_frameTimer)
        disconnect(m_frameTimer, SIGNAL(timeout()), this, SLOT(onUpdateFrame()));
    if (m_ndiThread) {
        m_ndiThread->closing();
        QThreadNDI::release(m_ndiThread);
        // With the pointer null, the destructor does not call closing() a second time.
        m_ndiThread = nullptr;
    }

    // The pause goes out before the view gives up its channel; g_dChanInt itself stays open until
    // the destructor.
    MEDIACMD pause = mediaCmdOf(MCMD_PAUSE);
    SetMode(&pause);

    if (m_scopeView)
        m_scopeView->setChannel(nullptr);
    if (m_scopeConfig)
        m_scopeConfig->closing();
    if (m_audioRouting)
        m_audioRouting->closing();
    if (m_scopeView)
        m_scopeView->close();
    savePosition();
    event->accept();
    // Only asks the event loop to end; the child objects live on until the destructor deletes
    // them.
    QCoreApplication::quit();
}

// The front-panel thread gets a bounded time to see its run flag cleared;
// one that does not end is terminated.
void MainWindow::stopFrontPanel()
{
    if (m_fpanelThread == KVOS_INVALID_HANDLE || !m_fpanelRunning)
        return;
    m_fpanelRunning = false;
    // Starts as still active so that the loop runs at least once. With 100 polls of 10 ms each,
    // the wait lasts about one second at most.
    uint32_t code = KVOS_STILL_ACTIVE;
    for (int poll = 0; poll < kPanelStopPolls && code == KVOS_STILL_ACTIVE; ++poll) {
        QThread::msleep(kPanelPollMs);
        // A failed query counts as an ended thread, so the handle is then closed and the thread is
        // not terminated.
        if (!kvOSGetExitCodeThread(m_fpanelThread, &code, kPanelThreadName))
            code = 0;
    }
    if (code != KVOS_STILL_ACTIVE) {
        kvOSCloseThread(m_fpanelThread, kPanelThreadName);
    } else {
        ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "CAUTION(gen): %s\n\r",
                  "Unable to close thread, terminating (ViremoPanel)");
        kvOSTerminateThread(m_fpanelThread, 0, kPanelThreadName);
    }
    m_fpanelThread = KVOS_INVALID_HANDLE;
}

// Stops outside callers first, then timers, child objects, the channel and finally the logs.
// Deleting a child takes it off its Qt parent's list, so the base class destructor does not delete
// it again.
MainWindow::~MainWindow()
{
    // The server's threads reach the members below: they end first, and
    // none of them may be waiting for this thread then.
    m_guiGate.close();
    stopHttpRemote();
    waitForStillLoad();
    storeBoard();
    if (m_uiStreamCapture) {
        m_uiStreamCapture->close();
        disconnectAndDelete(m_uiStreamCapture);
    }
    // Both threads are told to close here but released only further down, after the timers and the
    // event view are gone.
    if (m_ndiThread)
        m_ndiThread->closing();
    if (m_uiStreamThread)
        m_uiStreamThread->closing();
    // The timers go before the views because onUpdateFrame and onCheckSignal work on the status
    // and scope views.
    stopTimer(m_frameTimer);
    stopTimer(m_checkSignalTimer);
    stopTimer(m_repositionTimer);
    disconnectAndDelete(m_eventView);
    delete m_aboutFrame;
    m_aboutFrame = nullptr;
    disconnect(this, nullptr, nullptr, nullptr);
    if (m_audioRouting) {
        disconnect(m_audioRouting, nullptr, nullptr, nullptr);
        m_audioRouting->hide();
        delete m_audioRouting;
        m_audioRouting = nullptr;
    }
    delete m_uiStreamThread;
    m_uiStreamThread = nullptr;
    QThreadNDI::release(m_ndiThread);
    m_ndiThread = nullptr;

    stopFrontPanel();

    disconnectAndDelete(m_controlBar);
    disconnectAndDelete(m_scopeConfig);
    disconnectAndDelete(m_optionGroup);
    disconnectAndDelete(m_audioMeter);
    disconnectAndDelete(m_shaderConfig);
    disconnectAndDelete(m_scopeView);
    disconnectAndDelete(m_statusView);
    // MainWindowRemote::hasScopeView() reads this global, so it answers false from here on.
    g_pScopeView = nullptr;
    g_pMainWindow = nullptr;
    setMainWindowInitialised(false);

    // The loop takes a zero handle as closed. A first attempt that succeeds costs one 10 ms sleep;
    // a handle that stays set gets five attempts, about 50 ms of sleep, and is then dropped below.
    for (int attempt = 0; g_dChanInt != 0 && attempt < kCloseAttempts; ++attempt) {
        avClose(&g_dChanInt);
        QThread::msleep(kCloseRetryMs);
    }
    g_dChanInt = 0;

    // Saving must come before closing the configuration. The logs close last, after stopFrontPanel
    // has had its chance to report a thread it had to terminate.
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    kvCFGClose(KVCFG_SHARED, 1);
    ErrLogClose();
    kvEventLog_Close();
}
