#include "eventwidget.h"

QEventView::QEventView(QString path, QWidget *parent) : QWidget(parent), m_path(path)
{
    setWindowTitle(tr("Event Log"));
}
