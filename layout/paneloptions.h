#pragma once

// The main window's option side, over the window's per-panel draw state:
// the layout rebuild, one panel's scope type, the draw-flag option handlers,
// the menu values and the A/V sync sends. It holds no state of its own; it
// lives as long as the window and reaches the quadrant store, the scope view
// (behind ScopeViewPort) and the two option panels it mirrors values into
// through what it is given at construction. Caller's thread: the GUI thread
// (the main window marshals calls from other threads there).

#include "paneldrawstate.h"
#include "scopeviewport.h"

#include <QPoint>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

class QuadrantStore;
class QScopeParamList;

// The menu-value id's bit that asks for the value without setting it.
constexpr uint32_t MVI_QUERY = 0x40000000;

// Where a replayed or coupled value is mirrored: an option panel's value
// interface (QControlGroup), or nothing in tests.
class OptionMirror
{
public:
    virtual ~OptionMirror() = default;
    virtual void setToggleValue(const QString &key, bool on) = 0;
    virtual void setDropDownValue(const QString &key, int value) = 0;
    virtual void setFloatValue(const QString &key, float value) = 0;
    virtual void setStringValue(const QString &key, const QString &text) = 0;
};

// The layout the panels are built from: the configuration window's quadrant
// store and the count it lays out. Asked at each use, since that window is
// built after the option side; no store (no window yet) leaves every
// quadrant alone.
class PanelLayoutSource
{
public:
    virtual ~PanelLayoutSource() = default;
    virtual const QuadrantStore *store() const = 0;
    virtual int count() const = 0;
};

class PanelOptions
{
public:
    // The board layer's draw type of a scope type (the picture as the view's picture).
    using TypeFlag = int (*)(int type);

    PanelOptions(PanelDrawState &state, ScopeViewPort &view, const PanelLayoutSource &layout,
                 TypeFlag typeFlag, OptionMirror *hiddenPanel = nullptr, OptionMirror *configPanel = nullptr);

    // The layout's count against the built one: when they differ, every
    // shown panel is rebuilt from its quadrant and the panels beyond the
    // layout get zero draw records.
    void checkDisplayCount();
    // Replays the options of the quadrant shown as panel and sends its type
    // and word; then the panel quality record and the graticule refresh.
    void setDisplayType(int panel, int column, int row);
    enum class Show { Stored, Picture, Wave };
    // A quadrant's show slot; false (and the error line) when the layout
    // does not show the quadrant.
    bool showQuadrant(int column, int row, Show kind);

    // The quadrant's panel in the layout the panels were built for; -1 none.
    int panelOf(int column, int row) const;

    // Option handlers: change the word of the quadrant's panel and send it.
    void setFlag(int column, int row, uint32_t bit, bool on, bool graticule = false);
    void setInverted(int column, int row, uint32_t bit, bool on);
    void setGroupMember(int column, int row, uint32_t group, uint32_t bit, bool on);
    void setField(int column, int row, uint32_t field, uint32_t value, bool graticule = false);
    void setShowIllegal(int column, int row, bool on);
    void setParade(int column, int row, bool on);
    void setOverlay(int column, int row, bool on);
    void setHistoTarget(int column, int row, uint32_t value);
    void setLevel(int column, int row, int which, int value); // 0 intensity, 1 quality, 2 brightness
    void setZoom(int column, int row, float zoom);
    void setViewSwitch(ViewSwitch which, bool on, const char *settingsKey);
    // The main window's own sliders: every panel of the layout.
    void trackAll(int which, int value);
    // "ST 2084" set on or off (stored and sent) in every built waveform
    // panel, as its box would; returns their grid cells.
    std::vector<QPoint> choosePqScale(bool on);
    // Line select: while on, the panels draw at eight times the intensity
    // (a negative intensity: each panel's own), so that one line shows.
    void setLineSelect(bool on, int intensity);

    // Menu values (the id's low 28 bits name the item; bit 30 queries).
    bool menuValueBool(uint32_t id, int column, int row, bool value);
    int menuValueInt(uint32_t id, int column, int row, int value);

    // A/V sync values of one panel.
    // False when the layout does not show the panel (nothing stored or sent).
    bool sendAVSyncPos(unsigned panel, unsigned value, bool isX);
    static void sendAVSyncCptDist(unsigned panel, float distance);
    static void sendAVSyncSrcClock(unsigned panel, const QString &host);
    void onBoardTypeChanged();
    // The word written into the panel and sent with its update flag.
    void push(int panel);

    // Single view and data view.
    void showSingle(int selection, uint32_t drawType, int brightness);
    void enterDataView();
    bool leaveDataView();

    // A panel redraws its graticule when its type may show levels.
    void refreshLevelGraticules();

private:
    // Writes a value the menu set into the quadrant's store, as the Scope
    // Config window stores the same choice; a null key stores nothing.
    void storeOption(int column, int row, const char *key, const QVariant &value);
    void storeGroup(int column, int row, uint32_t type, uint32_t group);
    // The value the store keeps under key for the panel's quadrant.
    QVariant storedValue(int panel, const char *key) const;
    QScopeParamList paramsOfPanel(int panel, int *reported) const;
    void replay(int panel, const QScopeParamList &params, bool mirror);

    const QuadrantStore *store() const { return m_layout.store(); }
    int layoutCount() const { return m_layout.count(); }

    PanelDrawState &m_state;
    ScopeViewPort &m_view;
    const PanelLayoutSource &m_layout;
    TypeFlag m_typeFlag;
    OptionMirror *m_hiddenPanel;
    OptionMirror *m_configPanel;
};

// The board-layer sends of the option side.
void sendZeroDrawRecord(int panel);
void sendPanelQuality(int brightness);
void sendMonitorMode(int mode);
