#pragma once

// The panels' overlay and gesture rules that need no widget: where the safe
// areas, the picture frame and the active region lie on a panel, how a
// selection maps to video pixels, the zoom steps and the pixel tooltip.

#include "panelrules.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

namespace panel {

// The graticule fetch's class rules, shared by the panel and the tools.
bool fetchesNothing(GraticuleClass rowClass);
bool acceptsAnswer(GraticuleClass rowClass, int drawType, int answered);
GraticuleClass classAfterAnswer(GraticuleClass rowClass, int answered);
// Bytes of the structure behind a class; 0 for classes without one.
uint32_t structureBytes(GraticuleClass c);

// Safe-area fractions of one settings group.
struct SafeFractions {
    double left, right, top, bottom;
};

// The picture inside a W x H panel for a Vw x Vh video (letterbox or
// pillarbox), inclusive corners; the whole panel for a zero video size.
QRect pictureRect(int w, int h, uint32_t vw, uint32_t vh);
// Rows of the picture below the standard active height of the video's
// width, in panel rows; never negative (a short raster leaves none out).
int extraLines(int w, uint32_t vw, uint32_t vh);
// A safe area inside the picture: the fractions of its width and of its
// height less the e rows at its bottom, top-down panel rows.
QRect safeArea(const QRect &picture, int extra, const SafeFractions &f);

// The board's active region (video pixels, right and bottom one past) on
// the panel: inclusive panel columns and rows of the picture rectangle.
QRect regionOnPanel(const QRect &picture, uint32_t vw, uint32_t vh, int left, int right, int top, int bottom);

// The selection (two panel points) in video pixels, right and bottom one
// past, never outside 0..Vw, 0..Vh.
struct VideoRegion {
    int left, right, top, bottom;
};
VideoRegion selectionToVideo(QPoint a, QPoint b, uint32_t vw, uint32_t vh, uint32_t viewW, uint32_t viewH);

// Zoom limits and one wheel step.
constexpr float kZoomStep = 0.1f, kZoomMin = 0.5f, kZoomMax = 10.0f;
float zoomLimit(float zoom);
struct Zoom {
    float x, y;
};
// One wheel step with the modifiers (Qt::KeyboardModifiers as int).
Zoom zoomStep(Zoom zoom, int delta, int modifiers, int drawType);
// Draw types whose vertical zoom stays 1.0.
bool keepsYZoom(int drawType);

// The line-select tooltip for a pixel.
QString pixelToolTip(int pixel, int line, QColor colour);

} // namespace panel
