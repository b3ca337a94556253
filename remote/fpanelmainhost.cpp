#include "fpanelmainhost.h"

#include "guigate.h"
#include "mainwindow.h"
#include "menuvalues.h"
#include "scopeconfig.h"
#include "settingsvmo.h"

FPanelLayout FPanelMainHost::layout()
{
    MainWindow *w = m_window;
    std::shared_ptr<Snapshot> snapshot = m_snapshot;
    FPanelLayout current;
    bool refresh = false;
    {
        QMutexLocker lock(&snapshot->lock);
        current = snapshot->layout;
        refresh = !snapshot->pending;
        snapshot->pending = true;
    }
    if (refresh) {
        // Dropped at the close; the snapshot lives on.
        const bool queued = postToGui(w->guiGate(), [w, snapshot] {
                FPanelLayout layout;
                layout.count = static_cast<uint32_t>(w->m_panels.displayCount);
                for (int i = 0; i < FPanelLayout::kPanels; ++i)
                    layout.types[i] = w->m_panels.type[i];
                QMutexLocker lock(&snapshot->lock);
                snapshot->layout = layout;
                snapshot->pending = false;
            });
        if (!queued) {
            QMutexLocker lock(&snapshot->lock);
            snapshot->pending = false;
        }
    }
    return current;
}

void FPanelMainHost::setPanelCount(uint32_t count)
{
    MainWindow *w = m_window;
    runOnGui(w->guiGate(), [w, count] {
        if (w->m_scopeConfig)
            w->m_scopeConfig->setDisplayCount(static_cast<int>(count));
        emit w->updateDisplayCount();
    }, QDeadlineTimer(QDeadlineTimer::Forever));
}

void FPanelMainHost::storeScopeType(int column, int row, int type)
{
    runOnGui(m_window->guiGate(), [column, row, type] {
        QSettingsVmo settings;
        settings.beginGroup(QStringLiteral("quadrants"));
        settings.beginGroup(QStringLiteral("quad%1%2").arg(column).arg(row));
        settings.setValue(QStringLiteral("type"), type);
        settings.endGroup();
        settings.endGroup();
    }, QDeadlineTimer(QDeadlineTimer::Forever));
}

CFPSettingItem::BoolCallback FPanelMainHost::boolCallback() const
{
    return gMenuValueBool;
}

CFPSettingItem::IntCallback FPanelMainHost::intCallback() const
{
    return gMenuValueInt;
}

QObject *FPanelMainHost::slotTarget()
{
    return m_window;
}
