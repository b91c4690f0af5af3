#pragma once

// A clock that moves only when a test advances it. Its timers fire in time
// order (ties in the order they were started) as `advance` passes their due
// time, each callback seeing `now()` at its own due time.

#include "core/clock.h"

#include <QDateTime>

#include <memory>
#include <vector>

class FakeClock : public Clock, public std::enable_shared_from_this<FakeClock> {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(20, 0)));

    QDateTime now() const override { return m_start.addMSecs(m_elapsedMs); }
    qint64 monotonicMs() const override { return m_elapsedMs; }
    std::unique_ptr<Timer> createTimer() override;

    // Moves time forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // The number of timers running now.
    int activeTimers() const;

private:
    friend class FakeTimer;
    QDateTime m_start;
    qint64 m_elapsedMs = 0;
    quint64 m_sequence = 0;
    std::vector<class FakeTimer *> m_timers;
};
