#include "eventwindows.h"

#include "eventboard.h"
#include "eventwidget.h"
#include "settingsvmo.h"

#include <QFileDialog>
#include <QFileInfo>

void EventWindows::show(const QString &path)
{
    m_view = new QEventView(path, nullptr);
    m_view->show();
    if (m_keepOnScreen)
        m_keepOnScreen(m_view);
}

void EventWindows::open()
{
    delete m_view;
    m_view = nullptr;
    const EventLogPathAnswer answer = askEventLogPath();
    if (!answer.path.isEmpty() && answer.value == 0 && answer.value2 != 0 && QFileInfo::exists(answer.path)) {
        show(answer.path);
        return;
    }
    load();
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

void EventWindows::load()
{
    const QString file = QFileDialog::getOpenFileName(m_dialogParent, "Load Events...", eventsFolder(),
                                                      "CSV Files (*.csv)");
    if (file.isEmpty())
        return;
    QSettingsVmo().setValue(kCsvPath, QFileInfo(file).absolutePath());
    delete m_view;
    show(file);
}
