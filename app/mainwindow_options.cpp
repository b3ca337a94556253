// The main window's option slots: each forwards to the scope layout's option
// controller, which works on the window's per-panel draw state. The window
// side it calls (the control bar, the widgets built in init) is the shell
// below.
#include "mainwindow.h"

#include "audiometerctrl.h"
#include "controlbar.h"
#include "drawflagword.h"
#include "imagebutton.h"
#include "imagetoggle.h"
#include "menuvalues.h"
#include "optioncatalogue.h"
#include "paneloptionscontroller.h"

using namespace DrawFlags;

namespace {

// Gives the option controller a narrow view of the window. Every getter reads the member at the
// moment of the call, so a widget built or replaced after the shell is still found, and one not
// built yet comes back as null.
class WindowOptionShell : public PanelOptionsShell
{
public:
    explicit WindowOptionShell(const MainWindowMembers &w) : m_w(w) {}
    QScopeView *scopeView() const override { return m_w.m_scopeView; }
    QScopeConfig *scopeConfig() const override { return m_w.m_scopeConfig; }
    QShaderConfig *shaderConfig() const override { return m_w.m_shaderConfig; }
    QControlGroup *optionGroup() const override { return m_w.m_optionGroup; }
    QObject *audioMeter() const override { return m_w.m_audioMeter; }
    // The calls that touch the bar dereference it without a check, so this has to be true before
    // any of them is made.
    bool hasControlBar() const override { return m_w.m_controlBar != nullptr; }
    void setBarDisplayCount(int count) override { m_w.m_controlBar->setDisplayCount(count); }
    // Disconnecting first keeps one connection however often it is rewired.
    void wireDataButton(bool dataView) override
    {
        // One button serves both directions. While the data view is on, its click must lead back
        // through onScope and it carries the data_off picture; otherwise the click leads to
        // onData. The connection and the picture have to change together, or the button would show
        // one action and do the other.
        QControlBar *bar = m_w.m_controlBar;
        QImageButton *button = bar->dataButton;
        QObject::disconnect(button, &QImageButton::clicked, bar, &QControlBar::onData);
        QObject::disconnect(button, &QImageButton::clicked, bar, &QControlBar::onScope);
        if (dataView)
            QObject::connect(button, &QImageButton::clicked, bar, &QControlBar::onScope);
        else
            QObject::connect(button, &QImageButton::clicked, bar, &QControlBar::onData);
        button->setResource(dataView ? QStringLiteral(":/image/data_off.png") : QStringLiteral(":/image/data.png"));
    }
    // Raises the bar's own signal from outside the bar, so whatever is connected to it reacts as
    // if the bar had sent it.
    void emitShowData() override { emit m_w.m_controlBar->showData(); }
    bool areaToggleOn() const override { return m_w.m_controlBar->areaButton->on; }
    void setAreaToggleOff() override
    {
        // Writes the toggle's state directly instead of simulating a click. A plain field write
        // does not redraw anything, so the repaint has to follow it.
        QImageToggle *toggle = m_w.m_controlBar->areaButton;
        toggle->on = false;
        toggle->repaint();
    }
    void keepOnDesktop(QWidget *window) override { CheckIsWithinDesktop(window); }

private:
    // A reference, not a copy: the shell must not outlive the window, which owns it through
    // m_optionShell.
    const MainWindowMembers &m_w;
};

// Adapts typeFlag() to a plain function on int, the form in which the controller is handed it.
int typeFlagOf(int type)
{
    return MainWindow::typeFlag(QControlGroup::Control(type));
}

} // namespace

// Must run before any slot below is called, since they use m_options without a null check. The
// shell is made first because the controller's constructor takes it by reference. The cast picks
// the base part of the window, so the shell reaches its members and not its slots.
void MainWindow::buildOptionController()
{
    m_optionShell = std::make_unique<WindowOptionShell>(static_cast<const MainWindowMembers &>(*this));
    m_options = std::make_unique<PanelOptionsController>(m_panels, *m_optionShell, m_guiGate, typeFlagOf);
}

// ---- panel count and scope types ------------------------------------------

bool MainWindow::checkDisplayCount() { return m_options->checkDisplayCount(); }
void MainWindow::setDisplayType(int panel, int column, int row) { m_options->setDisplayType(panel, column, row); }
// Called on the class and not through m_options, so it does not depend on the controller having
// been built.
void MainWindow::showQuads(int count) { PanelOptionsController::showQuads(count); }
// This slot and the next run the same check and drop its result; callers that need the answer use
// checkDisplayCount() itself.
void MainWindow::updateCount() { checkDisplayCount(); }
void MainWindow::onUpdateDisplayCount() { checkDisplayCount(); }

// Writes one slot for a given quadrant. For example, the showVector row becomes showVector(int
// column, int row), which calls showQuadrant(column, row, PanelOptions::Show::Stored, "vector").
// The text may be nullptr.
#define VIREMO_SHOW(slot, kind, what) \
    void MainWindow::slot(int column, int row) { m_options->showQuadrant(column, row, PanelOptions::Show::kind, what); }

// Picture and Wave have a kind of their own; every other row uses Stored. A new row also needs its
// two-argument slot declared in the class.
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

void MainWindow::showPicture() {}
// These overloads without a quadrant go through showSingle() instead, which takes the control, the
// scope type, a number and a text. They are separate from the rows above, so a new scope type
// needs an entry in both places to be reachable both ways.
void MainWindow::showVector() { m_options->showSingle(QControlGroup::Vector, scopetype::Vector, 30, "vector"); }
void MainWindow::showWave() { m_options->showSingle(QControlGroup::Wave, scopetype::Wave, 30, "wave"); }
void MainWindow::showWaveRGB() { m_options->showSingle(QControlGroup::WaveRGB, scopetype::WaveRGB, 30, "wave rgb"); }
void MainWindow::showHistogram() { m_options->showSingle(QControlGroup::Histogram, scopetype::Histogram, 50, "histogram"); }
// The slot's name is not the type's: this one selects Chromaticity, while BarGamut is a type of
// its own with its own slot.
void MainWindow::showGamut() { m_options->showSingle(QControlGroup::Chromaticity, scopetype::Chromaticity, 50, "gamut"); }
void MainWindow::showS2Timing() { m_options->showSingle(QControlGroup::IPTiming, scopetype::IPTiming, 50, "S2Timing"); }
void MainWindow::showYCbCrVector() { m_options->showSingle(QControlGroup::YCbCrVector, scopetype::YCbCrVector, 30, "ycbcr vector"); }
void MainWindow::showChannelPlot() { m_options->showSingle(QControlGroup::ChannelPlot, scopetype::ChannelPlot, 30, "channel plot"); }
void MainWindow::showYCPeak() { m_options->showSingle(QControlGroup::YCPeak, scopetype::YCPeak, 30, "YC Peak"); }
void MainWindow::showLumaQVector() { m_options->showSingle(QControlGroup::LumaQVector, scopetype::LumaQVector, 30, nullptr); }
void MainWindow::show3DColourCube() { m_options->showSingle(QControlGroup::Wave, scopetype::ColorCube, 50, nullptr); }
void MainWindow::showLumaPeak() { m_options->showSingle(QControlGroup::LumaPeak, scopetype::LumaPeak, 30, "luma peak"); }
void MainWindow::showBarGamut() { m_options->showSingle(QControlGroup::BarGamut, scopetype::BarGamut, 50, "bar gamut"); }
void MainWindow::showLipSync() { m_options->showSingle(QControlGroup::AVSync, scopetype::AVSync, 50, "lipsync"); }
void MainWindow::showStreamInfo() { m_options->showSingle(QControlGroup::StreamInfo, scopetype::StreamInfo, 50, "streaminfo"); }

// ---- draw-flag option handlers ---------------------------------------------

#define VIREMO_FLAG(slot, bit) \
    void MainWindow::slot(int column, int row, bool on) { m_options->setFlag(column, row, bit, on); }
// The value is passed on exactly as it came. Negating it here as well would be a second inversion
// on top of setInverted().
#define VIREMO_INVERTED(slot, bit) \
    void MainWindow::slot(int column, int row, bool on) { m_options->setInverted(column, row, bit, on); }
// Also hands over the group's mask, so the controller knows which bits belong with the chosen one.
#define VIREMO_GROUP(slot, group, bit) \
    void MainWindow::slot(int column, int row, bool on) { m_options->setGroupMember(column, row, group, bit, on); }

// The option list names its kinds in mixed case, and a name pasted with ## is used as written.
// These aliases turn Flag and Inverted into the macros above.
#define VIREMO_Flag VIREMO_FLAG
#define VIREMO_Inverted VIREMO_INVERTED
// The bit is unused, but the parameter has to stay, because every kind is invoked with the same
// two arguments. The controller has a dedicated call for this kind and for Overlay.
#define VIREMO_Parade(slot, bit) \
    void MainWindow::slot(int column, int row, bool on) { m_options->setParade(column, row, on); }
#define VIREMO_Overlay(slot, bit) \
    void MainWindow::slot(int column, int row, bool on) { m_options->setOverlay(column, row, on); }
// Takes only the slot, the kind and the bits from a row and skips the rest. A row of kind Parade
// becomes VIREMO_Parade(slot, bits). A kind without a matching VIREMO_ macro does not compile.
#define VIREMO_OPTION(slot, key, label, control, kind, bits, ...) VIREMO_##kind(slot, bits)
// Defines one slot for each row of the list, so adding an option there also calls for a matching
// declaration in the class. The helper macros may be undefined only after this line, as they are
// looked up while it expands.
VIREMO_ALL_OPTIONS(VIREMO_OPTION)
#undef VIREMO_OPTION
#undef VIREMO_Overlay
#undef VIREMO_Parade
#undef VIREMO_Inverted
#undef VIREMO_Flag
#define VIREMO_MEMBER(slot, key, group, bit, ...) VIREMO_GROUP(slot, group, bit)
VIREMO_GROUP_OPTIONS(VIREMO_MEMBER)
#undef VIREMO_MEMBER
#define VIREMO_Field(slot, field, shift, graticule) \
    void MainWindow::slot(int column, int row, int value) \
    { \
        m_options->setField(column, row, field, uint32_t(value) << (shift), graticule); \
    }
#define VIREMO_DwordField(slot, field, shift, graticule) \
    void MainWindow::slot(int column, int row, DWORD value) \
    { \
        m_options->setField(column, row, field, uint32_t(value) << (shift), graticule); \
    }
#define VIREMO_AudioPair(slot, field, shift, graticule) \
    void MainWindow::slot(int, int, int channel) { m_options->setAudioChannel(channel); }
#define VIREMO_OPTION(slot, key, kind, control, field, shift, graticule, ...) \
    VIREMO_##kind(slot, field, shift, graticule)
VIREMO_FIELD_OPTIONS(VIREMO_OPTION)
#undef VIREMO_OPTION
#undef VIREMO_AudioPair
#undef VIREMO_DwordField
#undef VIREMO_Field

#undef VIREMO_FLAG
#undef VIREMO_INVERTED
#undef VIREMO_GROUP

void MainWindow::toggleShowIllegal(int column, int row, bool on) { m_options->setShowIllegal(column, row, on); }

// Keeps the two mark sets opposite: on gives the 100 marks and removes the 75 ones, off does the
// reverse. Both calls are needed, or the two sets could be shown or missing together.
void MainWindow::toggleYCbMarks100(int column, int row, bool on)
{
    toggleMarks100(column, row, on);
    toggleMarks75(column, row, !on);
}

// Does nothing with its arguments; the histogram's target has its own slot below.
void MainWindow::toggleHistoType(int, int, int) {}
void MainWindow::toggleHistoTarget(int column, int row, int value) { m_options->setHistoTarget(column, row, value); }
void MainWindow::toggleZoom(int column, int row, float zoom) { m_options->setZoom(column, row, zoom); }

// The third argument selects the level: 0 for intensity, 1 for quality, 2 for graticule
// brightness. The overloads without a quadrant pass the same numbers to trackAll(), so both sets
// must change together.
void MainWindow::trackIntensity(int column, int row, int value) { m_options->setLevel(column, row, 0, value); }
void MainWindow::trackQuality(int column, int row, int value) { m_options->setLevel(column, row, 1, value); }
void MainWindow::trackGratBrightness(int column, int row, int value) { m_options->setLevel(column, row, 2, value); }
void MainWindow::trackIntensity(int value) { m_options->trackAll(0, value); }
void MainWindow::trackQuality(int value) { m_options->trackAll(1, value); }
void MainWindow::trackGratBrightness(int value) { m_options->trackAll(2, value); }

// The function gets the name in the second column, not the first. The quadrant is dropped, so
// these switches are not tied to one panel; the key goes along with the new state.
#define VIREMO_VIEW(slot, signal, key, label, control, view, ...) \
    void MainWindow::signal(int, int, bool on) { m_options->setViewSwitch(ViewSwitch::view, on, key); }
VIREMO_VIEW_SWITCHES(VIREMO_VIEW)
#undef VIREMO_VIEW

void MainWindow::toggleUpdateAVHal(int panel, bool on) { m_options->setUpdate(panel, on); }
void MainWindow::setLineSelect(int on, int intensity) { m_options->setLineSelect(on, intensity); }

// ---- A/V sync ---------------------------------------------------------------

void MainWindow::toggleSyncPos(int column, int row, int x, int y) { m_options->setSyncPos(column, row, x, y); }
void MainWindow::toggleSyncCaptureValue(int column, int row, float distance) { m_options->setSyncCaptureValue(column, row, distance); }
void MainWindow::toggleSyncSrcClock(int column, int row, QString host) { m_options->setSyncSrcClock(column, row, host); }
// Needs the controller object, unlike the next two, which are called on the PanelOptions class and
// do not touch m_options.
void MainWindow::sendAVSyncPos(unsigned int panel, unsigned int value, bool isX) { m_options->sendAVSyncPos(panel, value, isX); }
void MainWindow::sendAVSyncCptDist(unsigned int panel, float distance) { PanelOptions::sendAVSyncCptDist(panel, distance); }
void MainWindow::sendAVSyncSrcClock(unsigned int panel, QString host) { PanelOptions::sendAVSyncSrcClock(panel, host); }
void MainWindow::onBoardTypeChanged() { m_options->onBoardTypeChanged(); }

// ---- menu values --------------------------------------------------------------

bool MainWindow::menuValueBool(unsigned int id, int column, int row, bool value) { return m_options->menuValueBool(id, column, row, value); }
int MainWindow::menuValueInt(unsigned int id, int column, int row, int value) { return m_options->menuValueInt(id, column, row, value); }
// Float values are not looked up: the answer is 0 whatever is asked, and gMenuValueFloat() gives
// the same.
float MainWindow::menuValueFloat(unsigned int, int, int, float) { return 0.0f; }
// Only the id is forwarded, so a menu button acts the same whichever quadrant it was clicked in.
void MainWindow::menuButtonClicked(unsigned int id, int, int) { m_options->menuButtonClicked(id); }

// Lets code without a window pointer ask for a menu value. Without a main window the answer is
// false, not the value passed in. With one, the option controller must already exist, because the
// member uses it unchecked.
bool gMenuValueBool(unsigned int id, int column, int row, bool value)
{
    return g_pMainWindow ? g_pMainWindow->menuValueBool(id, column, row, value) : false;
}

// Same rule as the bool version, with 0 as the answer when there is no window.
int gMenuValueInt(unsigned int id, int column, int row, int value)
{
    return g_pMainWindow ? g_pMainWindow->menuValueInt(id, column, row, value) : 0;
}

float gMenuValueFloat(unsigned int, int, int, float)
{
    return 0.0f;
}

// ---- view switches -------------------------------------------------------------

void MainWindow::onData() { m_options->enterDataView(); }
// The counterpart of onData(): one enters the data view and the other leaves it. showData() is a
// separate request to the controller.
void MainWindow::onScope() { m_options->leaveDataView(); }
void MainWindow::showData() { m_options->showData(); }
void MainWindow::showScope() {}
void MainWindow::setScaled(bool) {}
// Also called on the class, so the choice of pair needs no controller object.
void MainWindow::onAudioPairSelected(int pair) { PanelOptionsController::selectAudioPair(pair); }
void MainWindow::setAudioScale() { m_options->setAudioScale(); }
void MainWindow::choosePqScale(bool on) { m_options->choosePqScale(on); }
// Accepting the loudness settings changes nothing here but the level graticules, which are
// refreshed.
void MainWindow::onLoudnessCfgAcpt() { m_options->refreshLevelGraticules(); }
void MainWindow::onInnerScale() { m_options->innerScale(); }
void MainWindow::onInnerZoomOff() { m_options->innerZoomOff(); }

// ---- tool windows of the scope layout ------------------------------------------

void MainWindow::onConfig() { m_options->openConfig(); }
void MainWindow::onShowShaders() { m_options->openShaders(); }
