// Scope presets. They take effect with the preset files.
#include "mainwindow.h"

void MainWindow::savePreset() {}
void MainWindow::loadPreset() {}
void MainWindow::loadDefaultPreset(char const *) {}
void MainWindow::saveDefaultPreset(char const *) {}

int MainWindow::LoadScopePreset(char *)
{
    return 0;
}

void MainWindow::SaveScopePreset(char *) {}
