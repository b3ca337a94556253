#pragma once

// What the mouse and the wheel mean on a scope panel, and the state a gesture
// keeps between events: the button held, the pan or zoom under way, the
// selection rectangle being dragged, line-select mode and its selected line,
// the pointer over a vector scope. It decides; the panel carries out what it
// is told (crosshair records, board commands, signals, repaints) and keeps the
// zoom and pan it draws with, which a pan or zoom step changes through View.
// GUI thread only.

#include <QPoint>
#include <QSize>
#include <Qt>

#include <optional>

class PanelGestures
{
public:
    // A left press with Shift, Ctrl and Alt draws: 0 a cross (Shift), 1 a line
    // (Shift+Ctrl), 2 a rectangle (Shift+Ctrl+Alt), 3 an ellipse (Ctrl+Alt);
    // the line, rectangle and ellipse follow the pointer until release.
    struct Press {
        enum Kind {
            None,
            Crosshair,        // add a crosshair of `shape` at the point
            UndoCrosshair,    // Shift+Alt: remove the newest crosshair
            RemoveCrosshairs, // Shift+right: remove them all
            StartSelection,   // the selection starts at the point
            LinkedReset,      // right: reset pan and zoom on every panel of the window
            OneToOne,         // middle: one video pixel per screen pixel
        } kind = None;
        int shape = -1;
        bool dragged() const { return kind == Crosshair && shape != 0; }
    };
    enum class Move {
        None,
        ExtendSelection, // the selection's far corner follows the pointer
        LineTip,         // line select: the pixel tooltip (and a report while held)
        Hover,           // no button down: the panel takes the focus
        Drag,            // the dragged crosshair or the pan follows the pointer
    };
    struct Release {
        bool applySelection = false; // the selection goes to the board
        bool left = false;           // the left button: crosshair drags end
    };
    enum class Wheel { Ignore, PixelStep, LineStep, Zoom };
    struct View {
        float zoomX, zoomY;
        int panX, panY;
    };

    Press press(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    Move move(QPoint point, int drawType);
    Release release(Qt::MouseButton button);
    Wheel wheel(Qt::KeyboardModifiers modifiers);
    void leave() { m_vectorTracking = false; }

    // One pan (to the point) or zoom (delta with the modifiers) step of the
    // gesture under way on `view`; false when nothing was to be redrawn.
    bool transition(QPoint point, int delta, Qt::KeyboardModifiers modifiers, bool hasChannel, int drawType,
                    View &view);
    bool panning() const { return m_transition == Transition::Pan; }

    // Line select: the video pixel under a panel point, when inside the
    // video. A click (release) or a held move makes it the selected line.
    std::optional<QPoint> lineClick(QPoint point, QSize view, QSize video);
    std::optional<QPoint> lineTip(QPoint point, QSize view, QSize video);

    // The selection rectangle while selection mode is on.
    void setSelectionMode(bool on) { m_selectionMode = on; }
    bool selectionMode() const { return m_selectionMode; }
    void startSelection(QPoint point);
    void extendSelection(QPoint point);
    void clearSelection();
    // Both corners are set: the rectangle is drawn and applied.
    bool hasSelection() const { return m_hasStart && m_hasEnd; }
    bool hasSelectionStart() const { return m_hasStart; }
    bool hasSelectionEnd() const { return m_hasEnd; }
    QPoint selectionStart() const { return m_start; }
    QPoint selectionEnd() const { return m_end; }

    void setLineSelect(bool on) { m_lineSelect = on; }
    void setLockPanZoom(bool on) { m_lockPanZoom = on; }
    bool buttonDown() const { return m_buttonDown; }
    bool vectorTracking() const { return m_vectorTracking; }
    bool linkedTransition() const { return m_linkedTransition; }
    int selectedLine() const { return m_selectedLine; }

private:
    enum class Transition { None, Pan, Zoom };
    std::optional<QPoint> videoPoint(QPoint point, QSize view, QSize video) const;

    Transition m_transition = Transition::None;
    QPoint m_lastPoint{-1, -1};
    bool m_buttonDown = false;
    bool m_lineSelect = false;
    bool m_lockPanZoom = false;
    bool m_vectorTracking = false;
    bool m_linkedTransition = false;
    int m_selectedLine = 0;
    bool m_selectionMode = false;
    QPoint m_start, m_end;
    bool m_hasStart = false, m_hasEnd = false;
};
