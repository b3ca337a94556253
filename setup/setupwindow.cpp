#include "setupwindow.h"

QSetupWindow::QSetupWindow(bool, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("System Configuration"));
}

void QSetupWindow::setBoard(char *)
{
}
