// The automatic update check. It takes effect with the update check.
#include "mainwindow.h"

void MainWindow::checkForUpdatesAuto() {}
