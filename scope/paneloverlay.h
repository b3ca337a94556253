#pragma once

// What a scope panel draws over its picture: the safe areas, the picture
// frame and the board's active region as GL outlines in the native pass;
// then with a QPainter the crosshairs, the selection rectangle and the zoom
// and pan labels. It keeps the overlay switches and the safe-area rectangles
// (they follow the panel's and the picture's sizes and the settings); what
// changes with the user's hands (crosshairs, selection, zoom, pan) comes in
// with each paint. GUI thread only; the GL calls need the panel's context
// current.

#include "graticulestructs.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

class QColor;
class QOpenGLFunctions;
class QPainter;

class PanelOverlay
{
public:
    // The overlays the scope view switches for all panels.
    struct Switches {
        bool actionSafe = false, titleSafe = false, pictureFrame = false, graphicSafe = false;
        bool activeRegion = false;
    };
    void setActionSafe(bool on) { m_switches.actionSafe = on; }
    void setTitleSafe(bool on) { m_switches.titleSafe = on; }
    void setPictureFrame(bool on) { m_switches.pictureFrame = on; }
    void setGraphicSafe(bool on) { m_switches.graphicSafe = on; }
    void setActiveRegion(bool on) { m_switches.activeRegion = on; }
    const Switches &switches() const { return m_switches; }

    // The picture's rectangle on a panel of the given size and the safe
    // areas inside it (the settings' fractions; missing groups get their
    // defaults written).
    void computeSafeAreas(QSize panel, uint32_t videoWidth, uint32_t videoHeight);
    QRect pictureRect() const { return m_pictureRect; }
    QRect actionRect() const { return m_actionRect; }
    QRect titleRect() const { return m_titleRect; }
    QRect graphicRect() const { return m_graphicRect; }

    // GL pass, in the panel's centred pixel projection. The safe areas show
    // only over a picture; the picture frame always when switched on.
    void drawSafeAreas(QOpenGLFunctions &gl, QSize panel, QSize video, bool overPicture);
    // The board's active region (video pixels, right and bottom exclusive):
    // shown when switched on, or always when it is one line.
    void drawActiveRegion(QOpenGLFunctions &gl, QSize panel, QSize video, int left, int right, int top,
                          int bottom);

    // QPainter pass.
    static void drawCrosshairs(QPainter &painter, const QList<kvVector2 *> &crosshairs);
    // The selection from start to end, the rest of the panel shaded.
    static void drawSelection(QPainter &painter, QSize panel, QPoint start, QPoint end);
    // "Zoom: z" or "Zoom: x/y" and "Moved" in the bottom right corner.
    static void drawLabels(QPainter &painter, QSize panel, float zoomX, float zoomY, QPoint pan);

private:
    void outline(QOpenGLFunctions &gl, QSize panel, QSize video, QRect rect, const QColor &colour);

    Switches m_switches;
    QRect m_pictureRect, m_actionRect, m_titleRect, m_graphicRect;
};
