/*
 * Lets the front-panel thread reach the main window through the GUI gate. layout returns the last
 * stored copy without waiting for the window and queues a refresh for later calls. The two setters
 * run their work on the GUI thread with a deadline that never expires, and the remaining getters
 * hand on what the window returns.
 */
#include "fpanelmainhost.h"

#include "guigate.h"
#include "remotewindow.h"

FPanelLayout FPanelMainHost::layout()
{
    RemoteWindow *w = &m_window;
    std::shared_ptr<Snapshot> snapshot = m_snapshot;
    FPanelLayout current;
    bool refresh = false;
    {
        QMutexLocker lock(&snapshot->lock);
        current = snapshot->layout;
        // The pending flag allows one refresh in the queue at a time, however often layout is
        // called.
        refresh = !snapshot->pending;
        snapshot->pending = true;
    }
    if (refresh) {
        // Dropped at the close; the snapshot lives on.
        const bool queued = postToGui(m_gate, [w, snapshot] {
                FPanelLayout layout;
                layout.count = static_cast<uint32_t>(w->displayCount());
                for (int i = 0; i < FPanelLayout::kPanels; ++i)
                    layout.types[i] = w->panelType(i);
                // The window is asked before the lock is taken, so a caller of layout waits for no
                // more than a copy.
                QMutexLocker lock(&snapshot->lock);
                snapshot->layout = layout;
                snapshot->pending = false;
            });
        if (!queued) {
            QMutexLocker lock(&snapshot->lock);
            // No queued call will clear the flag in this case; left set, it would keep later calls
            // from trying again.
            snapshot->pending = false;
        }
    }
    return current;
}

void FPanelMainHost::setPanelCount(uint32_t count)
{
    RemoteWindow *w = &m_window;
    runOnGui(m_gate, [w, count] { w->setDisplayCount(static_cast<int>(count)); },
             QDeadlineTimer(QDeadlineTimer::Forever));
}

void FPanelMainHost::storeScopeType(int column, int row, int type)
{
    RemoteWindow *w = &m_window;
    runOnGui(m_gate, [w, column, row, type] { w->storeScopeType(column, row, type); },
             QDeadlineTimer(QDeadlineTimer::Forever));
}

CFPSettingItem::BoolCallback FPanelMainHost::boolCallback() const
{
    return m_window.menuBoolFunction();
}

CFPSettingItem::IntCallback FPanelMainHost::intCallback() const
{
    return m_window.menuIntFunction();
}

QObject *FPanelMainHost::slotTarget()
{
    return m_window.slotTarget();
}
