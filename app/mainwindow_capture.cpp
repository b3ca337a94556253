// Frame grabs, still frames and screenshot requests. They take effect with
// the frame-capture handling.
#include "mainwindow.h"

void MainWindow::snapShot(int) {}
void MainWindow::LoadFrame() {}
void MainWindow::LoadFrameJpg() {}
void MainWindow::onScreenShot() {}
void MainWindow::onFrameShot() {}
void MainWindow::onFrameJpg() {}
void MainWindow::onLoadFrame() {}
void MainWindow::onLoadFrameJpg() {}
void MainWindow::signalShot(int) {}

void MainWindow::onHandleHkxHttpRequest(char *, char *&reply)
{
    reply = nullptr;
}
