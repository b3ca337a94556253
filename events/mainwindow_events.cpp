// The main window's side of the event log: opening the viewer.
#include "mainwindow.h"

#include "eventboard.h"
#include "eventwidget.h"
#include "settingsvmo.h"

#include <QFileDialog>
#include <QFileInfo>

void MainWindow::onEvents()
{
    delete m_eventView;
    m_eventView = nullptr;
    const EventLogPathAnswer answer = askEventLogPath();
    if (!answer.path.isEmpty() && answer.value == 0 && answer.value2 != 0 && QFileInfo::exists(answer.path)) {
        m_eventView = new QEventView(answer.path, nullptr);
        m_eventView->show();
        CheckIsWithinDesktop(m_eventView);
        return;
    }
    loadEvents();
}

void MainWindow::loadEvents()
{
    const QString file = QFileDialog::getOpenFileName(this, "Load Events...", recentPath("csvpath"),
                                                      "CSV Files (*.csv)");
    if (file.isEmpty())
        return;
    recentPath("csvpath", QFileInfo(file).absolutePath());
    delete m_eventView;
    m_eventView = new QEventView(file, nullptr);
    m_eventView->show();
    CheckIsWithinDesktop(m_eventView);
}
