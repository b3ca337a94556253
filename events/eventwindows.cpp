#include "eventwindows.h"

#include "eventboard.h"
#include "eventwidget.h"
#include "screenfit.h"
#include "settingsvmo.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace {

// Room left on each side of a viewer that would not fit its screen, for the
// frame a window manager adds.
constexpr int kFrameRoom = 40;

} // namespace

QRect EventWindows::openingGeometry(QSize wanted) const
{
    const QList<QRect> areas = availableScreenAreas(m_dialogParent ? m_dialogParent->screen() : nullptr);
    if (!areas.isEmpty()) {
        const QSize screen = areas.first().size();
        wanted = wanted.boundedTo((screen - QSize(2 * kFrameRoom, 2 * kFrameRoom)).expandedTo(screen / 2));
    }
    return fitToScreens(m_lastGeometry, areas, wanted);
}

void EventWindows::closeView()
{
    if (m_view)
        m_lastGeometry = m_view->geometry();
    delete m_view;
    m_view = nullptr;
}

void EventWindows::show(const QString &path)
{
    m_view = new QEventView(path, nullptr);
    m_view->setOpeningGeometry(openingGeometry(m_view->openingSize()));
    m_view->show();
    if (m_keepOnScreen)
        m_keepOnScreen(m_view);
    // The viewer opened is what the user works in next: the keyboard goes
    // to it (Escape closes it) without a click, with or without a window
    // manager to hand it over.
    m_view->raise();
    m_view->activateWindow();
}

void EventWindows::open()
{
    closeView();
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
    closeView();
    show(file);
}
