#pragma once

// The main window's option side as one controller: panel count and scope
// types, the draw-flag option handlers, menu values, A/V sync values and the
// view switches. It works on the per-panel draw state the window owns and
// reaches the window's widgets through a PanelOptionsShell; both are given at
// construction. It keeps one PanelOptions for its lifetime, over the state
// and, through the shell, the scope view, the configuration window's quadrant
// store and the two option panels (each looked up when used, since the
// window builds them after the controller).
//
// Threads: the HTTP server's and the front panel's threads call the show
// slots, showData and the menu values; those calls are carried out on the
// GUI thread through the window's gate (guigate.h), waiting until the close
// if need be, so the draw state is only ever touched there.

#include "controlgroup.h"
#include "paneldrawstate.h"
#include "paneloptions.h"

#include <QString>

#include <cstdint>
#include <memory>

class GuiGate;
class QObject;
class QScopeConfig;
class QScopeView;
class QShaderConfig;
class QWidget;

// The window side the controller calls: widgets built in init (null before
// that, and in tests that build none) and the control bar's parts.
class PanelOptionsShell
{
public:
    virtual ~PanelOptionsShell() = default;
    virtual QScopeView *scopeView() const = 0;
    virtual QScopeConfig *scopeConfig() const = 0;
    virtual QShaderConfig *shaderConfig() const = 0;
    virtual QControlGroup *optionGroup() const = 0;
    virtual QObject *audioMeter() const = 0;
    // The control bar; the calls below are made only when there is one.
    virtual bool hasControlBar() const = 0;
    virtual void setBarDisplayCount(int count) = 0;
    // The data button's wiring: data-view state (click leaves it) or scope
    // state (click enters it).
    virtual void wireDataButton(bool dataView) = 0;
    virtual void emitShowData() = 0;
    virtual bool areaToggleOn() const = 0;
    virtual void setAreaToggleOff() = 0;
    // Brings a tool window that lies on no screen back onto one.
    virtual void keepOnDesktop(QWidget *window) = 0;
};

class PanelOptionsController
{
public:
    PanelOptionsController(PanelDrawState &state, PanelOptionsShell &shell, GuiGate &gate,
                           PanelOptions::TypeFlag typeFlag);
    ~PanelOptionsController();
    PanelOptionsController(const PanelOptionsController &) = delete;
    PanelOptionsController &operator=(const PanelOptionsController &) = delete;

    // Panel count and scope types.
    bool checkDisplayCount();
    void setDisplayType(int panel, int column, int row);
    static void showQuads(int count);
    // A quadrant's show slot (any thread); what names the tracking line.
    void showQuadrant(int column, int row, PanelOptions::Show kind, const char *what);
    // The single view's show slots.
    void showSingle(QControlGroup::Control selection, uint32_t drawType, int brightness, const char *what);

    // Draw-flag option handlers.
    void setFlag(int column, int row, uint32_t bit, bool on);
    void setInverted(int column, int row, uint32_t bit, bool on);
    void setGroupMember(int column, int row, uint32_t group, uint32_t bit, bool on);
    void setField(int column, int row, uint32_t field, uint32_t value, bool graticule = false);
    void setShowIllegal(int column, int row, bool on);
    void setParade(int column, int row, bool on);
    void setOverlay(int column, int row, bool on);
    void setHistoTarget(int column, int row, int value);
    void setZoom(int column, int row, float zoom);
    void setLevel(int column, int row, int which, int value); // 0 intensity, 1 quality, 2 brightness
    void trackAll(int which, int value);
    void setViewSwitch(ViewSwitch which, bool on, const char *settingsKey);
    void setAudioChannel(int channel);
    void setUpdate(int panel, bool on);
    void setLineSelect(int on, int intensity);

    // A/V sync.
    void setSyncPos(int column, int row, int x, int y);
    void setSyncCaptureValue(int column, int row, float distance);
    void setSyncSrcClock(int column, int row, const QString &host);
    void sendAVSyncPos(unsigned panel, unsigned value, bool isX);
    void onBoardTypeChanged();

    // Menu values and buttons (any thread).
    bool menuValueBool(unsigned id, int column, int row, bool value);
    int menuValueInt(unsigned id, int column, int row, int value);
    void menuButtonClicked(unsigned id);

    // View switches.
    void enterDataView();
    void leaveDataView();
    void showData();
    static void selectAudioPair(int pair);
    void setAudioScale();
    // "ST 2084" on or off in every waveform panel shown, as its box would.
    void choosePqScale(bool on);
    void refreshLevelGraticules();
    void innerScale();
    void innerZoomOff();

    // The tool windows of the scope layout.
    void openConfig();
    void openShaders();

private:
    void showStoredValues(unsigned id, int column, int row);
    // The option side's view of the shell: scope view port, layout source
    // and the two option panels as mirrors.
    struct Surroundings;

    PanelDrawState &m_state;
    PanelOptionsShell &m_shell;
    GuiGate &m_gate;
    std::unique_ptr<Surroundings> m_around;
    PanelOptions m_options;
};
