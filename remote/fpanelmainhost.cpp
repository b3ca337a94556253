#include "fpanelmainhost.h"

#include "guicall.h"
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
        refresh = !snapshot->pending && !guiCallsClosing();
        snapshot->pending = snapshot->pending || refresh;
    }
    if (refresh) {
        // Dropped with the window when it goes first; the snapshot lives on.
        QMetaObject::invokeMethod(
            w,
            [w, snapshot] {
                FPanelLayout layout;
                layout.count = static_cast<uint32_t>(w->m_displayCount);
                for (int i = 0; i < FPanelLayout::kPanels; ++i)
                    layout.types[i] = w->m_panelType[i];
                QMutexLocker lock(&snapshot->lock);
                snapshot->layout = layout;
                snapshot->pending = false;
            },
            Qt::QueuedConnection);
    }
    return current;
}

void FPanelMainHost::setPanelCount(uint32_t count)
{
    MainWindow *w = m_window;
    runOnGui(w, [w, count] {
        if (w->m_scopeConfig)
            w->m_scopeConfig->setDisplayCount(static_cast<int>(count));
    });
    if (!guiCallsClosing())
        emit w->updateDisplayCount();
}

void FPanelMainHost::storeScopeType(int column, int row, int type)
{
    runOnGui(m_window, [column, row, type] {
        QSettingsVmo settings;
        settings.beginGroup(QStringLiteral("quadrants"));
        settings.beginGroup(QStringLiteral("quad%1%2").arg(column).arg(row));
        settings.setValue(QStringLiteral("type"), type);
        settings.endGroup();
        settings.endGroup();
    });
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
