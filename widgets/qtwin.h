#pragma once
#include <QColor>

class QWidget;

// Desktop-composition shim: this desktop offers no blur or frame extension,
// so the painting code takes its fallbacks.
namespace QtWin {
bool isCompositionEnabled();
void enableBlurBehindWindow(QWidget *widget, bool enable);
bool extendFrameIntoClientArea(QWidget *widget, int left, int top, int right, int bottom);
QColor colorizatinColor();
}
