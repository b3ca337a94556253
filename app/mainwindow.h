#pragma once

// The program's one top-level window and its composition root: it builds
// the subsystems' controllers (panel options in layout/, the remote fronts in
// remote/, the network sources in setup/, the event windows in events/) and
// hands each the state and the GUI hand-over it needs. Its slots keep their
// names and forward to those controllers; nothing below app/ includes this
// header.
//
// Threads: everything runs on the GUI thread except what the HTTP server's
// and the front panel's threads call (the httpCallback/mcmdhttpSetMode
// forwarders, signalShot, the menu values and the show slots); those reach
// the window through queued signals or the operations their own files lock.

#include <functional>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>

#include <hkxrecords.h>
#include <mediacmd.h>

#include <cstdint>
#include <memory>

#include "controlgroup.h"
#include "mainwindowmembers.h"
#include "ndiinfo.h"
#include "screenfit.h"

class QKeyEvent;
class PanelOptionsController;
class PanelOptionsShell;
class QScopeView;
class QSetupWindow;
class QSplashFrame;
class RemoteWindow;

typedef uint32_t DWORD;

// Number of scope panels the view can show at once.
inline constexpr int kPanelCount = PanelDrawState::kPanels;

// The window's data members are its private part (mainwindowmembers.h): the
// window's own files use them, the collaborators it builds get the ones they
// need at construction, and white-box tests reach them through the friend.
class MainWindow : public QMainWindow, private MainWindowMembers
{
    friend struct MainWindowInside;

    Q_OBJECT
public:
    MainWindow(QSplashFrame *splash, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Construction and board channel.
    int init(uint32_t restart);
    void ctrlInit();

    // Layout and geometry.
    QRect rcMeter() const;
    QRect rcScope() const;
    QRect rcStatus() const;
    QRect rcControls() const;
    QRect rcControlBar() const;
    bool isEditType(QObject *object);
    void applyStyle(bool own, bool children);
    void savePosition();
    // Remembers the window's place outside full screen and maximised state.
    void keepNormalGeometry();
    void CenterOnScreen();
    void updateDimness();
    static int typeFlag(QControlGroup::Control type);

    // Panel count and scope types.
    bool checkDisplayCount();
    void setDisplayType(int panel, int column, int row);
    void showQuads(int count);

    // Key commands.
    int kvKeyCommand(int key, Qt::KeyboardModifiers modifiers, QWidget *widget);
    int kvKeyCommand(QKeyEvent *event, QWidget *widget);

    // Status polling and input following.
    QString appname();
    QString signalDesc();
    QString systemDesc();
    QString appDesc();

    // Update check.
    void checkForUpdatesAuto();

    // Tool windows.
    void loadEvents();

    // Frame grabs and screenshots for other threads.
    void signalShot(int slot);

    // Menu values, shared with the front panel and the HTTP interface.
    bool menuValueBool(unsigned int id, int column, int row, bool value);
    int menuValueInt(unsigned int id, int column, int row, int value);
    float menuValueFloat(unsigned int id, int column, int row, float value);
    void menuButtonClicked(unsigned int id, int column, int row);

    // Remote control.
    unsigned int httpCallback(char *request, char *&reply);
    unsigned int mcmdhttpSetMode(void *context, MEDIACMD *cmd);
    uint32_t fpanelThread();
    int fpanleSetDefaultScreen(unsigned int screen);
    // The hand-over of the HTTP and front-panel threads to the GUI thread:
    // open from init until the close begins.
    GuiGate &guiGate() { return m_guiGate; }
    // The window as the remote fronts see it.
    RemoteWindow &remoteSide();

signals:
    void resetChannel();
    void signalFormatSwitching();
    void signalFormatSwitched();
    void returnPressed();
    void dataLineChanged(int line);
    void audioLineChanged(int line);
    void dataPixelChanged(QPoint point);
    void audioPixelChanged(QPoint point);
    void takeScreenShot(int slot);
    void takeScreenShot();
    bool updateDisplayCount();
    void updateDisplayConfig(int count);
    void httpshowAudMeterV(int column, int row);

public slots:
    // Presets.
    void savePreset();
    void loadPreset();
    void loadDefaultPreset(char const *name);
    void saveDefaultPreset(char const *name);
    int LoadScopePreset(char *path);
    void SaveScopePreset(char *path);

    // Panel count and scope types.
    void onUpdateDisplayCount();
    void onUpdateDisplayConfig(int count);
    void updateCount();
    void showPicture(int column, int row);
    void showVector(int column, int row);
    void showWave(int column, int row);
    void showWaveRGB(int column, int row);
    void showHistogram(int column, int row);
    void showGamut(int column, int row);
    void showS2Timing(int column, int row);
    void showStatus(int column, int row);
    void showAudVector(int column, int row);
    void showAudPhase(int column, int row);
    void showAudHisto(int column, int row);
    void showAudWave(int column, int row);
    void showAncMonitor(int column, int row);
    void showAudMeterT(int column, int row);
    void showAudMeterV(int column, int row);
    void showAudMeterL(int column, int row);
    void showAudSpectrum(int column, int row);
    void showYCbCrVector(int column, int row);
    void showChannelPlot(int column, int row);
    void showYCPeak(int column, int row);
    void showLumaQVector(int column, int row);
    void show3DColourCube(int column, int row);
    void showLumaPeak(int column, int row);
    void showBarGamut(int column, int row);
    void showStreamInfo(int column, int row);
    void showLipSync(int column, int row);
    void showPicture();
    void showVector();
    void showWave();
    void showWaveRGB();
    void showHistogram();
    void showGamut();
    void showS2Timing();
    void showStreamInfo();
    void showLipSync();
    void showYCbCrVector();
    void showChannelPlot();
    void showYCPeak();
    void showLumaPeak();
    void showBarGamut();
    void showLumaQVector();
    void show3DColourCube();
    void showData();
    void showScope();
    void showSetup();
    // Runs a set-up window through `run` with the connections and the
    // follow-up (meters, caption decoding, proc-amp buttons) of "Setup".
    void runSetupWindow(QSetupWindow &setup, const std::function<void()> &run);
    void toggleUpdateAVHal(int panel, bool on);
    void setScaled(bool scaled);
    void setAudioScale();
    void resetFreezeAndLineSel();
    // The set-up's "Transfer": the waveforms' PQ scale on for PQ, off else.
    void choosePqScale(bool on);

    // Status polling.
    void updateFrameInfo(FRAME_INFO info);
    void onUpdateFrame();
    void LogSignalChange(unsigned int oldFormat, unsigned int newFormat);
    void onCheckSignal();

    // Option slots of the scope layout (column, row, value).
    void toggleGraticule(int column, int row, bool on);
    void toggleLines(int column, int row, bool on);
    void toggleMarks100(int column, int row, bool on);
    void toggleMarks75(int column, int row, bool on);
    void toggleYCbMarks100(int column, int row, bool on);
    void toggleAngleMarker(int column, int row, bool on);
    void toggleSkinTone(int column, int row, bool on);
    void toggleLumaStick(int column, int row, bool on);
    void toggleParade(int column, int row, bool on);
    void toggleScopeWhite(int column, int row, bool on);
    void toggleShowIllegal(int column, int row, bool on);
    void toggleOnlyLuma(int column, int row, bool on);
    void toggleRgbHistogram(int column, int row, bool on);
    void toggleHsv(int column, int row, bool on);
    void toggleSpectra(int column, int row, bool on);
    void toggleOverlap(int column, int row, bool on);
    void toggleColor(int column, int row, bool on);
    void toggleLowpass(int column, int row, bool on);
    void toggleOverlay(int column, int row, bool on);
    void toggleST2084(int column, int row, bool on);
    void toggleTri601(int column, int row, bool on);
    void toggleTri709(int column, int row, bool on);
    void toggleTri2020(int column, int row, bool on);
    void toggleTriP3(int column, int row, bool on);
    void toggleTriACESAP0(int column, int row, bool on);
    void toggleTriACESAP1(int column, int row, bool on);
    void toggleTriARRIWIDEGAMUT3(int column, int row, bool on);
    void toggleTriBMDWIDEGAMUT5(int column, int row, bool on);
    void toggleTriDAVINCIWIDEGAMUT(int column, int row, bool on);
    void toggleTriCANONCINEMAGAMUT(int column, int row, bool on);
    void toggleTriVGAMUT(int column, int row, bool on);
    void toggleTriREDWIDEGAMUTRGB(int column, int row, bool on);
    void toggleTriSGAMUT(int column, int row, bool on);
    void toggleTriPROPHOTORGB(int column, int row, bool on);
    void toggleTriADOBERGB(int column, int row, bool on);
    void toggleChromaticityInvert(int column, int row, bool on);
    void toggleChromaticityBlack(int column, int row, bool on);
    void trackIntensity(int column, int row, int value);
    void trackQuality(int column, int row, int value);
    void trackGratBrightness(int column, int row, int value);
    void trackIntensity(int value);
    void trackQuality(int value);
    void trackGratBrightness(int value);
    void toggleTitleSafe(int column, int row, bool on);
    void toggleActionSafe(int column, int row, bool on);
    void togglePictureSafe(int column, int row, bool on);
    void toggleGraphicSafe(int column, int row, bool on);
    void toggleActiveRegion(int column, int row, bool on);
    void toggleLockPanZoom(int column, int row, bool on);
    void toggle8BitProcessing(int column, int row, bool on);
    void toggleLissajousxy(int column, int row, bool on);
    void toggleLissajous(int column, int row, bool on);
    void togglePolar(int column, int row, bool on);
    void toggleAmpLinear(int column, int row, bool on);
    void toggleAmpLog(int column, int row, bool on);
    void toggleScaleLinear(int column, int row, bool on);
    void toggleScaleSqrt(int column, int row, bool on);
    void toggleScaleCbrt(int column, int row, bool on);
    void toggleScaleLog(int column, int row, bool on);
    void toggleScaleRLog(int column, int row, bool on);
    void toggleFullScale(int column, int row, bool on);
    void toggleZoom(int column, int row, float zoom);
    void toggleHistoType(int column, int row, int type);
    void toggleHistoTarget(int column, int row, int value);
    void toggleHSShowCurve(int column, int row, bool on);
    void toggleWaveMvScope(int column, int row, int value);
    void toggleWaveNITSScope(int column, int row, int value);
    void toggleWaveHiLoX2(int column, int row, int value);
    void toggleAudMeterVType(int column, int row, int value);
    void toggleAudMeterConfig(int column, int row, int value);
    void toggleAudMeterOffset(int column, int row, int value);
    void toggleAudMeterTScale(int column, int row, int value);
    void toggleAudSpecWindow(int column, int row, int value);
    void toggleAudSpecChan(int column, int row, int channel);
    void toggleAudSpecMono(int column, int row, bool on);
    void toggleAudSpecStereo(int column, int row, bool on);
    void toggleAudSpecShowRes(int column, int row, bool on);
    void toggleAudSpecAmpLin(int column, int row, bool on);
    void toggleAudSpecAmpLog(int column, int row, bool on);
    void toggleAudSpecScale(int column, int row, int value);
    void toggleAudSpecFunc(int column, int row, int value);
    void toggleSyncPattern(int column, int row, DWORD value);
    void toggleSyncTone(int column, int row, int value);
    void toggleSyncPos(int column, int row, int x, int y);
    void toggleSyncPosType(int column, int row, bool on);
    void toggleSyncShowPos(int column, int row, bool on);
    void toggleSyncReadQr(int column, int row, bool on);
    void toggleSyncUseClock(int column, int row, int value);
    void toggleSyncCaptureValue(int column, int row, float distance);
    void toggleSyncCaptureUnit(int column, int row, int value);
    void toggleAudMeterTTrans(int column, int row, bool on);
    void toggleSyncSrcClock(int column, int row, QString host);
    void onAudioPairSelected(int pair);
    void setLineSelect(int on, int intensity);

    // Shell.
    void hideSplash();
    void onDoubleClick();
    void onClicked(QPoint point);
    void onPixelChange(bool forward, Qt::KeyboardModifiers modifiers);
    void onLineChange(bool forward, Qt::KeyboardModifiers modifiers);
    void onFrameSize(long width, long height);
    void snapShot(int quality);
    void LoadFrame();
    void LoadFrameJpg();
    void delayedFullScreen();
    void onClose();
    void onConfig();
    void onSetup();
    void onIpSetup();
    void onShowShaders();
    void onScope();
    void onData();
    void onEvents();
    void onWebVmo();
    void onInnerZoomOff();
    void onInnerScale();
    void onAbout();
    void onARoute();
    void onVidDialog();
    void onAudDialog();
    void onScreenShot();
    void onFrameShot();
    void onFrameJpg();
    void onLoadFrame();
    void onLoadFrameJpg();
    void onHandleHkxHttpRequest(char *request, char *&reply);
    void onScopeTypeChanged();
    void onNewNdiInfo(QNdiInfoList list);
    void onNewNdiStrings(QStringList list);
    void onRepositionTimer();
    void reposition();
    void hideSidebar();
    // The freeze of Space, the meter panel's Freeze button and the
    // full-screen menu's Freeze, and that menu entry's check mark.
    void pressFreeze();
    void showFreezeState();
    void onLoudnessCfgAcpt();
    void sendAVSyncPos(unsigned int panel, unsigned int value, bool isX);
    void sendAVSyncCptDist(unsigned int panel, float distance);
    void sendAVSyncSrcClock(unsigned int panel, QString host);
    void onBoardTypeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The option side's controller and the window side it calls; built
    // first, before init lays panels out.
    void buildOptionController();
    std::unique_ptr<PanelOptionsShell> m_optionShell;
    std::unique_ptr<PanelOptionsController> m_options;

    void openBoardChannel();
    void sendStartValues();
    void connectScopeView();
    void disconnectScopeView();
    void disconnectMeterPanel();
    void stopFrontPanel();
    void enterFullScreen();
    void leaveFullScreen();
    // A short notice over the scope area (where a capture went).
    void showNotice(const QString &text);
    // The view is full screen (the window's own flag or the window system's state).
    bool inFullScreen() const;
    bool sidebarHidden() const;
    // Still frames from a chosen file (the path goes whole, or not at all).
    // The board reads the file on a worker thread; the freeze follows only
    // a still the board took, and a refused one is shown to the user.
    void loadStillFrame(const QString &path);
    void loadStillFrameJpg(const QString &path);
    void askBoardForStill(const MEDIACMD &cmd, const QString &path, void (MainWindow::*loaded)());
    void freezeOnRawStill();
    void freezeOnJpegStill();
    void waitForStillLoad();
};

// The current quadrant of the key commands: column 0..2, row 0..1.
extern int nX;
extern int nY;

extern MainWindow *g_pMainWindow;
extern QScopeView *g_pScopeView;

// Brings a window that lies on no screen back to the centre of the last one.
void CheckIsWithinDesktop(QWidget *widget);

// The stored panel count ("quadrants/count_quad") when it is 1, 2, 4 or 6,
// or none is stored; any other value is replaced by the default, with a
// log line, before anything lays panels out by it.
void checkStoredPanelCount();
// Each quadrant's stored scope type ("quadrants/quad<c><r>/type") when it
// is a draw type that shows one of the scope types (the remote lists them),
// or none is stored; any other value is replaced by the quadrant's default
// type, with a log line.
void checkStoredScopeTypes();
