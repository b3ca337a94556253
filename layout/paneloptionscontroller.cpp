// The main window's option side: panel count and scope types, the draw-flag
// option handlers, menu values, A/V sync values and the view switches, over
// one PanelOptions that lives as long as the controller.
#include "paneloptionscontroller.h"

#include "drawflagword.h"
#include "guigate.h"
#include "mediacmdblock.h"
#include "optioncatalogue.h"
#include "boardgateway.h"
#include "scopeconfig.h"
#include "scopeview.h"
#include "scopeviewport.h"
#include "settingsvmo.h"
#include "shaderconfig.h"

#include <QDebug>
#include <QMetaMethod>
#include <QObject>

#include <functional>
#include <utility>

using namespace DrawFlags;

namespace {

// An option panel's value interface as an OptionMirror; the panel is looked
// up at each call, and a missing one takes nothing.
class PanelMirror : public OptionMirror
{
public:
    // The mirror holds a lookup function, not a panel pointer, so it can be built before its panel
    // exists and starts working once the lookup returns one.
    explicit PanelMirror(std::function<QControlGroup *()> panel) : m_panel(std::move(panel)) {}
    void setToggleValue(const QString &key, bool on) override
    {
        // One lookup serves both the test and the call, so the pointer used is the one that was
        // checked.
        if (QControlGroup *panel = m_panel())
            panel->setToggleValue(key, on);
    }
    void setDropDownValue(const QString &key, int value) override
    {
        if (QControlGroup *panel = m_panel())
            panel->setDropDownValue(key, value);
    }
    void setFloatValue(const QString &key, float value) override
    {
        if (QControlGroup *panel = m_panel())
            panel->setFloatValue(key, value);
    }
    void setStringValue(const QString &key, const QString &text) override
    {
        if (QControlGroup *panel = m_panel())
            panel->setStringValue(key, text);
    }

private:
    // Must hold a callable: a null panel is handled in each setter, but calling an empty
    // std::function throws std::bad_function_call.
    std::function<QControlGroup *()> m_panel;
};

// The meter panel's loudness refresh and re-layout, called by name: a meter
// panel that has not got them yet is skipped, as a missing panel is.
void callMeter(QObject *meter, const char *signature)
{
    if (!meter)
        return;
    // indexOfMethod compares text, so the signature must be in Qt's normalized form, such as
    // "reposition()", and the method must be known to the meta-object (a signal, a slot or
    // Q_INVOKABLE). Otherwise the index is -1 and the call is skipped without a message.
    const int index = meter->metaObject()->indexOfMethod(signature);
    // A direct connection runs the method in the calling thread and finishes it before invoke
    // returns, so setAudioScale can rely on the order of its steps. No arguments are passed, so
    // the signature must take none.
    if (index >= 0)
        meter->metaObject()->method(index).invoke(meter, Qt::DirectConnection);
}

void trace(const char *what)
{
    // A null name gives no line. noquote keeps QDebug from putting the joined text in quotation
    // marks.
    if (what)
        qDebug().noquote() << QStringLiteral("Viremo tracking action: switched to ") + QLatin1String(what);
}

// The front panel waits for the GUI thread as long as the window lives.
const QDeadlineTimer kUntilClosing{QDeadlineTimer::Forever};

} // namespace

struct PanelOptionsController::Surroundings : PanelLayoutSource {
    // The lambdas refer to the shell object itself, not to a copy, so the shell must outlive this
    // struct. The same holds for the draw state.
    explicit Surroundings(PanelOptionsShell &shell, const PanelDrawState &state)
        : shell(shell), state(state), port([&shell] { return shell.scopeView(); }),
          hidden([&shell] { return shell.optionGroup(); }),
          configPanel([&shell] {
              // Two steps can fail here: without a configuration window there is no group to ask
              // for. Null makes the mirror drop the value.
              QScopeConfig *config = shell.scopeConfig();
              return config ? config->optionGroup() : nullptr;
          })
    {
    }
    const QuadrantStore *store() const override
    {
        // Hands out the address of the window's own store, not a copy, so the pointer is good no
        // longer than that store.
        QScopeConfig *config = shell.scopeConfig();
        return config ? &config->store() : nullptr;
    }
    // Without a configuration window the built count stands (and nothing
    // is laid out, there being no store).
    int count() const override
    {
        // This is the count asked for, which may run ahead of the built one: with 4 chosen in the
        // window and 2 panels built it returns 4 while state.displayCount is still 2.
        // checkDisplayCount acts on that difference.
        QScopeConfig *config = shell.scopeConfig();
        return config ? config->m_displayCount : state.displayCount;
    }

    // Both references are borrowed: the window owns the shell and the draw state.
    PanelOptionsShell &shell;
    const PanelDrawState &state;
    QScopeViewPort port;
    PanelMirror hidden;
    PanelMirror configPanel;
};

// m_options is given references and pointers into *m_around, so m_around must stay declared before
// it in the class. Members are built in that order and destroyed in reverse, which keeps the port
// and the mirrors alive for as long as m_options.
PanelOptionsController::PanelOptionsController(PanelDrawState &state, PanelOptionsShell &shell, GuiGate &gate,
                                               PanelOptions::TypeFlag typeFlag)
    : m_state(state), m_shell(shell), m_gate(gate), m_around(std::make_unique<Surroundings>(shell, state)),
      m_options(state, m_around->port, *m_around, typeFlag, &m_around->hidden, &m_around->configPanel)
{
}

// Defaulted here and not in the header because unique_ptr needs the complete Surroundings type to
// delete it.
PanelOptionsController::~PanelOptionsController() = default;

// ---- panel count and scope types ------------------------------------------

bool PanelOptionsController::checkDisplayCount()
{
    QScopeConfig *config = m_shell.scopeConfig();
    // Equal counts end it here, so calling this before every quadrant switch costs no rebuild: 4
    // asked for and 4 built touches neither the bar nor the panels.
    if (!config || config->m_displayCount == m_state.displayCount)
        return false;
    if (m_shell.hasControlBar())
        m_shell.setBarDisplayCount(config->m_displayCount);
    // No count is passed: the layout source m_options was built with, Surroundings::count(), reads
    // the same m_displayCount.
    m_options.checkDisplayCount();
    // The front panel only sets the count: the open configuration window
    // follows here, as it does for keys, presets and HTTP.
    config->showDisplayCount(config->m_displayCount);
    return false;
}

void PanelOptionsController::setDisplayType(int panel, int column, int row)
{
    m_options.setDisplayType(panel, column, row);
}

void PanelOptionsController::showQuads(int count)
{
    // Writes the setting and nothing else, which is why it can be static: the panels on screen are
    // not changed by this call.
    QSettingsVmo settings;
    settings.setValue(QStringLiteral("quadrants/count_quad"), count);
}

void PanelOptionsController::showQuadrant(int column, int row, PanelOptions::Show kind, const char *what)
{
    // The count is brought up to date first, so that the quadrant is looked up in the current
    // layout. The lambda copies the pointer in what, not its text, so the string must still exist
    // when the GUI thread runs it; a literal does.
    runOnGui(m_gate, [this, column, row, kind, what] {
        checkDisplayCount();
        if (m_options.showQuadrant(column, row, kind))
            trace(what);
    }, kUntilClosing);
}

void PanelOptionsController::showSingle(QControlGroup::Control selection, uint32_t drawType, int brightness,
                                        const char *what)
{
    // Without an option panel the selection mark is skipped, but the view still switches. Unlike
    // showQuadrant this does not pass through the gate, so it must be called on the GUI thread.
    if (QControlGroup *group = m_shell.optionGroup())
        group->setSelected(selection, true);
    m_options.showSingle(selection, drawType, brightness);
    trace(what);
}

// ---- draw-flag option handlers ---------------------------------------------

void PanelOptionsController::setFlag(int column, int row, uint32_t bit, bool on)
{
    // This and the following option handlers run in the caller's thread without the gate, so they
    // too belong on the GUI thread, where the draw state is kept.
    m_options.setFlag(column, row, bit, on);
}

void PanelOptionsController::setInverted(int column, int row, uint32_t bit, bool on)
{
    m_options.setInverted(column, row, bit, on);
}

void PanelOptionsController::setGroupMember(int column, int row, uint32_t group, uint32_t bit, bool on)
{
    m_options.setGroupMember(column, row, group, bit, on);
}

void PanelOptionsController::setField(int column, int row, uint32_t field, uint32_t value, bool graticule)
{
    m_options.setField(column, row, field, value, graticule);
}

void PanelOptionsController::setShowIllegal(int column, int row, bool on)
{
    m_options.setShowIllegal(column, row, on);
}

void PanelOptionsController::setParade(int column, int row, bool on)
{
    m_options.setParade(column, row, on);
}

void PanelOptionsController::setOverlay(int column, int row, bool on)
{
    m_options.setOverlay(column, row, on);
}

void PanelOptionsController::setHistoTarget(int column, int row, int value)
{
    // The cast keeps the bit pattern: a negative value would arrive as a large unsigned one, -1 as
    // 0xFFFFFFFF.
    m_options.setHistoTarget(column, row, uint32_t(value));
}

void PanelOptionsController::setZoom(int column, int row, float zoom)
{
    m_options.setZoom(column, row, zoom);
}

void PanelOptionsController::setLevel(int column, int row, int which, int value)
{
    m_options.setLevel(column, row, which, value);
}

void PanelOptionsController::trackAll(int which, int value)
{
    m_options.trackAll(which, value);
}

void PanelOptionsController::setViewSwitch(ViewSwitch which, bool on, const char *settingsKey)
{
    m_options.setViewSwitch(which, on, settingsKey);
}

void PanelOptionsController::setAudioChannel(int channel)
{
    // The channel goes straight to the view and is not kept here, so without a view it is lost.
    if (QScopeView *view = m_shell.scopeView())
        view->setAudioMon(channel);
}

void PanelOptionsController::setUpdate(int panel, bool on)
{
    // Writes the draw state directly, so the index is checked here: 0 to kPanels - 1 is accepted
    // and anything else is ignored.
    if (panel >= 0 && panel < PanelDrawState::kPanels)
        m_state.update[panel] = on;
}

void PanelOptionsController::setLineSelect(int on, int intensity)
{
    // Any nonzero value means on: 1, 2 and -1 all switch it on.
    m_options.setLineSelect(on != 0, intensity);
}

// ---- A/V sync ---------------------------------------------------------------

void PanelOptionsController::setSyncPos(int column, int row, int x, int y)
{
    // A negative panel means the quadrant has none. Returning then keeps a negative index out of
    // the command.
    const int panel = m_options.panelOf(column, row);
    if (panel < 0)
        return;
    // Both coordinates travel in one command, x in value2 and y in value3, whereas sendAVSyncPos
    // takes one axis per call.
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AVSYNC_POS, MCMD_MASK_VALUES);
    cmd.index = panel;
    cmd.value2 = x;
    cmd.value3 = y;
    SetMode(&cmd);
}

void PanelOptionsController::setSyncCaptureValue(int column, int row, float distance)
{
    const int panel = m_options.panelOf(column, row);
    // Panel 0 is a valid panel, hence the test against zero and not for truth.
    if (panel >= 0)
        PanelOptions::sendAVSyncCptDist(panel, distance);
}

void PanelOptionsController::setSyncSrcClock(int column, int row, const QString &host)
{
    const int panel = m_options.panelOf(column, row);
    if (panel >= 0)
        PanelOptions::sendAVSyncSrcClock(panel, host);
}

void PanelOptionsController::sendAVSyncPos(unsigned panel, unsigned value, bool isX)
{
    // Takes the panel number itself, so no quadrant is looked up.
    m_options.sendAVSyncPos(panel, value, isX);
}

void PanelOptionsController::onBoardTypeChanged()
{
    m_options.onBoardTypeChanged();
}

// ---- menu values --------------------------------------------------------------

void PanelOptionsController::choosePqScale(bool on)
{
    // The switch is made once, before the loop starts; the loop then goes over the quadrants it
    // returned, with the column in x and the row in y.
    for (const QPoint &quadrant : m_options.choosePqScale(on))
        showStoredValues(optionMenuItem("st2084"), quadrant.x(), quadrant.y());
}

bool PanelOptionsController::menuValueBool(unsigned id, int column, int row, bool value)
{
    return runOnGui(m_gate, [=] {
        // Store first, then show: showStoredValues is given no value, only the quadrant, so the
        // other order would display the old one.
        const bool state = m_options.menuValueBool(id, column, row, value);
        showStoredValues(id, column, row);
        return state;
    }, kUntilClosing, false);
}

int PanelOptionsController::menuValueInt(unsigned id, int column, int row, int value)
{
    return runOnGui(m_gate, [=] {
        const int state = m_options.menuValueInt(id, column, row, value);
        showStoredValues(id, column, row);
        return state;
    }, kUntilClosing, 0);
}

// A value set from outside (the remote, the front panel) is stored for its
// quadrant; the configuration window, when it shows that quadrant, shows it.
void PanelOptionsController::showStoredValues(unsigned id, int column, int row)
{
    QScopeConfig *config = m_shell.scopeConfig();
    // An id carrying the MVI_QUERY bit leaves the widgets as they are, so asking for a value does
    // not refresh the window.
    if (config && !(id & MVI_QUERY))
        config->showStoredValues(column, row);
}

void PanelOptionsController::menuButtonClicked(unsigned id)
{
    runOnGui(m_gate, [this, id] {
        // Looked up inside the lambda, so that the widget is found and used on the GUI thread. The
        // return below leaves just the lambda.
        QControlGroup *group = m_shell.optionGroup();
        if (!group)
            return;
        // Ids outside the list, such as 506 or 509, do nothing.
        switch (id) {
        case 504: group->onHSCalibSet(); break;
        case 505: group->onHSCalibReset(); break;
        case 508: group->onHSEmuReset(); break;
        case 510: group->onHSCurveSet(); break;
        case 511: group->onHSCurveReset(); break;
        default: break;
        }
    }, kUntilClosing);
}

// ---- view switches -------------------------------------------------------------

void PanelOptionsController::enterDataView()
{
    m_options.enterDataView();
    if (m_shell.hasControlBar())
        m_shell.wireDataButton(true);
}

void PanelOptionsController::leaveDataView()
{
    // The order of the operands matters: leaveDataView must run even when there is no control bar.
    // The button is rewired only if it reports true.
    if (m_options.leaveDataView() && m_shell.hasControlBar())
        m_shell.wireDataButton(false);
}

void PanelOptionsController::showData()
{
    runOnGui(m_gate, [this] {
        if (!m_shell.hasControlBar())
            return;
        // The button is wired before the signal goes out, so whoever handles the signal already
        // finds it in its data-view state.
        m_shell.wireDataButton(true);
        m_shell.emitShowData();
    }, kUntilClosing);
}

void PanelOptionsController::selectAudioPair(int pair)
{
    MEDIACMD cmd = mediaCmdSet(MCV_AUDIO_MONITOR_PAIR, pair, MCMD_MASK_VALUE);
    SetMode(&cmd);
}

void PanelOptionsController::setAudioScale()
{
    // A missing setting reads as 0, which takes the level-scale branch below.
    const int scale = intViremo(QStringLiteral("audioScaleType"), 0);
    // The mask starts at 0 and each branch sets its own, so a new case must set validMask too.
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AUDIO_SCALE, 0);
    cmd.value2 = 3;
    switch (scale) {
    case 256: case 512: case 257: case 513:
        cmd.validMask = MCMD_MASK_VALUES;
        cmd.value = 1;
        // The low bit picks the variant: 257 and 513 give 1, 256 and 512 give 0.
        cmd.value3 = (scale & 1) ? 1 : 0;
        cmd.extra2 = scale; // the board's loudness display tells LUFS from LKFS by it
        callMeter(m_shell.audioMeter(), "onLoudnessCfgAcpt()");
        break;
    case 0: case 0x10000: case 0x20000: case 0x40000: case 0x80000: case 0x100000:
        cmd.validMask = MCMD_MASK_VALUE;
        cmd.value = 0;
        cmd.extra2 = scale; // the board's loudness display names the level scale set
        refreshLevelGraticules();
        break;
    // An unlisted scale, 3 for instance, refreshes neither loudness nor graticules and leaves
    // extra2 unset here, yet the command is still sent.
    default:
        cmd.validMask = MCMD_MASK_VALUE;
        break;
    }
    SetMode(&cmd);
    // The re-layout comes last, after the loudness refresh and the command, and runs for every
    // scale.
    callMeter(m_shell.audioMeter(), "reposition()");
}

void PanelOptionsController::refreshLevelGraticules()
{
    m_options.refreshLevelGraticules();
}

// The area toggle asks the scope view for area selection; a view that cannot
// select turns the toggle off again.
void PanelOptionsController::innerScale()
{
    QScopeView *view = m_shell.scopeView();
    if (!m_shell.hasControlBar() || !view)
        return;
    // Switching selection off needs no answer from the view; switching it on does, since the view
    // may refuse.
    if (!m_shell.areaToggleOn())
        view->setModeSelection(false);
    else if (!view->setModeSelection(true))
        m_shell.setAreaToggleOff();
}

void PanelOptionsController::innerZoomOff()
{
    // Resets the toggle alone; the view's selection mode is not touched here.
    if (m_shell.hasControlBar())
        m_shell.setAreaToggleOff();
}

// ---- tool windows of the scope layout ------------------------------------------

void PanelOptionsController::openConfig()
{
    QScopeConfig *config = m_shell.scopeConfig();
    // A window already open is left alone, including its zoom value.
    if (!config || config->isVisible())
        return;
    config->show();
    m_shell.keepOnDesktop(config);
    // Stays -1 unless scopeParams fills in a panel for quadrant 0, 0.
    int panel = -1;
    config->scopeParams(0, 0, &panel);
    QScopeView *view = m_shell.scopeView();
    // With no panel or no view the zoom shown is 0.0, and the view is never asked about panel -1.
    const double zoom = (panel >= 0 && view) ? view->getZoomLevel(panel) : 0.0;
    config->optionGroup()->setZoomLevel(zoom);
}

void PanelOptionsController::openShaders()
{
    QShaderConfig *shaders = m_shell.shaderConfig();
    if (!shaders)
        return;
    // Set before show(), because Qt applies a change of modality when a window is shown. Non-modal
    // leaves the main window usable beside it.
    shaders->setModal(false);
    shaders->show();
    m_shell.keepOnDesktop(shaders);
}
