#pragma once

#include <QStringList>

// "graticule" and "panel": the result is the process's exit code.
int graticuleShot(const QStringList &args);
int panelShot(const QStringList &args);
