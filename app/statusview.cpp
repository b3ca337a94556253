#include "statusview.h"

#include "dim.h"

#include <QPainter>

namespace {

const QColor kPanelColour(20, 20, 20);
const QColor kFrameColour(70, 70, 70);

} // namespace

QStatusView::QStatusView(QWidget *, QWidget *parent) : QWidget(parent) {}

void QStatusView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(kFrameColour);
    painter.setBrush(kPanelColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    kvDrawDim(&painter, rect());
}
