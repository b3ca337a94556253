#pragma once

// The "Scope Config" tool window: layout buttons (1, 2, 4, 6 panels), a map
// of the six output quadrants as tiles, and the embedded option panel. A
// tile click selects a quadrant and loads its stored type and options into
// the panel; every option change in the panel is stored for the selected
// quadrant (QuadrantStore) and re-emitted with the quadrant's column and row
// to the parent main window's slot of the same name.
//
// GUI thread only. Other threads reach the window through a queued
// invocation of onScopeClicked. The option signals are connected to the
// parent once each (unique connections), unwired while a quadrant is loaded.

#include "controlgroupowner.h"
#include "quadrantstore.h"
#include "scopeparam.h"
#include "toolwidget.h"

#include <QList>

#include <cstdint>

class QControlGroup;
class QImageButton;
class QScopeWidget;

typedef uint32_t DWORD;

class QScopeConfig : public QToolWidget, public QControlGroupOwner
{
    Q_OBJECT
public:
    QScopeConfig(QString name, QWidget *parent);

    void closing() override;

    // Panel count of the current layout. Presets, the HTTP interface and the
    // front panel set it and then emit the main window's updateDisplayCount.
    int m_displayCount = 2;
    void setDisplayCount(int count) { m_displayCount = count; }
    // Shows the layout the panels were built for (tiles, layout buttons,
    // size), whichever road changed it; stores nothing. Nothing to do while
    // the window's own layout switch to that count is under way.
    void showDisplayCount(int count);
    int displayCount() const { return m_displayCount; }

    QControlGroup *optionGroup() const { return m_optionGroup; }
    const QList<QScopeWidget *> &tiles() const { return m_tiles; }
    QImageButton *layoutButton(int count) const;
    const QuadrantStore &store() const { return m_store; }

    QScopeWidget *getSelected() const;
    QScopeWidget *getScope(int column, int row) const;
    void loadQuadrant(int column, int row);
    // A value stored from outside (the remote, the front panel) for this
    // quadrant: the window shows it now when it is open and it shows that
    // quadrant, and when it next opens otherwise.
    void showStoredValues(int column, int row);
    void showQuads(int count);
    void updateVisible();
    void updateSize();
    void reposition();
    void centerOnScreen();
    void ensurePicture() {}

    void connectSignals();
    void disconnectSignals();

    // Store (see QuadrantStore); a null tile or no tile writes nothing.
    void setScopeValue(QString key, QVariant value, QScopeWidget *tile);
    void setScopeValue(QString key, QVariant value, int column, int row);
    void setScope(QString key, QVariant value);
    void setScope();
    QVariant scopeValue(QString key, QScopeWidget *tile) const;
    QVariant scopeValue(QString key, int column, int row) const;
    QScopeParamList scopeParams(int column, int row, int *displayIndex);
    QScopeParamList scopeParams(int displayIndex, int *outIndex);

    bool getInitialValueBool(QString key) override;
    int getIntialValueInt(QString key) override;
    float getInitialValueFloat(QString key) override;
    QString getInitialValueString(QString key) override;

signals:
    void updateCount();
    void showPicture(int column, int row);
    void showVector(int column, int row);
    void showWave(int column, int row);
    void showWaveRGB(int column, int row);
    void showHistogram(int column, int row);
    void showGamut(int column, int row);
    void showS2Timing(int column, int row);
    void showStreamInfo(int column, int row);
    void showLipSync(int column, int row);
    void showYCbCrVector(int column, int row);
    void showChannelPlot(int column, int row);
    void showYCPeak(int column, int row);
    void showLumaPeak(int column, int row);
    void showBarGamut(int column, int row);
    void showLumaQVector(int column, int row);
    void show3DColourCube(int column, int row);
    void showStatus(int column, int row);
    void showAncMonitor(int column, int row);
    void showAudVector(int column, int row);
    void showAudPhase(int column, int row);
    void showAudHisto(int column, int row);
    void showAudWave(int column, int row);
    void showAudSpectrum(int column, int row);
    void showAudMeterT(int column, int row);
    void showAudMeterL(int column, int row);
    void showAudMeterV(int column, int row);
    void toggleGraticule(int column, int row, bool on);
    void toggleLines(int column, int row, bool on);
    void toggleMarks100(int column, int row, bool on);
    void toggleMarks75(int column, int row, bool on);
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
    void toggleUpdateAVHal(int panel, bool on);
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
    void scopeTypeChanged();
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

public slots:
    void onScopeClicked(int column, int row);
    void onDisplay1();
    void onDisplay2();
    void onDisplay31();
    void onDisplay4();
    void onDisplay6();
    void onDisplayShader();
    void setToDefaultValues() override;
    void showData() {}
    void showSetup() {}

    // Scope types of the selected quadrant.
    void showPicture();
    void showVector();
    void showWave();
    void showWaveRGB();
    void showHistogram();
    void showGamut();
    void showStatus();
    void showS2Timing();
    void showAncMonitor();
    void showAudMeterT();
    void showAudMeterV();
    void showAudMeterL();
    void showYCbCrVector();
    void showChannelPlot();
    void showYCPeak();
    void showLumaQVector();
    void show3DColourCube();
    void showLumaPeak();
    void showBarGamut();
    void showLipSync();
    void showStreamInfo();
    void showAudSpectrum();
    void showAudVector();
    void showAudPhase();
    void showAudHisto();
    void showAudWave();

    // Options of the selected quadrant.
    void toggleGraticule(bool on) override;
    void toggleActionSafe(bool on) override;
    void toggleTitleSafe(bool on) override;
    void toggleGraphicSafe(bool on) override;
    void togglePictureFrame(bool on) override;
    void toggleActiveRegion(bool on) override;
    void toggleLockPanZoom(bool on);
    void toggle8BitProcessing(bool on) override;
    void toggleMarks100(bool on) override;
    void toggleMarks75(bool on) override;
    void toggleYCbMarks100(bool on);
    void toggleLines(bool on) override;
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
    void toggleAngleMarker(bool on) override;
    void toggleSkinTone(bool on) override;
    void toggleLumaStick(bool on);
    void toggleParade(bool on) override;
    void toggleScopeWhite(bool on);
    void toggleShowIllegal(bool on);
    void toggleOnlyLuma(bool on) override;
    void toggleRgbHistogram(bool on) override;
    void toggleHsv(bool on) override;
    void toggleSpectra(bool on) override;
    void toggleOverlap(bool on) override;
    void toggleColor(bool on) override;
    void toggleOverlay(bool on);
    void toggleST2084(bool on);
    void trackIntensity(int value);
    void trackQuality(int value);
    void trackGratBrightness(int value);
    void toggleLissajousxy(bool on);
    void toggleLissajous(bool on);
    void togglePolar(bool on);
    void toggleAmpLinear(bool on);
    void toggleAmpLog(bool on);
    void toggleScaleLinear(bool on);
    void toggleScaleSqrt(bool on);
    void toggleScaleCbrt(bool on);
    void toggleScaleLog(bool on);
    void toggleScaleRLog(bool on);
    void toggleFullScale(bool on) override;
    void toggleUpdateAVHal(bool on);
    void toggleZoom(float zoom);
    void toggleHistoType(int type);
    void toggleHistoTarget(int value);
    void toggleHSShowCurve(bool on);
    void toggleWaveMvScope(int value);
    void toggleWaveNITSScope(int value);
    void toggleWaveHiLoX2(int value);
    void toggleLowpass(bool on) override;
    void toggleAudMeterVType(int value);
    void toggleAudMeterConfig(int value);
    void toggleAudMeterOffset(int value);
    void toggleAudMeterTScale(int value);
    void toggleAudSpecWindow(int value);
    void toggleAudSpecChan(int channel);
    void toggleAudSpecMono(bool on);
    void toggleAudSpecStereo(bool on);
    void toggleAudSpecShowRes(bool on);
    void toggleAudSpecAmpLin(bool on);
    void toggleAudSpecAmpLog(bool on);
    void toggleAudSpecScale(int value);
    void toggleAudSpecFunc(int value);
    void toggleSyncPattern(DWORD value);
    void toggleSyncTone(int value);
    void toggleSyncPos(int x, int y);
    void toggleSyncPosType(bool on);
    void toggleSyncShowPos(bool on);
    void toggleSyncReadQr(bool on);
    void toggleSyncUseClock(int value);
    void toggleSyncCaptureValue(float distance);
    void toggleSyncCaptureUnit(int value);
    void toggleAudMeterTTrans(bool on);
    void toggleSyncSrcClock(QString host);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Stores the value under key for the selected quadrant and emits the
    // signal with its column and row; nothing without a selected quadrant.
    template <typename Signal, typename... Args>
    void forward(const char *key, const QVariant &stored, Signal signal, Args... args);
    // A view switch: stored for the selected quadrant, and emitted only when
    // that quadrant shows the picture, whose switches they are.
    void forwardView(const char *key, bool on, void (QScopeConfig::*signal)(int, int, bool));
    bool showsPicture(const QScopeWidget *tile) const;
    template <typename Signal>
    void selectType(int type, Signal signal);
    void setLayoutButtons(int count);
    // A layout button's switch: buttons, tiles and size for the count, then
    // updateCount, which rebuilds the panels.
    void switchLayout(int count);
    void restoreLastQuadrant();
    // picture: the quadrant shows the picture (its view switches reach the view).
    void pushValue(const QString &key, const QVariant &value, bool picture);

    QuadrantStore m_store;
    QList<QScopeWidget *> m_tiles;
    QImageButton *m_buttons[5] = {};
    QControlGroup *m_optionGroup = nullptr;
    // The count switchLayout has just laid out, while its updateCount runs
    // (-1 otherwise): the rebuild it starts comes back to showDisplayCount,
    // whose second reload of the tiles would change nothing.
    int m_switching = -1;
    // The selected quadrant's stored values changed while the window was
    // closed: it loads them again when it opens.
    bool m_reloadOnShow = false;
};
