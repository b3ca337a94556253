// The main window's side of network-source discovery: the discovery
// thread's results. They take effect with the network-source selection.
#include "mainwindow.h"

void MainWindow::onNewNdiInfo(QNdiInfoList) {}
void MainWindow::onNewNdiStrings(QStringList) {}
