#pragma once

// One timer for the refresh ticks of every scope panel. A panel arms its
// tick for n ms exactly as it armed its own single-shot timer; the clock
// keeps each panel's due time and runs, from one precise single-shot timer,
// every tick that is due in the same pass. Panels showing one input see its
// new frame in that pass, so their repaints land in one update of the
// window and the window composes once per input frame instead of once per
// panel. GUI thread only.

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <vector>

class QTimer;

class PanelRefreshClock : public QObject
{
    Q_OBJECT
public:
    // Ticks due within this many ms of the earliest run with it (the
    // refresh rule's own re-poll step, under a frame period).
    static constexpr int kTogetherMs = 2;

    // The clock of the application's GUI thread (made on first use, owned
    // by the application object).
    static PanelRefreshClock &instance();

    // Runs tick in ms (at least 0) from now, once; with repeat set, every
    // ms from then on. Arming a panel again replaces its arm.
    void arm(const QObject *panel, int ms, std::function<void()> tick, bool repeat = false);
    void disarm(const QObject *panel);
    bool armed(const QObject *panel) const;

private:
    explicit PanelRefreshClock(QObject *parent);
    struct Arm {
        const QObject *panel;
        qint64 due;
        int repeatMs;
        std::function<void()> tick;
    };
    void runDue();
    void schedule();

    QElapsedTimer m_clock;
    QTimer *m_timer;
    std::vector<Arm> m_arms;
    // The ticks of the pass that runs; a disarmed panel's is dropped.
    std::vector<Arm> m_pass;
};
