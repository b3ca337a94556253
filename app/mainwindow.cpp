// Main window construction, initialisation and the board channel.
#include "mainwindow.h"

#include "appfont.h"
#include "appglobals.h"
#include "audiochannelcount.h"
#include "audiometerctrl.h"
#include "audiorouting.h"
#include "boardchannel.h"
#include "boardgateway.h"
#include "colourchoice.h"
#include "connectbyname.h"
#include "controlbar.h"
#include "eventwidget.h"
#include "framedataview.h"
#include "lineselectedit.h"
#include "main_fpanel.h"
#include "mediacmdblock.h"
#include "ndithread.h"
#include "paneloptionscontroller.h"
#include "qtUIStream.h"
#include "scopeconfig.h"
#include "scopeview.h"
#include "settingsfile.h"
#include "settingsvmo.h"
#include "shaderconfig.h"
#include "startup.h"
#include "statusview.h"
#include "storenotices.h"
#include "transientnotice.h"
#include "uistreamconfig.h"
#include "httpremote.h"
#include "windowsides.h"

#include <felmar.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QTimer>

MainWindow *g_pMainWindow = nullptr;
QScopeView *g_pScopeView = nullptr;

namespace {

constexpr int kUpdateCheckDelayMs = 2500;
constexpr int kFullScreenDelayMs = 500;
constexpr int kRepositionIntervalMs = 100;
constexpr int kCheckSignalIntervalMs = 1000;
constexpr int kFrameIntervalMs = 50;
constexpr int kPanelIntensity = 64;
constexpr int kMinimumWidth = 1000;
constexpr int kMinimumHeight = 780;
constexpr QSize kDefaultSize(1280, 850);
constexpr int32_t kUncompressed = 128;   // video encode format the scopes need
constexpr int32_t kCompressionScope = 8192;
constexpr uint32_t kGetMask = MCMD_MASK_VALUES;
constexpr uint32_t kValueMask = MCMD_MASK_VALUE;

// Compression answers that the scopes cannot read and that are replaced.
bool compressionNeedsScopeFormat(int32_t compression)
{
    switch (compression) {
    case 1: case 2: case 4: case 8: case 16: case 64: case 128: case 256: case 512:
    case 1024: case 2048: case 4096: case 32768: case 65536: case 131072:
        return true;
    default:
        return false;
    }
}

int32_t askBoard(uint32_t valueId)
{
    MEDIACMD cmd = mediaCmdGet(valueId, kGetMask);
    if (g_dChanInt)
        avSetMode(&g_dChanInt, &cmd);
    return cmd.value;
}

} // namespace

MainWindow::MainWindow(QSplashFrame *, QWidget *parent) : QMainWindow(parent, Qt::WindowFlags())
{
    buildOptionController();
    qRegisterMetaType<QNdiInfoList>("QNdiInfoList");
    m_sides = std::make_unique<WindowSides>(*this, static_cast<MainWindowMembers &>(*this));
    m_videoEncodeFormat = kUncompressed;
    systemFontSize(this);

    m_audioRouting = new QAudioChannelsWidget(tr("Audio Routing"), this);
    m_audioRouting->hide();

    m_closing = false;
    loadAppFont();
    m_fullScreen = false;
    setWindowIcon(QIcon(QStringLiteral(":/image/Viremo.ico")));
    // The status poll rebuilds the title every second; until its first tick
    // the window carries the product's name.
    setWindowTitle(appname());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    applyStyle(true, false);
    installEventFilter(this);

    init(0);

    // The window's buttons and drop-downs act on the mouse only: one holding
    // the focus (the first one does when the window opens, another when a
    // layout hides the focused panel) would take the window's keys as its
    // own, Space as a click and a digit as a search, and the freeze or the
    // layout key would never come.
    for (QWidget *part : {static_cast<QWidget *>(m_audioMeter), static_cast<QWidget *>(m_controlBar),
                          static_cast<QWidget *>(m_scopeView)}) {
        if (!part)
            continue;
        for (QAbstractButton *button : part->findChildren<QAbstractButton *>())
            button->setFocusPolicy(Qt::NoFocus);
        for (QComboBox *list : part->findChildren<QComboBox *>())
            list->setFocusPolicy(Qt::NoFocus);
    }
    // A number field keeps the keyboard while it has it: its edit takes an
    // Alt+letter as text, and the monitor-mode keys would never reach the
    // window. Enter commits the number and hands the keys back.
    if (m_audioMeter)
        for (QLineSelectEdit *field : m_audioMeter->findChildren<QLineSelectEdit *>()) {
            field->installEventFilter(this);
            m_sideFields.append(field);
        }

    QSettingsVmo settings;
    if (settings.value(QStringLiteral("CheckForUpdates"), true).toBool())
        QTimer::singleShot(kUpdateCheckDelayMs, this, [this] { checkForUpdatesAuto(); });
    if (settings.value(QStringLiteral("UIStreamEnabled"), false).toBool()) {
        m_uiStreamCapture = new QUIStreamCapture(this);
        const UIStreamSettings stream = readUIStreamSettings(settings);
        m_uiStreamCapture->setResolution(stream.resolution);
        m_uiStreamCapture->setFrameRate(stream.frameRate);
        m_uiStreamCapture->setWidget(this);
        m_uiStreamCapture->open(stream.output);
    }
}

int MainWindow::init(uint32_t restart)
{
    m_initialised = 0;
    setMainWindowInitialised(false);
    m_guiGate.open(this);
    checkStoredPanelCount();
    checkStoredScopeTypes();
    {
        QSettingsVmo settings;
        gdwBoard = storedBoard(settings);
        gqstrNetworkAddress = settings.value(QStringLiteral("NetworkAddress")).toString();
    }

    m_panels.singleType = scopetype::Vector;
    m_followCountdown = 0;
    m_formatSwitchPending = false;
    m_panels.lineSelect = false;
    for (int i = 0; i < kPanelCount; ++i) {
        m_panels.update[i] = true;
        m_panels.type[i] = 0;
        m_panels.flags[i] = 0;
        m_panels.intensity[i] = kPanelIntensity;
    }
    m_windowWidth = 1280;
    m_windowHeight = 1024;
    m_scopeAreaWidth = 720;
    m_scopeAreaHeight = 486;

    avSetActiveBoard(gdwBoard);
    g_dwAudChan = audiochannels::mask(audiochannels::stored());

    if (g_dChanInt == 0) {
        openCaptureChannel();
        sendStartValues();
    }

    ctrlInit();

    m_lastSystemFormat = uint32_t(askBoard(MCV_SIGNAL_FORMAT));
    m_lastBitDepth = askBoard(MCV_BIT_DEPTH);

    // Every start and every preset load decode by the colour space the user
    // chose in the set-up window (a preset carries it), Auto and SDR until
    // one is chosen: the only colour space sent at start.
    colourchoice::send(colourchoice::stored());

    m_autoFollowInput = intViremo(QStringLiteral("AutoFollowInput"), 1);
    m_scopeVBlank = intViremo(QStringLiteral("ScopeVBlank"), 1);
    if (intViremo(QStringLiteral("StartMaximized"), 0) != 0)
        showMaximized();

    {
        QSettingsVmo settings;
        if (settings.contains(QStringLiteral("position"))) {
            // A hand-edited or foreign size or place never opens the window
            // off screen or larger than the screens (huge sizes crash the
            // window system's buffers).
            const QRect stored = settings.value(QStringLiteral("position")).toRect();
            const QRect fitted = fitToScreens(stored, availableScreenAreas(), kDefaultSize);
            if (fitted != stored)
                ErrFmtOut(ERRLEVEL_CAUTION, 0, 0, "Stored window position %d,%d %dx%d fitted to the screens: %d,%d %dx%d",
                          stored.x(), stored.y(), stored.width(), stored.height(), fitted.x(), fitted.y(),
                          fitted.width(), fitted.height());
            setGeometry(fitted);
        } else {
            resize(kDefaultSize);
            CenterOnScreen();
        }
        if (restart == 0) {
            if (g_openFullscreen || storedBool(settings, QStringLiteral("fullscreen"), false))
                QTimer::singleShot(kFullScreenDelayMs, this, &MainWindow::delayedFullScreen);
            else if (g_openMaximized)
                showMaximized();
        }
    }

    if (!m_controlBar) {
        m_controlBar = new QControlBar(this);
        m_scopeConfig = new QScopeConfig(tr("Scope Config"), this);
        m_scopeConfig->hide();
        checkDisplayCount();
        connectByName(m_scopeConfig, SIGNAL(scopeTypeChanged()), this, SLOT(onScopeTypeChanged()));
        m_shaderConfig = new QShaderConfig(this);
        m_shaderConfig->hide();
    }

    // The encode format and compression the scopes read; the board's own
    // encode format is given back when the user quits.
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_SCOPE_VBLANK, kValueMask);
    cmd.value = m_scopeVBlank;
    SetMode(&cmd);
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = kValueMask;
    cmd.valueId = MCV_VIDEO_ENCODE_FORMAT;
    cmd.value = m_videoEncodeFormat;
    SetMode(&cmd);
    m_videoEncodeFormat = cmd.value;
    if (m_videoEncodeFormat != kUncompressed) {
        cmd.command = MCMD_SET_VALUE;
        cmd.validMask = kValueMask;
        cmd.value = kUncompressed;
        SetMode(&cmd);
        cmd.validMask = kValueMask;
        cmd.valueId = MCV_CONFIG_SWITCH;
        cmd.value = 1;
        SetMode(&cmd);
    }
    cmd.command = MCMD_GET_VALUE;
    cmd.validMask = kValueMask;
    cmd.valueId = MCV_COMPRESSION_TYPE;
    SetMode(&cmd);
    if (compressionNeedsScopeFormat(cmd.value)) {
        cmd.command = MCMD_SET_VALUE;
        cmd.validMask = kValueMask;
        cmd.value = kCompressionScope;
        SetMode(&cmd);
    }

    if (m_eventView && restart == 1)
        delete m_eventView;
    m_eventView = nullptr;

    if (restart == 1) {
        askBoard(MCV_IP_VIDEO_TYPE);
        if (!m_ndiThread)
            m_ndiThread = new QThreadNDI(this);
    } else {
        m_scopeView->setGLVideo();
        askBoard(MCV_IP_VIDEO_TYPE);
        if (m_ndiThread) {
            m_ndiThread->closing();
            QThreadNDI::release(m_ndiThread);
        }
        m_ndiThread = new QThreadNDI(this);
    }

    if (m_uiStreamThread) {
        m_uiStreamThread->closing();
        delete m_uiStreamThread;
    }
    m_uiStreamThread = new QThreadUIStream(this);

    if (restart == 0) {
        m_fpanelRunning = true;
        m_fpanelThread = KVOS_INVALID_HANDLE;
        m_fpanelThreadId = 0;
        m_fpanelPort = KVOS_INVALID_HANDLE;
        m_httpRemote = startHttpRemote(m_sides->remote, m_guiGate, this);
        m_httpRemote->startServer();
        // Whatever the cause, the user learns that nothing answers the
        // remote's address, not only the log: at the first turn of the
        // event loop, when the window is shown and its scope area laid out
        // (a window never shown gets no notice).
        const QString remoteOff = HttpRemote::offReason();
        if (!remoteOff.isEmpty())
            QTimer::singleShot(0, this, [this, remoteOff] {
                if (isVisible())
                    showNotice(tr("Remote control off: %1").arg(remoteOff));
            });
        m_fpanelThread = kvOSCreateThread(nullptr, 0, fpanelCallThread, &m_sides->frontPanel, 0,
                                          &m_fpanelThreadId, "fpanelScope");
        m_repositionTimer = new QTimer(this);
        m_repositionTimer->setInterval(kRepositionIntervalMs);
        connectByName(m_repositionTimer, SIGNAL(timeout()), this, SLOT(onRepositionTimer()));
        m_repositionTimer->start();
        connectByName(this, SIGNAL(updateDisplayCount()), this, SLOT(onUpdateDisplayCount()));
        connectByName(this, SIGNAL(updateDisplayConfig(int)), this, SLOT(onUpdateDisplayConfig(int)),
                      Qt::QueuedConnection);
    }
    // Every init runs this; the unique connection keeps it to one.
    connectByName(this, SIGNAL(httpshowAudMeterV(int,int)), this, SLOT(showAudMeterV(int,int)),
                  Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));

    if (!m_storeNotices)
        m_storeNotices = new StoreNotices([this](const QString &text) { showNotice(text); },
                                          TransientNotice::kShownMs, this);

    setMinimumSize(kMinimumWidth, kMinimumHeight);
    reposition();
    m_initialised = 1;
    setMainWindowInitialised(true);
    return 0;
}

// Starting values of a newly opened channel: video delay, genlock source and
// mode word. SetMode drops them when the open failed.
void MainWindow::sendStartValues()
{
    sendChannelStartValues(gdwFramesToDelayVideo, kStartGenlock | kStartModeWord);
}

void MainWindow::connectScopeView()
{
    QScopeView *view = m_scopeView;
    connectByName(view, SIGNAL(doubleClick()), this, SLOT(onDoubleClick()));
    connectByName(view, SIGNAL(clicked(QPoint)), this, SLOT(onClicked(QPoint)));
    connectByName(view, SIGNAL(pixelChange(bool,Qt::KeyboardModifiers)), this,
                  SLOT(onPixelChange(bool,Qt::KeyboardModifiers)));
    connectByName(view, SIGNAL(lineChange(bool,Qt::KeyboardModifiers)), this,
                  SLOT(onLineChange(bool,Qt::KeyboardModifiers)));
    connectByName(view, SIGNAL(innerZoomOff()), this, SLOT(onInnerZoomOff()));
    connectByName(view, SIGNAL(pushAvSyncPos()), this, SLOT(onBoardTypeChanged()));
    connectByName(this, SIGNAL(resetChannel()), view, SLOT(reinitializeChannel()));
    connectByName(this, SIGNAL(signalFormatSwitching()), view, SLOT(onSignalFormatSwitching()));
    connectByName(this, SIGNAL(signalFormatSwitched()), view, SLOT(onSignalFormatSwitched()));
    connectByName(this, SIGNAL(returnPressed()), view, SIGNAL(returnPressed()));
    // The full-screen menu's Freeze freezes as Space does; its check mark is
    // brought up to date whenever the menu opens.
    if (QAction *freeze = view->freezeAction()) {
        connect(freeze, &QAction::triggered, this, &MainWindow::pressFreeze);
        for (QWidget *holder : freeze->associatedWidgets())
            if (auto *menu = qobject_cast<QMenu *>(holder))
                connect(menu, &QMenu::aboutToShow, this, &MainWindow::showFreezeState);
    }
}

void MainWindow::ctrlInit()
{
    if (!m_scopeView) {
        m_scopeView = new QScopeView(this);
        connectScopeView();
        g_pScopeView = m_scopeView;
        g_pMainWindow = this;
        connectByName(this, SIGNAL(takeScreenShot(int)), m_scopeView, SLOT(onTakeScreenShot(int)));
        m_statusView = new QStatusView(m_scopeView, this);
    }

    MEDIACMD cmd = mediaCmdGet(MCV_TC_TYPE, 0);
    if (SetMode(&cmd) != -1)
        m_statusView->setALLTcType(cmd.value);
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask |= MCMD_MASK_VALUES | MCMD_VALID_INDEX;
    cmd.valueId = MCV_PANEL_QUALITY;
    cmd.value = 60;
    cmd.value2 = 30;
    SetMode(&cmd);

    if (!m_optionGroup) {
        m_optionGroup = new QControlGroup(false, this);
        m_optionGroup->setChannel(reinterpret_cast<void *>(g_dChanInt));
        m_optionGroup->hide();
        m_audioMeter = new QAudioMeterCtrl(this);
        m_audioMeter->setAudioChannels(audiochannels::stored());
        if (QFrameDataWidget *data = m_scopeView->frameData()) {
            m_audioMeter->m_frameWidth = data->frameWidth();
            m_audioMeter->m_frameHeight = data->frameHeight();
        }
        m_scopeView->setAudioMon(intViremo(QStringLiteral("AudioPair"), 0));
        connectByName(this, SIGNAL(dataLineChanged(int)), m_audioMeter, SLOT(onDataLineChanged(int)));
        connectByName(m_audioMeter, SIGNAL(audioLineChanged(int)), m_scopeView,
                      SIGNAL(audioLineChanged(int)));
        connectByName(this, SIGNAL(audioLineChanged(int)), m_scopeView, SIGNAL(audioLineChanged(int)));
        connectByName(this, SIGNAL(dataPixelChanged(QPoint)), m_audioMeter,
                      SLOT(onDataPixelChanged(QPoint)));
        connectByName(this, SIGNAL(audioPixelChanged(QPoint)), m_scopeView,
                      SIGNAL(audioPixelChanged(QPoint)));
        connect(m_audioMeter, &QAudioMeterCtrl::loudnessCfgAcpt, this, &MainWindow::onLoudnessCfgAcpt);
        // One picture line is a faint trace at the panels' own intensity.
        connect(m_audioMeter, &QAudioMeterCtrl::lineselect, this, &MainWindow::setLineSelect);

        m_checkSignalTimer = new QTimer(this);
        m_checkSignalTimer->setInterval(kCheckSignalIntervalMs);
        connectByName(m_checkSignalTimer, SIGNAL(timeout()), this, SLOT(onCheckSignal()));
        m_frameTimer = new QTimer(this);
        m_frameTimer->setInterval(kFrameIntervalMs);
        connectByName(m_frameTimer, SIGNAL(timeout()), this, SLOT(onUpdateFrame()));
        m_checkSignalTimer->start();
        m_frameTimer->start();
    }

    MEDIACMD record = mediaCmdValue(MCMD_SET_VALUE, MCV_DRAW_RECORD, MCMD_VALID_EXTRA1);
    record.extra1 = int32_t(doubleViremo(QStringLiteral("mag"), 1.0) * 1000);
    SetMode(&record);
}
