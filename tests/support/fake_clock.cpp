/*
 * Runs timers on simulated time. Each timer enters itself in its clock's list when built and
 * leaves it when destroyed, and `advance` picks due timers from that list and calls them one by
 * one. The clock owns none of them and the timers reach back into it, so it must outlive them.
 */
#include "tests/support/fake_clock.h"

#include <algorithm>
#include <limits>

class FakeTimer : public Timer {
public:
    explicit FakeTimer(FakeClock *clock) : m_clock(clock) { m_clock->m_timers.push_back(this); }
    ~FakeTimer() override
    {
        auto &timers = m_clock->m_timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
    void start(int ms, std::function<void()> onFire, bool repeating) override
    {
        m_interval = std::max(0, ms);
        m_due = m_clock->m_elapsedMs + m_interval;
        // A restart takes a fresh number, so the timer goes behind others already due at the same
        // millisecond.
        m_sequence = ++m_clock->m_sequence;
        m_onFire = std::move(onFire);
        m_repeating = repeating;
        m_active = true;
    }
    void stop() override
    {
        m_active = false;
        m_onFire = nullptr;
    }
    bool isActive() const override { return m_active; }

    FakeClock *m_clock;
    std::function<void()> m_onFire;
    qint64 m_due = 0;
    quint64 m_sequence = 0;
    int m_interval = 0;
    bool m_repeating = false;
    bool m_active = false;
};

FakeClock::FakeClock(QDateTime start) : m_start(std::move(start)) {}

std::unique_ptr<Timer> FakeClock::createTimer() { return std::make_unique<FakeTimer>(this); }

int FakeClock::activeTimers() const
{
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](FakeTimer *t) { return t->m_active; }));
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_elapsedMs + std::max<qint64>(0, ms);
    for (;;) {
        // The earliest due timer; a callback may add, restart or delete timers,
        // so the list is searched again after each one.
        FakeTimer *next = nullptr;
        for (FakeTimer *t : m_timers) {
            if (!t->m_active || t->m_due > target)
                continue;
            if (!next || t->m_due < next->m_due || (t->m_due == next->m_due && t->m_sequence < next->m_sequence))
                next = t;
        }
        if (!next)
            break;
        m_elapsedMs = std::max(m_elapsedMs, next->m_due);
        std::function<void()> fire;
        // With an interval of 100 started at 0, `advance(250)` fires at 100 and 200 and leaves the
        // timer due at 300. The callback is copied, so it survives calling `stop` on its own
        // timer.
        if (next->m_repeating) {
            // A zero interval would fire forever within one advance.
            next->m_due += std::max(1, next->m_interval);
            next->m_sequence = ++m_sequence;
            fire = next->m_onFire;
        } else {
            // State is settled before the call, so the callback may start this timer again or
            // delete it.
            next->m_active = false;
            fire = std::move(next->m_onFire);
            next->m_onFire = nullptr;
        }
        if (fire)
            fire();
    }
    m_elapsedMs = target;
}
