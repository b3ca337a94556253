/*
 * Gives the panel two parents whose slots do little but write to a CallLog, so a test can operate
 * a control and compare the resulting text entries. On TestOwner, calls through the owner
 * interface and calls to slots found by name end in the same log, which keeps their relative
 * order. Reads go the other way, from the stored map through the typed readers to the panel.
 * MainWindowStandIn has no owner interface and no stored values, just slots and a log.
 */
#pragma once
// Test parents for the option panel: a stand-in of the scope configuration
// window (implements the owner interface and declares every slot the panel
// reaches by name, recording each call) and a stand-in of the main window
// (declares only the slots the main window has).
#include "controlgroup.h"
#include "controlgroupowner.h"

#include <QMap>
#include <QStringList>
#include <QVariant>
#include <QWidget>

// Every call as "name=value" (booleans as true/false, ints in decimal),
// in the order received.
class CallLog
{
public:
    // The default argument is an invalid QVariant, which add() takes as "no value". A slot with
    // two or more arguments has to join them into one string first.
    void add(const char *name, const QVariant &value = QVariant());
    // Grows for as long as the log lives; a test interested in later calls only can clear it.
    QStringList calls;
    // The calls whose name is `name`, values only.
    QStringList valuesOf(const QString &name) const;
    // Compares whole entries: after toggleZoom(2) the log has "toggleZoom=2" but not "toggleZoom".
    bool has(const QString &call) const { return calls.contains(call); }
};

// QWidget has to stay the first base, since Qt's meta-object compiler expects the QObject-derived
// class there.
class TestOwner : public QWidget, public QControlGroupOwner
{
    Q_OBJECT
public:
    TestOwner();

    // Stored options of the selected quadrant, read by the typed readers.
    QMap<QString, QVariant> stored;
    CallLog log;
    // Run from the first toggleUpdateAVHal(false) the reload sends.
    std::function<void()> onHoldUpdates;

    // The readers' names, including the spelling of getIntialValueInt, must match the interface
    // exactly; with override a differing name does not compile.
    bool getInitialValueBool(QString key) override;
    int getIntialValueInt(QString key) override;
    float getInitialValueFloat(QString key) override;
    QString getInitialValueString(QString key) override;

public slots:
    // These slots can be called through a QControlGroupOwner pointer as well as by name, and both
    // ways reach the same body.
    void setToDefaultValues() override;
    void toggleGraticule(bool on) override;
    void toggle8BitProcessing(bool on) override;
    void toggleActiveRegion(bool on) override;
    void toggleGraphicSafe(bool on) override;
    void togglePictureFrame(bool on) override;
    // Also stores its state under "actionsafe", so a later read of that key returns the last
    // toggle.
    void toggleActionSafe(bool on) override;
    void toggleTitleSafe(bool on) override;
    void toggleFullScale(bool on) override;
    void toggleColor(bool on) override;
    void toggleLowpass(bool on) override;
    void toggleHsv(bool on) override;
    void toggleSpectra(bool on) override;
    void toggleOverlap(bool on) override;
    void toggleOnlyLuma(bool on) override;
    void toggleParade(bool on) override;
    void toggleRgbHistogram(bool on) override;
    void toggleTri601(bool on) override;
    void toggleTri709(bool on) override;
    void toggleTri2020(bool on) override;
    void toggleTriP3(bool on) override;
    void toggleTriACESAP0(bool on) override;
    void toggleTriACESAP1(bool on) override;
    void toggleTriARRIWIDEGAMUT3(bool on) override;
    void toggleTriBMDWIDEGAMUT5(bool on) override;
    void toggleTriDAVINCIWIDEGAMUT(bool on) override;
    void toggleTriCANONCINEMAGAMUT(bool on) override;
    void toggleTriVGAMUT(bool on) override;
    void toggleTriREDWIDEGAMUTRGB(bool on) override;
    void toggleTriSGAMUT(bool on) override;
    void toggleTriPROPHOTORGB(bool on) override;
    void toggleTriADOBERGB(bool on) override;
    void toggleChromaticityInvert(bool on) override;
    void toggleChromaticityBlack(bool on) override;
    void toggleMarks100(bool on) override;
    void toggleMarks75(bool on) override;
    void toggleAngleMarker(bool on) override;
    void toggleSkinTone(bool on) override;
    void toggleLines(bool on) override;

    // From here on the slots are not part of the interface. A connection by name is looked up at
    // run time by name and argument types, so a renamed slot or a changed parameter still compiles
    // and shows up only as a Qt warning and a missing entry.
    void toggleLockPanZoom(bool on) { log.add("toggleLockPanZoom", on); }
    void toggleLumaStick(bool on) { log.add("toggleLumaStick", on); }
    void toggleAudMeterTTrans(bool on) { log.add("toggleAudMeterTTrans", on); }
    void toggleOverlay(bool on) { log.add("toggleOverlay", on); }
    void toggleScopeWhite(bool on) { log.add("toggleScopeWhite", on); }
    void toggleST2084(bool on) { log.add("toggleST2084", on); }

    void trackIntensity(int v) { log.add("trackIntensity", v); }
    void trackQuality(int v) { log.add("trackQuality", v); }
    void trackGratBrightness(int v) { log.add("trackGratBrightness", v); }
    void toggleLissajousxy(bool on) { log.add("toggleLissajousxy", on); }
    void toggleLissajous(bool on) { log.add("toggleLissajous", on); }
    void togglePolar(bool on) { log.add("togglePolar", on); }
    void toggleAmpLinear(bool on) { log.add("toggleAmpLinear", on); }
    void toggleAmpLog(bool on) { log.add("toggleAmpLog", on); }
    void toggleScaleLinear(bool on) { log.add("toggleScaleLinear", on); }
    void toggleScaleSqrt(bool on) { log.add("toggleScaleSqrt", on); }
    void toggleScaleCbrt(bool on) { log.add("toggleScaleCbrt", on); }
    void toggleScaleLog(bool on) { log.add("toggleScaleLog", on); }
    void toggleScaleRLog(bool on) { log.add("toggleScaleRLog", on); }
    // Defined in the source file because it also runs onHoldUpdates when the argument is false.
    void toggleUpdateAVHal(bool on);
    // The float is widened before it becomes text. 1.5 gives "toggleZoom=1.5", but 0.1f widens to
    // about 0.100000001490116 and is logged with those extra digits, so expected texts are
    // simplest with values a float holds exactly.
    void toggleZoom(float zoom) { log.add("toggleZoom", double(zoom)); }
    void toggleHistoType(int v) { log.add("toggleHistoType", v); }
    void toggleHistoTarget(int v) { log.add("toggleHistoTarget", v); }
    void toggleHSShowCurve(bool on) { log.add("toggleHSShowCurve", on); }
    void toggleWaveMvScope(int v) { log.add("toggleWaveMvScope", v); }
    void toggleWaveNITSScope(int v) { log.add("toggleWaveNITSScope", v); }
    // An int, despite a name that reads like a switch: 1 is logged as "toggleWaveHiLoX2=1", not as
    // "=true".
    void toggleWaveHiLoX2(int v) { log.add("toggleWaveHiLoX2", v); }
    void toggleAudMeterVType(int v) { log.add("toggleAudMeterVType", v); }
    void toggleAudMeterConfig(int v) { log.add("toggleAudMeterConfig", v); }
    void toggleAudMeterOffset(int v) { log.add("toggleAudMeterOffset", v); }
    void toggleAudMeterTScale(int v) { log.add("toggleAudMeterTScale", v); }
    void toggleAudSpecWindow(int v) { log.add("toggleAudSpecWindow", v); }
    void toggleAudSpecChan(int v) { log.add("toggleAudSpecChan", v); }
    void toggleAudSpecMono(bool on) { log.add("toggleAudSpecMono", on); }
    void toggleAudSpecStereo(bool on) { log.add("toggleAudSpecStereo", on); }
    void toggleAudSpecShowRes(bool on) { log.add("toggleAudSpecShowRes", on); }
    void toggleAudSpecAmpLin(bool on) { log.add("toggleAudSpecAmpLin", on); }
    void toggleAudSpecAmpLog(bool on) { log.add("toggleAudSpecAmpLog", on); }
    void toggleAudSpecScale(int v) { log.add("toggleAudSpecScale", v); }
    void toggleAudSpecFunc(int v) { log.add("toggleAudSpecFunc", v); }
    void toggleYCbMarks100(bool on) { log.add("toggleYCbMarks100", on); }
    // Converted to uint, which QVariant can hold and which prints unsigned: with all 32 bits set
    // the entry ends in 4294967295, not -1. The parameter type must keep the name DWORD, because a
    // lookup by name compares type names as text.
    void toggleSyncPattern(DWORD v) { log.add("toggleSyncPattern", uint(v)); }
    void toggleSyncTone(int v) { log.add("toggleSyncTone", v); }
    // Both numbers go into one entry: toggleSyncPos(12, 34) gives "toggleSyncPos=12,34".
    void toggleSyncPos(int x, int y) { log.add("toggleSyncPos", QStringLiteral("%1,%2").arg(x).arg(y)); }
    void toggleSyncPosType(bool on) { log.add("toggleSyncPosType", on); }
    void toggleSyncShowPos(bool on) { log.add("toggleSyncShowPos", on); }
    void toggleSyncReadQr(bool on) { log.add("toggleSyncReadQr", on); }
    // Logged as a number, unlike the bool slots around it.
    void toggleSyncUseClock(int v) { log.add("toggleSyncUseClock", v); }
    // Widened like the zoom above, with the same effect on values such as 0.1f.
    void toggleSyncCaptureValue(float v) { log.add("toggleSyncCaptureValue", double(v)); }
    void toggleSyncCaptureUnit(int v) { log.add("toggleSyncCaptureUnit", v); }
    void toggleSyncSrcClock(QString text) { log.add("toggleSyncSrcClock", text); }

    // The show slots take no argument and log the bare name. Look for them with
    // has("showPicture"); valuesOf("showPicture") stays empty however often the slot ran.
    void showPicture() { log.add("showPicture"); }
    void showVector() { log.add("showVector"); }
    void showWave() { log.add("showWave"); }
    void showWaveRGB() { log.add("showWaveRGB"); }
    void showHistogram() { log.add("showHistogram"); }
    void showGamut() { log.add("showGamut"); }
    void showStatus() { log.add("showStatus"); }
    void showLipSync() { log.add("showLipSync"); }
    void showData() { log.add("showData"); }
    void showSetup() { log.add("showSetup"); }
    void showYCbCrVector() { log.add("showYCbCrVector"); }
    void showChannelPlot() { log.add("showChannelPlot"); }
    void showYCPeak() { log.add("showYCPeak"); }
    void showLumaPeak() { log.add("showLumaPeak"); }
    void showBarGamut() { log.add("showBarGamut"); }
    void showS2Timing() { log.add("showS2Timing"); }
    void showStreamInfo() { log.add("showStreamInfo"); }
    void showAudVector() { log.add("showAudVector"); }
    void showAudPhase() { log.add("showAudPhase"); }
    void showAudHisto() { log.add("showAudHisto"); }
    void showAudWave() { log.add("showAudWave"); }
    void showAudSpectrum() { log.add("showAudSpectrum"); }
    void showAudMeterL() { log.add("showAudMeterL"); }
    void showAudMeterT() { log.add("showAudMeterT"); }
    void showAudMeterV() { log.add("showAudMeterV"); }
    void showAncMonitor() { log.add("showAncMonitor"); }

private:
    // QMap::value() returns an invalid QVariant for an absent key and, unlike operator[], adds no
    // entry, so reading leaves the stored options as the test set them.
    QVariant value(const QString &key) const { return stored.value(key); }
};

// The main window as the panel sees it: the three level slots, the show
// slots it declares without a quadrant, the quadrant forms of the others,
// and a check-box slot of the configuration window's form that no box of
// its panel may reach.
class MainWindowStandIn : public QWidget
{
    Q_OBJECT
public:
    // Separate from TestOwner's log, though the entries have the same form.
    CallLog log;

public slots:
    // The same signatures as in TestOwner, so one connection by name fits either parent.
    void trackIntensity(int v) { log.add("trackIntensity", v); }
    void trackQuality(int v) { log.add("trackQuality", v); }
    void trackGratBrightness(int v) { log.add("trackGratBrightness", v); }
    void showPicture() { log.add("showPicture"); }
    void showVector() { log.add("showVector"); }
    void showWave() { log.add("showWave"); }
    void showWaveRGB() { log.add("showWaveRGB"); }
    void showHistogram() { log.add("showHistogram"); }
    void showGamut() { log.add("showGamut"); }
    void showLipSync() { log.add("showLipSync"); }
    void showData() { log.add("showData"); }
    void showSetup() { log.add("showSetup"); }
    void showYCbCrVector() { log.add("showYCbCrVector"); }
    void showChannelPlot() { log.add("showChannelPlot"); }
    void showYCPeak() { log.add("showYCPeak"); }
    void showLumaPeak() { log.add("showLumaPeak"); }
    void showBarGamut() { log.add("showBarGamut"); }
    void showS2Timing() { log.add("showS2Timing"); }
    void showStreamInfo() { log.add("showStreamInfo"); }
    // Declared with two ints and without a plain showStatus(), so a lookup of the form without
    // arguments finds nothing in this class. showStatus(1, 0) gives "showStatus=1,0"; the three
    // slots below work alike.
    void showStatus(int c, int r) { log.add("showStatus", QStringLiteral("%1,%2").arg(c).arg(r)); }
    void showAudVector(int c, int r) { log.add("showAudVector", QStringLiteral("%1,%2").arg(c).arg(r)); }
    void showAudMeterL(int c, int r) { log.add("showAudMeterL", QStringLiteral("%1,%2").arg(c).arg(r)); }
    void showAncMonitor(int c, int r) { log.add("showAncMonitor", QStringLiteral("%1,%2").arg(c).arg(r)); }
    // Because it is declared, a connection to it would succeed and leave a "toggleGraticule="
    // entry that a test can look for.
    void toggleGraticule(bool on) { log.add("toggleGraticule", on); }
    // Three arguments here against one in TestOwner, so the two signatures do not stand in for
    // each other. The zoom is formatted by arg(), with at most six significant digits:
    // toggleZoom(1, 0, 1.5f) gives "toggleZoom=1,0,1.5".
    void toggleZoom(int c, int r, float z) { log.add("toggleZoom", QStringLiteral("%1,%2,%3").arg(c).arg(r).arg(z)); }
};
