// The main window's option side: panel count and scope types, the draw-flag
// option handlers, menu values, A/V sync values and the view switches. Each
// slot builds a PanelOptions over the window's per-panel members, the scope
// configuration window's store and the scope view.
//
// Threads: the HTTP server's and the front panel's threads call the show
// slots, showData and the menu values; those calls are carried out on the
// GUI thread through the window's gate (guigate.h), waiting until the
// close if need be, so the per-panel members are only ever touched
// there.
#include "mainwindow.h"

#include "audiometerctrl.h"
#include "controlbar.h"
#include "drawflagword.h"
#include "guigate.h"
#include "menuvalues.h"
#include "imagebutton.h"
#include "imagetoggle.h"
#include "mediacmdblock.h"
#include "boardgateway.h"
#include "paneloptions.h"
#include "scopeconfig.h"
#include "scopeview.h"
#include "scopeviewport.h"
#include "settingsvmo.h"
#include "shaderconfig.h"

#include <QDebug>
#include <QMetaMethod>

using namespace DrawFlags;

namespace {

// The option panel's value interface as an OptionMirror.
class PanelMirror : public OptionMirror
{
public:
    // Forwards without a null check, so a mirror built over a missing panel may exist but must not
    // be used; Options passes a null pointer in its place.
    explicit PanelMirror(QControlGroup *panel) : m_panel(panel) {}
    void setToggleValue(const QString &key, bool on) override { m_panel->setToggleValue(key, on); }
    void setDropDownValue(const QString &key, int value) override { m_panel->setDropDownValue(key, value); }
    void setFloatValue(const QString &key, float value) override { m_panel->setFloatValue(key, value); }
    void setStringValue(const QString &key, const QString &text) override { m_panel->setStringValue(key, text); }

private:
    QControlGroup *m_panel;
};

int typeFlagOf(int type)
{
    return MainWindow::typeFlag(QControlGroup::Control(type));
}

// One call's option side over the window's members.
struct Options {
    // Built afresh for each call, so lasting state belongs in the window's arrays and counters
    // passed in here. Without a configuration window the store is null and the window's own
    // m_displayCount stands in for that window's count.
    explicit Options(MainWindow &w)
        : port(w.m_scopeView), hidden(w.m_optionGroup),
          config(w.m_scopeConfig ? w.m_scopeConfig->optionGroup() : nullptr),
          options({w.m_panelType, w.m_panelFlags, w.m_panelIntensity, w.m_panelQuality,
                   w.m_panelGratBrightness, w.m_updateAVHal, &w.m_displayCount, &w.m_drawType,
                   &w.m_savedDataType, &w.m_lineSelect},
                  port, w.m_scopeConfig ? &w.m_scopeConfig->store() : nullptr,
                  w.m_scopeConfig ? w.m_scopeConfig->m_displayCount : w.m_displayCount, typeFlagOf,
                  w.m_optionGroup ? &hidden : nullptr, config.panel() ? &config : nullptr)
    {
    }
    // Members are constructed in declaration order, and options receives port and the addresses of
    // both mirrors, so it must stay last; it is also destroyed first.
    QScopeViewPort port;
    PanelMirror hidden;
    struct ConfigMirror : PanelMirror {
        explicit ConfigMirror(QControlGroup *p) : PanelMirror(p), m_p(p) {}
        QControlGroup *panel() const { return m_p; }
        QControlGroup *m_p;
    } config;
    PanelOptions options;
};

// The data button's two wirings: data-view state (click leaves it) and scope
// state (click enters it). Disconnecting first keeps one connection however
// often it is rewired.
void rewireDataButton(QControlBar *bar, bool dataView)
{
    QImageButton *button = bar->dataButton;
    QObject::disconnect(button, &QImageButton::clicked, bar, &QControlBar::onData);
    QObject::disconnect(button, &QImageButton::clicked, bar, &QControlBar::onScope);
    if (dataView)
        QObject::connect(button, &QImageButton::clicked, bar, &QControlBar::onScope);
    else
        QObject::connect(button, &QImageButton::clicked, bar, &QControlBar::onData);
    button->setResource(dataView ? QStringLiteral(":/image/data_off.png") : QStringLiteral(":/image/data.png"));
}

// The meter panel's loudness refresh and re-layout, called by name: a meter
// panel that has not got them yet is skipped, as a missing panel is.
void callMeter(QObject *meter, const char *signature)
{
    if (!meter)
        return;
    // indexOfMethod matches the full normalised signature, parentheses included, and gives -1 when
    // the meter has no such method. The direct connection makes the call finish before callMeter
    // returns.
    const int index = meter->metaObject()->indexOfMethod(signature);
    if (index >= 0)
        meter->metaObject()->method(index).invoke(meter, Qt::DirectConnection);
}

void trace(const char *what)
{
    if (what)
        qDebug().noquote() << QStringLiteral("Viremo tracking action: switched to ") + QLatin1String(what);
}

} // namespace

// ---- panel count and scope types ------------------------------------------

bool MainWindow::checkDisplayCount()
{
    // With equal counts nothing is touched, which lets showOn call this before every switch. The
    // result is false on both paths, so it does not tell a caller whether the count changed.
    if (!m_scopeConfig || m_scopeConfig->m_displayCount == m_displayCount)
        return false;
    if (m_controlBar)
        m_controlBar->setDisplayCount(m_scopeConfig->m_displayCount);
    Options(*this).options.checkDisplayCount();
    // The front panel only sets the count: the open configuration window
    // follows here, as it does for keys, presets and HTTP.
    m_scopeConfig->showDisplayCount(m_scopeConfig->m_displayCount);
    return false;
}

void MainWindow::setDisplayType(int panel, int column, int row)
{
    Options(*this).options.setDisplayType(panel, column, row);
}

void MainWindow::showQuads(int count)
{
    QSettingsVmo settings;
    settings.setValue(QStringLiteral("quadrants/count_quad"), count);
}

void MainWindow::updateCount()
{
    checkDisplayCount();
}

void MainWindow::onUpdateDisplayCount()
{
    checkDisplayCount();
}

namespace {

// The front panel waits for the GUI thread as long as the window lives.
const QDeadlineTimer kUntilClosing{QDeadlineTimer::Forever};

// The count is brought up to date first, so that column and row are read against the current
// layout. The trace is written only when showQuadrant returns true.
void showOn(MainWindow &w, int column, int row, PanelOptions::Show kind, const char *what)
{
    runOnGui(w.guiGate(), [&w, column, row, kind, what] {
        w.checkDisplayCount();
        if (Options(w).options.showQuadrant(column, row, kind))
            trace(what);
    }, kUntilClosing);
}

} // namespace

// The second argument is a bare enumerator name. showVector(1, 0) becomes showOn(*this, 1, 0,
// PanelOptions::Show::Stored, "vector") and, when the switch succeeds, traces "switched to
// vector".
#define VIREMO_SHOW(slot, kind, what) \
    void MainWindow::slot(int column, int row) { showOn(*this, column, row, PanelOptions::Show::kind, what); }

// These slots pass no scope type: showHistogram(1, 0) and showGamut(1, 0) make the same Stored
// request. Picture and wave have kinds of their own. A null name switches without a trace.
VIREMO_SHOW(showPicture, Picture, nullptr)
VIREMO_SHOW(showVector, Stored, "vector")
VIREMO_SHOW(showWave, Wave, "wave")
VIREMO_SHOW(showWaveRGB, Stored, nullptr)
VIREMO_SHOW(showHistogram, Stored, nullptr)
VIREMO_SHOW(showGamut, Stored, nullptr)
VIREMO_SHOW(showS2Timing, Stored, nullptr)
VIREMO_SHOW(showStatus, Stored, "status")
VIREMO_SHOW(showAudVector, Stored, "Audio Vector")
VIREMO_SHOW(showAudPhase, Stored, "Audio Phase")
VIREMO_SHOW(showAudHisto, Stored, "Audio Histogram")
VIREMO_SHOW(showAudWave, Stored, "Audio Wave")
VIREMO_SHOW(showAncMonitor, Stored, "Anc Monitor")
VIREMO_SHOW(showAudMeterT, Stored, nullptr)
VIREMO_SHOW(showAudMeterV, Stored, nullptr)
VIREMO_SHOW(showAudMeterL, Stored, nullptr)
VIREMO_SHOW(showAudSpectrum, Stored, "Audio Spectrum")
VIREMO_SHOW(showYCbCrVector, Stored, nullptr)
VIREMO_SHOW(showChannelPlot, Stored, nullptr)
VIREMO_SHOW(showYCPeak, Stored, nullptr)
VIREMO_SHOW(showLumaQVector, Stored, nullptr)
VIREMO_SHOW(show3DColourCube, Stored, nullptr)
VIREMO_SHOW(showLumaPeak, Stored, nullptr)
VIREMO_SHOW(showBarGamut, Stored, nullptr)
VIREMO_SHOW(showStreamInfo, Stored, nullptr)
VIREMO_SHOW(showLipSync, Stored, nullptr)

#undef VIREMO_SHOW

namespace {

// Single-scope path behind the slots without a position: the option panel's selection is set
// first, then the scope is shown. Nothing goes through the gate, so callers must already be on the
// GUI thread.
void single(MainWindow &w, QControlGroup::Control selection, uint32_t type, int brightness, const char *what)
{
    if (w.m_optionGroup)
        w.m_optionGroup->setSelected(selection, true);
    Options(w).options.showSingle(selection, type, brightness);
    trace(what);
}

} // namespace

void MainWindow::showPicture() {}
// The numbers are the draw type and the brightness: showVector sends DT_VECTOR (2) with 30. Types
// 16, 23 to 26, 29, 30 and 32 have no enumerator in DrawType.
void MainWindow::showVector() { single(*this, QControlGroup::Vector, 2, 30, "vector"); }
void MainWindow::showWave() { single(*this, QControlGroup::Wave, 3, 30, "wave"); }
void MainWindow::showWaveRGB() { single(*this, QControlGroup::WaveRGB, 4, 30, "wave rgb"); }
void MainWindow::showHistogram() { single(*this, QControlGroup::Histogram, 6, 50, "histogram"); }
void MainWindow::showGamut() { single(*this, QControlGroup::Chromaticity, 7, 50, "gamut"); }
void MainWindow::showS2Timing() { single(*this, QControlGroup::IPTiming, 16, 50, "S2Timing"); }
void MainWindow::showYCbCrVector() { single(*this, QControlGroup::YCbCrVector, 22, 30, "ycbcr vector"); }
void MainWindow::showChannelPlot() { single(*this, QControlGroup::ChannelPlot, 23, 30, "channel plot"); }
void MainWindow::showYCPeak() { single(*this, QControlGroup::YCPeak, 24, 30, "YC Peak"); }
void MainWindow::showLumaQVector() { single(*this, QControlGroup::LumaQVector, 25, 30, nullptr); }
void MainWindow::show3DColourCube() { single(*this, QControlGroup::Wave, 26, 50, nullptr); }
void MainWindow::showLumaPeak() { single(*this, QControlGroup::LumaPeak, 29, 30, "luma peak"); }
void MainWindow::showBarGamut() { single(*this, QControlGroup::BarGamut, 30, 50, "bar gamut"); }
void MainWindow::showLipSync() { single(*this, QControlGroup::AVSync, 31, 50, "lipsync"); }
void MainWindow::showStreamInfo() { single(*this, QControlGroup::StreamInfo, 32, 50, "streaminfo"); }

// ---- draw-flag option handlers ---------------------------------------------

#define VIREMO_FLAG(slot, bit) \
    void MainWindow::slot(int column, int row, bool on) { Options(*this).options.setFlag(column, row, bit, on); }
// The bit means off, so on = true has to leave it clear: toggleSkinTone on needs DF_SKIN_TONE_OFF
// (0x04000000) at 0. The plain flag macro would turn such an option the wrong way round.
#define VIREMO_INVERTED(slot, bit) \
    void MainWindow::slot(int column, int row, bool on) { Options(*this).options.setInverted(column, row, bit, on); }
// For options that exclude each other. By the rule of withGroupMember the whole mask is cleared
// before the member is set: with DF_LISSAJOUS (0x02000000) present, togglePolar on clears
// 0x07000000 and leaves 0x04000000. Turning a member off clears the group, whichever member was
// set.
#define VIREMO_GROUP(slot, group, bit) \
    void MainWindow::slot(int column, int row, bool on) \
    { \
        Options(*this).options.setGroupMember(column, row, group, bit, on); \
    }
// value must already be in place inside the mask, because nothing shifts it: DF_HILO_X2 is
// 0x06000000, so 0x02000000 fits while 1 masks to 0. The third macro argument goes straight to
// setField and is true for the three meter fields in the list.
#define VIREMO_FIELD(slot, field, graticule) \
    void MainWindow::slot(int column, int row, int value) \
    { \
        Options(*this).options.setField(column, row, field, uint32_t(value), graticule); \
    }

// Use a slot only on a panel whose scope type reads its bit, since positions are shared:
// 0x01000000 is DF_MARKS75_OFF on a vector, DF_TRI_601 on a chromaticity panel and DF_FULL_SCALE
// on a waveform. toggleScaleLinear passes bit 0, so on and off both just clear DF_SCALE.
VIREMO_INVERTED(toggleGraticule, DF_GRATICULE_OFF)
VIREMO_FLAG(toggleLines, DF_LINES)
VIREMO_INVERTED(toggleMarks100, DF_MARKS100_OFF)
VIREMO_INVERTED(toggleMarks75, DF_MARKS75_OFF)
VIREMO_INVERTED(toggleAngleMarker, DF_ANGLE_MARKER_OFF)
VIREMO_INVERTED(toggleSkinTone, DF_SKIN_TONE_OFF)
VIREMO_INVERTED(toggleLumaStick, DF_LUMA_STICK_OFF)
VIREMO_FLAG(toggleTri601, DF_TRI_601)
VIREMO_FLAG(toggleTri709, DF_TRI_709)
VIREMO_FLAG(toggleTri2020, DF_TRI_2020)
VIREMO_FLAG(toggleTriP3, DF_TRI_P3)
VIREMO_FLAG(toggleTriACESAP0, DF_TRI_ACES_AP0)
VIREMO_FLAG(toggleTriACESAP1, DF_TRI_ACES_AP1)
VIREMO_FLAG(toggleTriARRIWIDEGAMUT3, DF_TRI_ARRI_WG3)
VIREMO_FLAG(toggleTriBMDWIDEGAMUT5, DF_TRI_BMD_WG5)
VIREMO_FLAG(toggleTriDAVINCIWIDEGAMUT, DF_TRI_DAVINCI_WG)
VIREMO_FLAG(toggleTriCANONCINEMAGAMUT, DF_TRI_CANON_CG)
VIREMO_FLAG(toggleTriVGAMUT, DF_TRI_VGAMUT)
VIREMO_FLAG(toggleTriREDWIDEGAMUTRGB, DF_TRI_RED_WG)
VIREMO_FLAG(toggleTriSGAMUT, DF_TRI_SGAMUT)
VIREMO_FLAG(toggleTriPROPHOTORGB, DF_TRI_PROPHOTO)
VIREMO_FLAG(toggleTriADOBERGB, DF_TRI_ADOBE_RGB)
VIREMO_FLAG(toggleChromaticityInvert, DF_CHROMA_INVERT)
VIREMO_INVERTED(toggleChromaticityBlack, DF_CHROMA_NOT_BLACK)
VIREMO_FLAG(toggleScopeWhite, DF_SCOPE_WHITE)
VIREMO_FLAG(toggleOnlyLuma, DF_ONLY_LUMA)
VIREMO_FLAG(toggleRgbHistogram, DF_RGB_HISTOGRAM)
VIREMO_FLAG(toggleHsv, DF_HSV)
VIREMO_FLAG(toggleOverlap, DF_OVERLAP)
VIREMO_FLAG(toggleColor, DF_COLOR)
VIREMO_FLAG(toggleLowpass, DF_LOWPASS)
VIREMO_FLAG(toggle8BitProcessing, DF_8BIT_PROCESSING)
VIREMO_FLAG(toggleFullScale, DF_FULL_SCALE)
VIREMO_FLAG(toggleST2084, DF_ST2084)
VIREMO_FLAG(toggleSpectra, DF_SPECTRA)
VIREMO_FLAG(toggleHSShowCurve, DF_HS_CURVE)
VIREMO_FLAG(toggleAudMeterTTrans, DF_METER_TRANSIENT)
VIREMO_FLAG(toggleAudSpecShowRes, DF_SPEC_SHOW_RES)
VIREMO_FLAG(toggleSyncReadQr, DF_SYNC_READ_QR)
VIREMO_INVERTED(toggleSyncPosType, DF_SYNC_POS_ABSOLUTE)
VIREMO_INVERTED(toggleSyncShowPos, DF_SYNC_HIDE_POS)
VIREMO_GROUP(toggleLissajousxy, DF_VECTOR_MODE, DF_LISSAJOUS_XY)
VIREMO_GROUP(toggleLissajous, DF_VECTOR_MODE, DF_LISSAJOUS)
VIREMO_GROUP(togglePolar, DF_VECTOR_MODE, DF_POLAR)
VIREMO_GROUP(toggleAmpLinear, DF_AMP, DF_AMP_LINEAR)
VIREMO_GROUP(toggleAmpLog, DF_AMP, DF_AMP_LOG)
VIREMO_GROUP(toggleScaleLinear, DF_SCALE, 0)
VIREMO_GROUP(toggleScaleSqrt, DF_SCALE, DF_SCALE_SQRT)
VIREMO_GROUP(toggleScaleCbrt, DF_SCALE, DF_SCALE_CBRT)
VIREMO_GROUP(toggleScaleLog, DF_SCALE, DF_SCALE_LOG)
VIREMO_GROUP(toggleScaleRLog, DF_SCALE, DF_SCALE_RLOG)
VIREMO_GROUP(toggleAudSpecMono, DF_SPEC_CHANNELS, DF_SPEC_MONO)
VIREMO_GROUP(toggleAudSpecStereo, DF_SPEC_CHANNELS, DF_SPEC_STEREO)
VIREMO_GROUP(toggleAudSpecAmpLin, DF_SPEC_AMP, DF_SPEC_AMP_LIN)
VIREMO_GROUP(toggleAudSpecAmpLog, DF_SPEC_AMP, DF_SPEC_AMP_LOG)
VIREMO_FIELD(toggleWaveMvScope, DF_MV_SCALE, false)
VIREMO_FIELD(toggleWaveNITSScope, DF_NITS_SCALE, false)
VIREMO_FIELD(toggleWaveHiLoX2, DF_HILO_X2, false)
VIREMO_FIELD(toggleAudMeterVType, DF_METER_VTYPE, true)
VIREMO_FIELD(toggleAudMeterConfig, DF_METER_CONFIG, true)
VIREMO_FIELD(toggleAudMeterTScale, DF_METER_TSCALE, true)
VIREMO_FIELD(toggleAudSpecWindow, DF_SPEC_WINDOW, false)
VIREMO_FIELD(toggleAudSpecScale, DF_SPEC_SCALE, false)
VIREMO_FIELD(toggleAudSpecFunc, DF_SPEC_FUNC, false)
VIREMO_FIELD(toggleSyncTone, DF_SYNC_TONE, false)
VIREMO_FIELD(toggleSyncUseClock, DF_SYNC_CLOCK, false)
VIREMO_FIELD(toggleSyncCaptureUnit, DF_SYNC_CAPTURE_UNIT, false)

#undef VIREMO_FLAG
#undef VIREMO_INVERTED
#undef VIREMO_GROUP
#undef VIREMO_FIELD

void MainWindow::toggleSyncPattern(int column, int row, DWORD value)
{
    // Takes the code in position, in bits 24 to 29: a code of 5 has to arrive as 0x05000000,
    // because DF_SYNC_PATTERN_SHIFT is not applied here.
    Options(*this).options.setField(column, row, DF_SYNC_PATTERN, value);
}

void MainWindow::toggleAudMeterOffset(int column, int row, int value)
{
    // Unlike the macro's fields, the offset arrives as a small number and is shifted into bits 8
    // to 11: 3 becomes 0x300. The field holds 0 to 15; 16 becomes 0x1000, which lies outside the
    // mask.
    Options(*this).options.setField(column, row, DF_METER_OFFSET, uint32_t(value) << DF_METER_OFFSET_SHIFT);
}

void MainWindow::toggleShowIllegal(int column, int row, bool on)
{
    // DF_SHOW_ILLEGAL is 0xFF and overlaps DF_SCOPE_WHITE (1) and DF_ONLY_LUMA (2); setting it as
    // an ordinary flag would switch those on too, so it needs its own handler.
    Options(*this).options.setShowIllegal(column, row, on);
}

void MainWindow::toggleParade(int column, int row, bool on)
{
    Options(*this).options.setParade(column, row, on);
}

void MainWindow::toggleOverlay(int column, int row, bool on)
{
    Options(*this).options.setOverlay(column, row, on);
}

void MainWindow::toggleYCbMarks100(int column, int row, bool on)
{
    // The two mark sets are alternatives here: on shows the 100 marks and hides the 75 marks, off
    // does the reverse. As both bits are inverted, on leaves DF_MARKS100_OFF clear and
    // DF_MARKS75_OFF set.
    toggleMarks100(column, row, on);
    toggleMarks75(column, row, !on);
}

void MainWindow::toggleHistoType(int, int, int) {}

void MainWindow::toggleHistoTarget(int column, int row, int value)
{
    Options(*this).options.setHistoTarget(column, row, uint32_t(value));
}

void MainWindow::toggleZoom(int column, int row, float zoom)
{
    Options(*this).options.setZoom(column, row, zoom);
}

// The index picks the level: 0 intensity, 1 quality, 2 graticule brightness. Both sets of
// overloads must keep this numbering; those taking only a value go through trackAll instead of
// naming a panel.
void MainWindow::trackIntensity(int column, int row, int value) { Options(*this).options.setLevel(column, row, 0, value); }
void MainWindow::trackQuality(int column, int row, int value) { Options(*this).options.setLevel(column, row, 1, value); }
void MainWindow::trackGratBrightness(int column, int row, int value) { Options(*this).options.setLevel(column, row, 2, value); }
void MainWindow::trackIntensity(int value) { Options(*this).options.trackAll(0, value); }
void MainWindow::trackQuality(int value) { Options(*this).options.trackAll(1, value); }
void MainWindow::trackGratBrightness(int value) { Options(*this).options.trackAll(2, value); }

// Column and row are ignored because these switches belong to the whole view, not to a panel. Each
// text must stay paired with its ViewSwitch.
void MainWindow::toggleTitleSafe(int, int, bool on) { Options(*this).options.setViewSwitch(ViewSwitch::TitleSafe, on, "titlesafe"); }
void MainWindow::toggleActionSafe(int, int, bool on) { Options(*this).options.setViewSwitch(ViewSwitch::ActionSafe, on, "actionsafe"); }
void MainWindow::togglePictureSafe(int, int, bool on) { Options(*this).options.setViewSwitch(ViewSwitch::PictureFrame, on, "pictureframe"); }
void MainWindow::toggleGraphicSafe(int, int, bool on) { Options(*this).options.setViewSwitch(ViewSwitch::GraphicSafe, on, "graphicsafe"); }
void MainWindow::toggleActiveRegion(int, int, bool on) { Options(*this).options.setViewSwitch(ViewSwitch::ActiveRegion, on, "activeregion"); }
void MainWindow::toggleLockPanZoom(int, int, bool on) { Options(*this).options.setViewSwitch(ViewSwitch::LockPanZoom, on, "lockpanzoom"); }

void MainWindow::toggleAudSpecChan(int, int, int channel)
{
    if (m_scopeView)
        m_scopeView->setAudioMon(channel);
}

void MainWindow::toggleUpdateAVHal(int panel, bool on)
{
    // The index comes from the caller, so a panel outside 0 to kPanelCount - 1 is ignored instead
    // of writing past the array.
    if (panel >= 0 && panel < kPanelCount)
        m_updateAVHal[panel] = on;
}

void MainWindow::setLineSelect(int on, int intensity)
{
    Options(*this).options.setLineSelect(on != 0, intensity);
}

// ---- A/V sync ---------------------------------------------------------------

void MainWindow::toggleSyncPos(int column, int row, int x, int y)
{
    Options o(*this);
    const int panel = o.options.panelOf(column, row);
    if (panel < 0)
        return;
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AVSYNC_POS, MCMD_MASK_VALUES);
    // Both coordinates travel in one command, x in value2 and y in value3; sendAVSyncPos below
    // sends one at a time, chosen by isX.
    cmd.index = panel;
    cmd.value2 = x;
    cmd.value3 = y;
    SetMode(&cmd);
}

void MainWindow::toggleSyncCaptureValue(int column, int row, float distance)
{
    // Options is needed only to turn the position into a panel, negative for none; the send itself
    // is static. The sendAVSync slots further down take a panel number directly and pass it on
    // without this check.
    const int panel = Options(*this).options.panelOf(column, row);
    if (panel >= 0)
        PanelOptions::sendAVSyncCptDist(panel, distance);
}

void MainWindow::toggleSyncSrcClock(int column, int row, QString host)
{
    const int panel = Options(*this).options.panelOf(column, row);
    if (panel >= 0)
        PanelOptions::sendAVSyncSrcClock(panel, host);
}

void MainWindow::sendAVSyncPos(unsigned int panel, unsigned int value, bool isX)
{
    Options(*this).options.sendAVSyncPos(panel, value, isX);
}

void MainWindow::sendAVSyncCptDist(unsigned int panel, float distance)
{
    PanelOptions::sendAVSyncCptDist(panel, distance);
}

void MainWindow::sendAVSyncSrcClock(unsigned int panel, QString host)
{
    PanelOptions::sendAVSyncSrcClock(panel, host);
}

void MainWindow::onBoardTypeChanged()
{
    Options(*this).options.onBoardTypeChanged();
}

// ---- menu values --------------------------------------------------------------

bool MainWindow::menuValueBool(unsigned int id, int column, int row, bool value)
{
    // The work gets copies of the arguments. The wait has no time limit and ends with the answer
    // or, when the gate closes first, with the fallback: false here, 0 in menuValueInt.
    return runOnGui(m_guiGate, [=] { return Options(*this).options.menuValueBool(id, column, row, value); },
                    kUntilClosing, false);
}

int MainWindow::menuValueInt(unsigned int id, int column, int row, int value)
{
    return runOnGui(m_guiGate, [=] { return Options(*this).options.menuValueInt(id, column, row, value); },
                    kUntilClosing, 0);
}

float MainWindow::menuValueFloat(unsigned int, int, int, float)
{
    // No menu value is answered as a float: every id gives 0 and no panel is read, so no hand-over
    // to the GUI thread is needed.
    return 0.0f;
}

void MainWindow::menuButtonClicked(unsigned int id, int, int)
{
    runOnGui(m_guiGate, [this, id] {
        // Tested inside the work, because m_optionGroup may only be looked at on the GUI thread.
        // The position is ignored, and an id outside the switch does nothing.
        if (!m_optionGroup)
            return;
        switch (id) {
        case 504: m_optionGroup->onHSCalibSet(); break;
        case 505: m_optionGroup->onHSCalibReset(); break;
        case 508: m_optionGroup->onHSEmuReset(); break;
        case 510: m_optionGroup->onHSCurveSet(); break;
        case 511: m_optionGroup->onHSCurveReset(); break;
        default: break;
        }
    }, kUntilClosing);
}

bool gMenuValueBool(unsigned int id, int column, int row, bool value)
{
    // Entry for callers without a window pointer. With no main window the answer is false, and 0
    // from gMenuValueInt, the same values the gated calls fall back to.
    return g_pMainWindow ? g_pMainWindow->menuValueBool(id, column, row, value) : false;
}

int gMenuValueInt(unsigned int id, int column, int row, int value)
{
    return g_pMainWindow ? g_pMainWindow->menuValueInt(id, column, row, value) : 0;
}

float gMenuValueFloat(unsigned int, int, int, float)
{
    return 0.0f;
}

// ---- view switches -------------------------------------------------------------

void MainWindow::onData()
{
    // The rewiring that follows is unconditional: entering the data view twice still leaves the
    // button with one connection, and its next click runs the bar's onScope.
    Options(*this).options.enterDataView();
    if (m_controlBar)
        rewireDataButton(m_controlBar, true);
}

void MainWindow::onScope()
{
    // leaveDataView has to stand first: it must run even without a control bar, and && would skip
    // it otherwise. If it returns false the button keeps its data-view wiring.
    if (Options(*this).options.leaveDataView() && m_controlBar)
        rewireDataButton(m_controlBar, false);
}

void MainWindow::showData()
{
    runOnGui(m_guiGate, [this] {
        if (!m_controlBar)
            return;
        // The data view itself is left to whatever is connected to the bar's showData signal.
        // Rewiring comes first so that receivers find the button in the data state; a second
        // rewiring does no harm.
        rewireDataButton(m_controlBar, true);
        emit m_controlBar->showData();
    }, kUntilClosing);
}

void MainWindow::showScope() {}
void MainWindow::setScaled(bool) {}

void MainWindow::onAudioPairSelected(int pair)
{
    MEDIACMD cmd = mediaCmdSet(MCV_AUDIO_MONITOR_PAIR, pair, MCMD_MASK_VALUE);
    SetMode(&cmd);
}

void MainWindow::setAudioScale()
{
    const int scale = intViremo(QStringLiteral("audioScaleType"), 0);
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AUDIO_SCALE, 0);
    cmd.value2 = 3;
    switch (scale) {
    // The low bit selects value3: 257 and 513 give 1, 256 and 512 give 0. This is the one group
    // that fills value3 and sends with MCMD_MASK_VALUES. The loudness refresh is the meter panel's
    // own method, not the window's slot of the same name.
    case 256: case 512: case 257: case 513:
        cmd.validMask = MCMD_MASK_VALUES;
        cmd.value = 1;
        cmd.value3 = (scale & 1) ? 1 : 0;
        callMeter(m_audioMeter, "onLoudnessCfgAcpt()");
        break;
    // Here value is 0, and the window's own onLoudnessCfgAcpt refreshes the level graticules; the
    // meter's method of that name is not called.
    case 0: case 0x10000: case 0x20000: case 0x40000: case 0x80000: case 0x100000:
        cmd.validMask = MCMD_MASK_VALUE;
        cmd.value = 0;
        onLoudnessCfgAcpt();
        break;
    default:
        // Any other number still sends a command, with value as mediaCmdValue left it and no
        // loudness refresh.
        cmd.validMask = MCMD_MASK_VALUE;
        break;
    }
    SetMode(&cmd);
    callMeter(m_audioMeter, "reposition()");
}

void MainWindow::onLoudnessCfgAcpt()
{
    Options(*this).options.refreshLevelGraticules();
}

// The area toggle asks the scope view for area selection; a view that cannot
// select turns the toggle off again.
void MainWindow::onInnerScale()
{
    if (!m_controlBar || !m_scopeView)
        return;
    QImageToggle *toggle = m_controlBar->areaButton;
    if (!toggle->on) {
        m_scopeView->setModeSelection(false);
    } else if (!m_scopeView->setModeSelection(true)) {
        // Writing the field directly sends no signal, so this slot is not entered again, and the
        // explicit repaint is needed to show the change.
        toggle->on = false;
        toggle->repaint();
    }
}

void MainWindow::onInnerZoomOff()
{
    if (!m_controlBar)
        return;
    // Only the button is reset; the scope view is not asked here to end its selection.
    m_controlBar->areaButton->on = false;
    m_controlBar->areaButton->repaint();
}

// ---- tool windows of the scope layout ------------------------------------------

void MainWindow::onConfig()
{
    if (!m_scopeConfig || m_scopeConfig->isVisible())
        return;
    m_scopeConfig->show();
    CheckIsWithinDesktop(m_scopeConfig);
    // -1 stays when scopeParams names no panel; the zoom then shows as 0, as it does without a
    // scope view, and getZoomLevel is never given a negative index.
    int panel = -1;
    m_scopeConfig->scopeParams(0, 0, &panel);
    const double zoom = (panel >= 0 && m_scopeView) ? m_scopeView->getZoomLevel(panel) : 0.0;
    m_scopeConfig->optionGroup()->setZoomLevel(zoom);
}

void MainWindow::onShowShaders()
{
    if (!m_shaderConfig)
        return;
    // Modality has to be set before show(): Qt ignores a change while the window is visible.
    m_shaderConfig->setModal(false);
    m_shaderConfig->show();
    CheckIsWithinDesktop(m_shaderConfig);
}
