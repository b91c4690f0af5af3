/*
 * Keeps the place reached in one movie or episode. start() picks the target and arms a repeating
 * timer, each tick spawns save(), and save() passes the engine's position to the history. The
 * target decides whether there is anything to save, so save() still works after stopTimer() but
 * returns at once after clear().
 */
#include "playback/resume_tracker.h"

#include "core/app_log.h"
#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "playback/engine_adapter.h"

ResumeTracker::ResumeTracker(WatchHistoryStore *history, std::shared_ptr<Clock> clock, int saveIntervalMs,
                             QObject *parent)
    : QObject(parent), m_history(history), m_clock(clock ? std::move(clock) : Clock::system()),
      m_timer(m_clock->createTimer()), m_intervalMs(saveIntervalMs)
{
}

ResumeTracker::~ResumeTracker()
{
    *m_alive = false;
}

void ResumeTracker::start(const StreamItem &item, const StreamItem &played, int episode, int season)
{
    // Stopped before the type is looked at: the untracked branch returns early and would otherwise
    // leave the previous title's timer running.
    m_timer->stop();
    if (item.type == QLatin1String("movie") && !played.id.isEmpty()) {
        m_target = ResumeTarget{WatchStreamType::movie, played.id, QString(), item.name, item.artworkUrl(), 0, 0};
    } else if (item.type == QLatin1String("series") && !played.id.isEmpty()) {
        m_target = ResumeTarget{WatchStreamType::seriesEpisode, played.id, item.id, item.name, item.artworkUrl(),
                                season, episode};
    } else {
        m_target = ResumeTarget{};
        return;
    }
    m_timer->start(m_intervalMs, [this] { spawnGuarded(save()); }, /*repeating*/ true);
}

void ResumeTracker::clear()
{
    m_timer->stop();
    m_target = ResumeTarget{};
}

void ResumeTracker::stopTimer()
{
    m_timer->stop();
}

QCoro::Task<void> ResumeTracker::save()
{
    if (!m_engine || !m_history || !m_target.kind || m_target.id.isEmpty())
        co_return;
    // This copy keeps the flag readable if the tracker is destroyed during the write; a late
    // failure then goes unlogged.
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        const ResumeTarget target = m_target;
        // Milliseconds to microseconds: 90 s in, 90,000 becomes 90,000,000.
        const qint64 positionUs = m_engine->positionMs() * 1000;
        const qint64 durationUs = m_engine->durationMs() * 1000;
        const qint64 now = m_clock->now().toMSecsSinceEpoch();
        co_await m_history->saveResumePoint(target, positionUs, durationUs, now);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive)
        AppLog::instance().warn(QStringLiteral("player"), QStringLiteral("resume point not saved: ") + exceptionText(failure));
}
