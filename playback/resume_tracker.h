#pragma once

// Resume tracking of the movie or episode that plays: which title's resume
// point is kept, the 5 s periodic save while it plays, and the save itself
// (on pause, on stop and by the timer).

#include "core/clock.h"
#include "core/models.h"
#include "core/watch_history_store.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class EngineAdapter;

class ResumeTracker : public QObject {
    Q_OBJECT
public:
    ResumeTracker(WatchHistoryStore *history, std::shared_ptr<Clock> clock, int saveIntervalMs,
                  QObject *parent = nullptr);
    ~ResumeTracker() override;

    // The engine whose position and duration are saved (none: nothing is).
    void setEngine(EngineAdapter *engine) { m_engine = engine; }

    // Tracks a movie, or the episode `played` of the series `item`, and
    // starts the periodic save; anything else is not tracked.
    void start(const StreamItem &item, const StreamItem &played, int episode, int season);
    // Cancels the periodic save and forgets the title.
    void clear();
    // Cancels the periodic save; the title stays for a last save.
    void stopTimer();

    // Records the tracked title's position in the watch history. Never
    // fails: a refused write is logged.
    QCoro::Task<void> save();

    const ResumeTarget &target() const { return m_target; }
    bool tracking() const { return m_timer->isActive(); }

private:
    WatchHistoryStore *m_history;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<Timer> m_timer;
    int m_intervalMs;
    EngineAdapter *m_engine = nullptr;
    ResumeTarget m_target;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
