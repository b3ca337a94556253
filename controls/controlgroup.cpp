#include "controlgroup.h"

QControlGroup::QControlGroup(bool, QWidget *parent) : QWidget(parent) {}

void QControlGroup::setChannel(void *) {}

void QControlGroup::setZoomLevel(double zoom)
{
    m_zoom = zoom;
}

void QControlGroup::updateDimness()
{
    update();
}
