/*
 * Serves the panels' refreshes from one single-shot timer. arm() and disarm() edit m_arms, which
 * holds at most one entry per panel, and schedule() sets the timer for the earliest. When it
 * fires, runDue() moves the due entries to m_pass and runs their ticks, which may themselves call
 * arm() or disarm(). Panels serve only as keys here, so an owner must disarm before anything its
 * tick uses goes away.
 */
#include "panelrefreshclock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

PanelRefreshClock &PanelRefreshClock::instance()
{
    static QPointer<PanelRefreshClock> clock;
    if (!clock)
        clock = new PanelRefreshClock(QCoreApplication::instance());
    return *clock;
}

PanelRefreshClock::PanelRefreshClock(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    m_clock.start();
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &PanelRefreshClock::runDue);
}

void PanelRefreshClock::arm(const QObject *panel, int ms, std::function<void()> tick, bool repeat)
{
    ms = std::max(ms, 0);
    const qint64 due = m_clock.elapsed() + ms;
    const auto it = std::find_if(m_arms.begin(), m_arms.end(), [panel](const Arm &a) { return a.panel == panel; });
    // A repeat of 0 ms becomes 1, because repeatMs 0 marks a one-shot arm.
    Arm arm{panel, due, repeat ? std::max(ms, 1) : 0, std::move(tick)};
    if (it != m_arms.end())
        *it = std::move(arm);
    else
        m_arms.push_back(std::move(arm));
    schedule();
}

void PanelRefreshClock::disarm(const QObject *panel)
{
    m_arms.erase(std::remove_if(m_arms.begin(), m_arms.end(), [panel](const Arm &a) { return a.panel == panel; }),
                 m_arms.end());
    // Reaches entries runDue() has already taken out, so ending a panel mid-pass cancels its
    // pending tick too.
    for (Arm &a : m_pass)
        if (a.panel == panel)
            a.panel = nullptr;
    schedule();
}

bool PanelRefreshClock::armed(const QObject *panel) const
{
    return std::any_of(m_arms.begin(), m_arms.end(), [panel](const Arm &a) { return a.panel == panel; });
}

void PanelRefreshClock::schedule()
{
    if (m_arms.empty()) {
        m_timer->stop();
        return;
    }
    const auto first = std::min_element(m_arms.begin(), m_arms.end(),
                                         [](const Arm &a, const Arm &b) { return a.due < b.due; });
    m_timer->start(int(std::max<qint64>(0, first->due - m_clock.elapsed())));
}

// Takes the due arms out first: a tick re-arms its panel (or disarms
// another, when it ends one) while the pass runs.
void PanelRefreshClock::runDue()
{
    const qint64 now = m_clock.elapsed();
    m_pass.clear();
    for (auto it = m_arms.begin(); it != m_arms.end();) {
        if (it->due <= now + kTogetherMs) {
            m_pass.push_back(std::move(*it));
            it = m_arms.erase(it);
        } else {
            ++it;
        }
    }
    // Repeating arms go back before any tick runs, so a tick can replace or disarm them. Counting
    // from now keeps panels in step: two run at 1000 with 40 ms are both next due at 1040.
    for (const Arm &a : m_pass) {
        if (a.repeatMs > 0)
            m_arms.push_back(Arm{a.panel, now + a.repeatMs, a.repeatMs, a.tick});
    }
    for (size_t i = 0; i < m_pass.size(); ++i) {
        // A panel armed anew for later by an earlier tick of the pass is
        // no longer owed this one.
        const Arm &a = m_pass[i];
        // Only one-shot arms are tested with armed(): a repeating one is already back in m_arms
        // and would be skipped.
        if (!a.panel || (a.repeatMs == 0 && armed(a.panel)))
            continue;
        const std::function<void()> tick = a.tick;
        tick();
    }
    m_pass.clear();
    schedule();
}
