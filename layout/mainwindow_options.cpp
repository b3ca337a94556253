// The main window's option handlers: each turns one option change of one
// quadrant into its panel's draw flags or a board command. They take effect
// with the scope layout's option handling; until then they change nothing.
#include "mainwindow.h"

#include "controlbar.h"
#include "imagetoggle.h"
#include "scopeview.h"

void MainWindow::toggleGraticule(int, int, bool) {}
void MainWindow::toggleLines(int, int, bool) {}
void MainWindow::toggleMarks100(int, int, bool) {}
void MainWindow::toggleMarks75(int, int, bool) {}
void MainWindow::toggleYCbMarks100(int, int, bool) {}
void MainWindow::toggleAngleMarker(int, int, bool) {}
void MainWindow::toggleSkinTone(int, int, bool) {}
void MainWindow::toggleLumaStick(int, int, bool) {}
void MainWindow::toggleParade(int, int, bool) {}
void MainWindow::toggleScopeWhite(int, int, bool) {}
void MainWindow::toggleShowIllegal(int, int, bool) {}
void MainWindow::toggleOnlyLuma(int, int, bool) {}
void MainWindow::toggleRgbHistogram(int, int, bool) {}
void MainWindow::toggleHsv(int, int, bool) {}
void MainWindow::toggleSpectra(int, int, bool) {}
void MainWindow::toggleOverlap(int, int, bool) {}
void MainWindow::toggleColor(int, int, bool) {}
void MainWindow::toggleLowpass(int, int, bool) {}
void MainWindow::toggleOverlay(int, int, bool) {}
void MainWindow::toggleST2084(int, int, bool) {}
void MainWindow::toggleTri601(int, int, bool) {}
void MainWindow::toggleTri709(int, int, bool) {}
void MainWindow::toggleTri2020(int, int, bool) {}
void MainWindow::toggleTriP3(int, int, bool) {}
void MainWindow::toggleTriACESAP0(int, int, bool) {}
void MainWindow::toggleTriACESAP1(int, int, bool) {}
void MainWindow::toggleTriARRIWIDEGAMUT3(int, int, bool) {}
void MainWindow::toggleTriBMDWIDEGAMUT5(int, int, bool) {}
void MainWindow::toggleTriDAVINCIWIDEGAMUT(int, int, bool) {}
void MainWindow::toggleTriCANONCINEMAGAMUT(int, int, bool) {}
void MainWindow::toggleTriVGAMUT(int, int, bool) {}
void MainWindow::toggleTriREDWIDEGAMUTRGB(int, int, bool) {}
void MainWindow::toggleTriSGAMUT(int, int, bool) {}
void MainWindow::toggleTriPROPHOTORGB(int, int, bool) {}
void MainWindow::toggleTriADOBERGB(int, int, bool) {}
void MainWindow::toggleChromaticityInvert(int, int, bool) {}
void MainWindow::toggleChromaticityBlack(int, int, bool) {}
void MainWindow::trackIntensity(int, int, int) {}
void MainWindow::trackQuality(int, int, int) {}
void MainWindow::trackGratBrightness(int, int, int) {}
void MainWindow::trackIntensity(int) {}
void MainWindow::trackQuality(int) {}
void MainWindow::trackGratBrightness(int) {}
void MainWindow::toggleTitleSafe(int, int, bool) {}
void MainWindow::toggleActionSafe(int, int, bool) {}
void MainWindow::togglePictureSafe(int, int, bool) {}
void MainWindow::toggleGraphicSafe(int, int, bool) {}
void MainWindow::toggleActiveRegion(int, int, bool) {}
void MainWindow::toggleLockPanZoom(int, int, bool) {}
void MainWindow::toggle8BitProcessing(int, int, bool) {}
void MainWindow::toggleLissajousxy(int, int, bool) {}
void MainWindow::toggleLissajous(int, int, bool) {}
void MainWindow::togglePolar(int, int, bool) {}
void MainWindow::toggleAmpLinear(int, int, bool) {}
void MainWindow::toggleAmpLog(int, int, bool) {}
void MainWindow::toggleScaleLinear(int, int, bool) {}
void MainWindow::toggleScaleSqrt(int, int, bool) {}
void MainWindow::toggleScaleCbrt(int, int, bool) {}
void MainWindow::toggleScaleLog(int, int, bool) {}
void MainWindow::toggleScaleRLog(int, int, bool) {}
void MainWindow::toggleFullScale(int, int, bool) {}
void MainWindow::toggleZoom(int, int, float) {}
void MainWindow::toggleHistoType(int, int, int) {}
void MainWindow::toggleHistoTarget(int, int, int) {}
void MainWindow::toggleHSShowCurve(int, int, bool) {}
void MainWindow::toggleWaveMvScope(int, int, int) {}
void MainWindow::toggleWaveNITSScope(int, int, int) {}
void MainWindow::toggleWaveHiLoX2(int, int, int) {}
void MainWindow::toggleAudMeterVType(int, int, int) {}
void MainWindow::toggleAudMeterConfig(int, int, int) {}
void MainWindow::toggleAudMeterOffset(int, int, int) {}
void MainWindow::toggleAudMeterTScale(int, int, int) {}
void MainWindow::toggleAudSpecWindow(int, int, int) {}
void MainWindow::toggleAudSpecChan(int, int, int) {}
void MainWindow::toggleAudSpecMono(int, int, bool) {}
void MainWindow::toggleAudSpecStereo(int, int, bool) {}
void MainWindow::toggleAudSpecShowRes(int, int, bool) {}
void MainWindow::toggleAudSpecAmpLin(int, int, bool) {}
void MainWindow::toggleAudSpecAmpLog(int, int, bool) {}
void MainWindow::toggleAudSpecScale(int, int, int) {}
void MainWindow::toggleAudSpecFunc(int, int, int) {}
void MainWindow::toggleSyncPattern(int, int, DWORD) {}
void MainWindow::toggleSyncTone(int, int, int) {}
void MainWindow::toggleSyncPos(int, int, int, int) {}
void MainWindow::toggleSyncPosType(int, int, bool) {}
void MainWindow::toggleSyncShowPos(int, int, bool) {}
void MainWindow::toggleSyncReadQr(int, int, bool) {}
void MainWindow::toggleSyncUseClock(int, int, int) {}
void MainWindow::toggleSyncCaptureValue(int, int, float) {}
void MainWindow::toggleSyncCaptureUnit(int, int, int) {}
void MainWindow::toggleAudMeterTTrans(int, int, bool) {}
void MainWindow::toggleSyncSrcClock(int, int, QString) {}
void MainWindow::onAudioPairSelected(int) {}
void MainWindow::setLineSelect(int, int) {}

void MainWindow::toggleUpdateAVHal(int panel, bool on)
{
    if (panel >= 0 && panel < kPanelCount)
        m_updateAVHal[panel] = on;
}

void MainWindow::showPicture() {}
void MainWindow::showVector() {}
void MainWindow::showWave() {}
void MainWindow::showWaveRGB() {}
void MainWindow::showHistogram() {}
void MainWindow::showGamut() {}
void MainWindow::showS2Timing() {}
void MainWindow::showStreamInfo() {}
void MainWindow::showLipSync() {}
void MainWindow::showYCbCrVector() {}
void MainWindow::showChannelPlot() {}
void MainWindow::showYCPeak() {}
void MainWindow::showLumaPeak() {}
void MainWindow::showBarGamut() {}
void MainWindow::showLumaQVector() {}
void MainWindow::show3DColourCube() {}
void MainWindow::showData() {}
void MainWindow::showScope() {}
void MainWindow::onData() {}
void MainWindow::onScope() {}
void MainWindow::setScaled(bool) {}
void MainWindow::setAudioScale() {}
void MainWindow::onBoardTypeChanged() {}
void MainWindow::onLoudnessCfgAcpt() {}
void MainWindow::sendAVSyncPos(unsigned int, unsigned int, bool) {}
void MainWindow::sendAVSyncCptDist(unsigned int, float) {}
void MainWindow::sendAVSyncSrcClock(unsigned int, QString) {}

bool MainWindow::menuValueBool(unsigned int, int, int, bool)
{
    return false;
}

int MainWindow::menuValueInt(unsigned int, int, int, int)
{
    return 0;
}

float MainWindow::menuValueFloat(unsigned int, int, int, float)
{
    return 0.0f;
}

void MainWindow::menuButtonClicked(unsigned int, int, int) {}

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
        toggle->on = false;
        toggle->repaint();
    }
}

void MainWindow::onInnerZoomOff()
{
    if (!m_controlBar)
        return;
    m_controlBar->areaButton->on = false;
    m_controlBar->areaButton->repaint();
}
