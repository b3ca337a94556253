// The main window's side of the scope layout: the panel count and each
// panel's scope type. Options are replayed by the scope layout itself; here a
// panel takes its quadrant's stored type.
#include "mainwindow.h"

#include "boardgateway.h"
#include "controlbar.h"
#include "mediacmdblock.h"
#include "scopeconfig.h"
#include "scopeview.h"
#include "settingsvmo.h"

#include <zivereraz.h>

#include <QDebug>
#include <QPoint>

namespace {

// Bits of a panel's type word that survive a type change. Only the low 24 bits are replaced, so
// 0x05000003 switched to type 254 becomes 0x050000FE.
constexpr uint32_t kTypeTopByte = 0xFF000000u;
constexpr uint32_t kPictureDrawType = 254;
constexpr uint32_t kZeroRecordMask = 0x10570;
constexpr uint32_t kQualityMask = 0x10560;
constexpr int32_t kPanelQuality = 60;
constexpr int32_t kPanelBrightness = 30;

// Panels the layout builds: the three-panel layout also shows quadrant 11.
int builtPanels(int count)
{
    // Any other count passes through unchanged, including zero and negative ones, so callers must
    // cope with a result below 1.
    return count == 3 ? 4 : count;
}

void sendZeroRecord(int panel)
{
    // Works on a copy of the default command, so fields not set below keep their defaults and the
    // shared default stays untouched.
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask = kZeroRecordMask;
    cmd.valueId = MCV_DRAW_RECORD;
    cmd.index = panel;
    cmd.value = cmd.value2 = cmd.value3 = 0;
    cmd.extra2 = cmd.extra3 = 0;
    SetMode(&cmd);
}

// Sets no panel index, unlike sendZeroRecord, so the command goes out with the default's index.
void sendPanelQuality()
{
    MEDIACMD cmd = g_mediaCmdDefault;
    cmd.command = MCMD_SET_VALUE;
    cmd.validMask = kQualityMask;
    cmd.valueId = MCV_PANEL_QUALITY;
    cmd.value = kPanelQuality;
    cmd.value2 = kPanelBrightness;
    SetMode(&cmd);
}

// Stored and Wave take the type from the scope configuration, and Wave also calls toggleFullScale.
// Picture uses a fixed draw type instead of the stored one.
enum class Kind { Stored, Picture, Wave };

// Applies the stored scope type of quadrant (column, row) to its panel.
void showQuadrant(MainWindow &w, int column, int row, Kind kind, const char *trace)
{
    // Brings the panels in line with the configured count first, because setDisplayType below
    // loops over m_displayCount.
    w.checkDisplayCount();
    if (!w.m_scopeConfig)
        return;
    // Starting at -1 means a lookup that reports no panel fails the range check instead of
    // changing panel 0.
    int panel = -1;
    const QScopeParamList params = w.m_scopeConfig->scopeParams(column, row, &panel);
    if (panel < 0 || panel >= kPanelCount) {
        ErrFmtOut(ERRLEVEL_ERROR, 0, 0, "ERROR(gen): %s\n\r", "Unable to find correct scope to change");
        return;
    }
    const QVariant type = params.getValueOf(QStringLiteral("type"));
    // A quadrant without a stored type is left as it was. This holds for Picture too, although it
    // doesn't use the stored value.
    if (type.isNull())
        return;
    const uint32_t drawType = kind == Kind::Picture
                                  ? kPictureDrawType
                                  : uint32_t(MainWindow::typeFlag(QControlGroup::Control(type.toInt())));
    // Must come before setDisplayType, which reads the type from m_panelType rather than taking it
    // as an argument.
    w.m_panelType[panel] = (w.m_panelType[panel] & kTypeTopByte) | drawType;
    if (kind == Kind::Wave)
        w.toggleFullScale(column, row, false);
    w.setDisplayType(panel, column, row);
    if (trace)
        qDebug() << "Viremo tracking action: switched to" << trace;
}

} // namespace

bool MainWindow::checkDisplayCount()
{
    // The cached count makes repeated calls cheap: the rebuild below runs only when the configured
    // count differs from the last one applied.
    if (!m_scopeConfig || m_scopeConfig->m_displayCount == m_displayCount)
        return false;
    const int count = m_scopeConfig->m_displayCount;
    showQuads(count);
    // Stored before the views are told, so a nested call made during the rebuild returns at the
    // check above.
    m_displayCount = count;
    if (m_controlBar)
        m_controlBar->setDisplayCount(count);
    if (m_scopeView)
        m_scopeView->setDisplayCount(count);

    const int built = builtPanels(count);
    int panel = 0;
    for (int j = 0; j < built; ++j) {
        const QScopeParamList params = m_scopeConfig->scopeParams(j, &panel);
        // The array index is the panel the configuration reports, not j, so it is checked before
        // the member arrays are touched.
        if (panel < 0 || panel >= kPanelCount)
            continue;
        const QPoint quad = params.getValueOf(QStringLiteral("quad")).toPoint();
        const QVariant type = params.getValueOf(QStringLiteral("type"));
        // Flags restart from zero for the new layout, while intensity, quality and graticule
        // brightness carry over.
        m_panelFlags[panel] = 0;
        if (type.isValid())
            m_panelType[panel] = (m_panelType[panel] & kTypeTopByte) | uint32_t(type.toInt());
        if (m_scopeView)
            m_scopeView->setDrawInfo(panel, quad.x(), quad.y(), m_panelType[panel],
                                     m_panelFlags[panel], m_panelIntensity[panel],
                                     m_panelQuality[panel], m_panelGratBrightness[panel], false);
    }
    // Asked for once, after every built panel has its draw info.
    if (m_scopeView)
        m_scopeView->delayedReposition();
    // Blanks the panels the layout doesn't use. A count of 3 builds 4 panels, so clearing starts
    // at index 4; qMax keeps a negative count from giving a negative index.
    for (int h = qMax(built, 0); h < kPanelCount; ++h)
        sendZeroRecord(h);
    if (m_scopeView)
        m_scopeView->forceUpdateGraticules();
    return false;
}

// Pushes the type already held in m_panelType to the view. A panel outside the current layout gets
// no type or flags, but the quality command and graticule refresh still go out.
void MainWindow::setDisplayType(int panel, int column, int row)
{
    if (m_scopeConfig && m_scopeView) {
        const int built = builtPanels(m_displayCount);
        int reported = 0;
        for (int i = 0; i < built; ++i) {
            // Called only for the panel number it reports; the returned parameters are dropped.
            m_scopeConfig->scopeParams(i, &reported);
            if (reported != panel || panel < 0 || panel >= kPanelCount)
                continue;
            // Clears the flags so those of the previous scope type don't carry over to the new
            // one.
            m_panelFlags[panel] = 0;
            m_scopeView->setDrawType(panel, column, row, m_panelType[panel], false);
            m_scopeView->setDrawFlags(panel, m_panelFlags[panel], m_updateAVHal[panel]);
        }
    }
    sendPanelQuality();
    if (m_scopeView)
        m_scopeView->forceUpdateGraticule(panel);
}

// Only writes the count to the settings; the panels themselves are rebuilt by checkDisplayCount.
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

// In this family the arguments pick the quadrant, and except for showPicture the type comes from
// the configuration, not from the method called. The wanted type must therefore be stored before
// the call.
void MainWindow::showPicture(int column, int row) { showQuadrant(*this, column, row, Kind::Picture, nullptr); }
void MainWindow::showVector(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, "vector"); }
// The only one that also calls toggleFullScale, after the new type word is stored and before it
// reaches the view.
void MainWindow::showWave(int column, int row) { showQuadrant(*this, column, row, Kind::Wave, "wave"); }
// A null trace just leaves out the log line; the switch itself runs the same way.
void MainWindow::showWaveRGB(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showHistogram(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showGamut(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showS2Timing(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showStatus(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, "status"); }
void MainWindow::showAudVector(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, "Audio Vector"); }
void MainWindow::showAudPhase(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, "Audio Phase"); }
void MainWindow::showAudHisto(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, "Audio Histogram"); }
void MainWindow::showAudWave(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, "Audio Wave"); }
void MainWindow::showAncMonitor(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, "Anc Monitor"); }
void MainWindow::showAudMeterT(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showAudMeterV(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showAudMeterL(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showAudSpectrum(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, "Audio Spectrum"); }
void MainWindow::showYCbCrVector(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showChannelPlot(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showYCPeak(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showLumaQVector(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::show3DColourCube(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showLumaPeak(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showBarGamut(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showStreamInfo(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
void MainWindow::showLipSync(int column, int row) { showQuadrant(*this, column, row, Kind::Stored, nullptr); }
