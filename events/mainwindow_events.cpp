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

namespace {

const QString kCsvPath = QStringLiteral("csvpath");

// The events folder lives at the settings' root; earlier builds kept it under
// the recent-paths group, which is read once and moved.
QString eventsFolder()
{
    QSettingsVmo settings;
    if (!settings.contains(kCsvPath)) {
        const QString earlier = recentPath(kCsvPath);
        if (!earlier.isEmpty())
            settings.setValue(kCsvPath, earlier);
    }
    settings.remove(QStringLiteral("Settings/") + kCsvPath);
    return settings.value(kCsvPath).toString();
}

} // namespace

void MainWindow::loadEvents()
{
    const QString file = QFileDialog::getOpenFileName(this, "Load Events...", eventsFolder(),
                                                      "CSV Files (*.csv)");
    if (file.isEmpty())
        return;
    QSettingsVmo().setValue(kCsvPath, QFileInfo(file).absolutePath());
    delete m_eventView;
    m_eventView = new QEventView(file, nullptr);
    m_eventView->show();
    CheckIsWithinDesktop(m_eventView);
}
