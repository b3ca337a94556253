// Tool-window openers. They take effect with the tool windows.
#include "mainwindow.h"

void MainWindow::onShowShaders() {}
void MainWindow::onARoute() {}
void MainWindow::onVidDialog() {}
void MainWindow::onAudDialog() {}
void MainWindow::onEvents() {}
void MainWindow::loadEvents() {}
void MainWindow::onConfig() {}
void MainWindow::onSetup() {}
void MainWindow::showSetup() {}
