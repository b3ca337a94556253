#pragma once

// The main window's private part: its data members, kept apart from the
// window's slots so that they are reached only by the window's own files,
// by the collaborators the window hands them to at construction, and by
// white-box tests (mainwindow.h names the friend). The window inherits it
// privately.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>

#include "guigate.h"
#include "paneldrawstate.h"
#include "zivereraz.h"

class HttpRemote;
class QAudioChannelsWidget;
class QAudioMeterCtrl;
class QControlGroup;
class QControlBar;
class QEventView;
class QImageButton;
class QScopeConfig;
class QScopeView;
class QShaderConfig;
class QSplashFrame;
class QStatusView;
class QThread;
class QThreadNDI;
class QThreadUIStream;
class QTimer;
class QUIStreamCapture;
class StoreNotices;
class TransientNotice;
struct WindowSides;

struct MainWindowMembers {
    // The per-panel draw state: the scope layout's option controller works
    // on it; the HTTP interface and the front panel read it.
    PanelDrawState m_panels;
    QScopeConfig *m_scopeConfig = nullptr;
    int m_autoFollowInput = 0;
    int m_followCountdown = 0;
    uint32_t m_lastSystemFormat = 0;
    bool m_inputPresent = true; // as the last frame poll saw it
    bool m_lossLogged = false;  // the present loss of input is in the event log
    int m_lastBitDepth = 0;
    bool m_formatSwitchPending = false;
    int m_scopeVBlank = 1;
    QSplashFrame *m_aboutFrame = nullptr;
    QTimer *m_repositionTimer = nullptr;
    int m_repositionCountdown = 0;
    QRect m_normalGeometry{0, 0, 320, 240};
    bool m_normalGeometryKnown = false;  // m_normalGeometry was taken from the window
    QImageButton *m_showSidebarButton = nullptr;  // shown while the column is hidden
    TransientNotice *m_notice = nullptr;          // made at the first notice
    StoreNotices *m_storeNotices = nullptr;       // what the settings stores could not do
    int m_videoEncodeFormat = 128;
    bool m_wasMaximized = false;
    bool m_fullScreen = false;
    int64_t m_windowWidth = 320;
    int64_t m_windowHeight = 240;
    int64_t m_scopeAreaWidth = 720;
    int64_t m_scopeAreaHeight = 486;
    QScopeView *m_scopeView = nullptr;
    QStatusView *m_statusView = nullptr;
    QAudioMeterCtrl *m_audioMeter = nullptr;
    QControlGroup *m_optionGroup = nullptr;
    QTimer *m_checkSignalTimer = nullptr;
    QTimer *m_frameTimer = nullptr;
    bool m_closing = false;
    // The side column's number fields (Line Sel): committing one gives the
    // keys back to the window.
    QList<QObject *> m_sideFields;
    GuiGate m_guiGate;
    QControlBar *m_controlBar = nullptr;
    QShaderConfig *m_shaderConfig = nullptr;
    QEventView *m_eventView = nullptr;
    std::atomic<bool> m_fpanelRunning{false};
    KVHANDLE m_fpanelThread = KVOS_INVALID_HANDLE;
    uint32_t m_fpanelThreadId = 0;
    KVHANDLE m_fpanelPort = KVOS_INVALID_HANDLE;
    QAudioChannelsWidget *m_audioRouting = nullptr;
    int m_initialised = 0;
    QThreadNDI *m_ndiThread = nullptr;
    QThreadUIStream *m_uiStreamThread = nullptr;
    QUIStreamCapture *m_uiStreamCapture = nullptr;
    // Clock of the update check's day (time() unless a test sets another).
    std::time_t (*m_updateClock)() = [] { return std::time(nullptr); };
    // Folder last chosen in a preset dialog this run; empty at start.
    QString m_presetFolder;
    // Set to make the next showSetup return without opening the window.
    bool m_skipSetup = false;
    // Grab paths handed to the board this run: two grabs in one second
    // must not share a file.
    QSet<QByteArray> m_grabPaths;
    // The board reading a still frame off the GUI thread; null while none is.
    QThread *m_stillLoad = nullptr;
    // The subsystems' controllers the slots forward to (app/windowsides.h),
    // and the HTTP remote from the first init on.
    std::unique_ptr<WindowSides> m_sides;
    HttpRemote *m_httpRemote = nullptr;
};
