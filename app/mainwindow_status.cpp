// Status polling and input following. The polls take effect with the status
// view; until then they read nothing.
#include "mainwindow.h"

#include "audiometerctrl.h"

void MainWindow::updateFrameInfo(FRAME_INFO) {}
void MainWindow::onUpdateFrame() {}
void MainWindow::LogSignalChange(unsigned int, unsigned int) {}
void MainWindow::onCheckSignal() {}

void MainWindow::resetFreezeAndLineSel()
{
    if (m_audioMeter)
        m_audioMeter->resetFreezeAndLineSel();
}

QString MainWindow::appname()
{
    return tr("Viremo");
}

QString MainWindow::signalDesc()
{
    return QString();
}

QString MainWindow::systemDesc()
{
    return QString();
}

QString MainWindow::appDesc()
{
    return QString();
}

void MainWindow::onFrameSize(long, long) {}
void MainWindow::onScopeTypeChanged() {}
