// Key commands. They take effect with the key-command table.
#include "mainwindow.h"

#include <QKeyEvent>

int MainWindow::kvKeyCommand(int, Qt::KeyboardModifiers, QWidget *)
{
    return 1;
}

int MainWindow::kvKeyCommand(QKeyEvent *event, QWidget *widget)
{
    return kvKeyCommand(event->key(), event->modifiers(), widget);
}
