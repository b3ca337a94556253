/*
 * Holds the overlay level and lets a modal dialog change it.
 */
#include "dim.h"

#include "dimselect.h"

#include <QColor>
#include <QPainter>

int g_dim = 0;

namespace {
const double kFullDim = 230.0;   // the level of 100 %
}

int getDim()
{
    return g_dim;
}

void setDim(int level)
{
    g_dim = level;
}

void kvDrawDim(QPainter *painter, QRect rect)
{
    painter->fillRect(rect, QColor(0, 0, 0, g_dim));
}

// The dialog's result code is ignored, so closing it also applies the slider. 50 % gives level
// 115; true means the level changed.
bool openDim()
{
    int percent = 0;
    {
        QDimSelect dialog(nullptr);
        dialog.init();
        dialog.exec();
        percent = dialog.getValue();
    }
    const int level = int(percent / 100.0 * kFullDim);
    if (percent > 100 || percent < 0 || level == g_dim)
        return false;
    g_dim = level;
    return true;
}
