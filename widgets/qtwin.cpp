/*
 * Reports composition as off, ignores blur and frame requests, and takes the tint from the
 * palette's window colour.
 */
#include "qtwin.h"

#include <QApplication>
#include <QPalette>

namespace QtWin {

bool isCompositionEnabled()
{
    return false;
}

void enableBlurBehindWindow(QWidget *, bool)
{
}

bool extendFrameIntoClientArea(QWidget *, int, int, int, int)
{
    return false;
}

QColor colorizatinColor()
{
    return QApplication::palette().color(QPalette::Window);
}

} // namespace QtWin
