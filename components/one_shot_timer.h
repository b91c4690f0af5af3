#pragma once

// A cancellable one-shot timer. The views use the system clock's timer; tests
// drive the state machines with a fake clock instead of sleeping.

#include "core/clock.h"

#include <functional>
#include <memory>

class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    // Starts (or restarts) the timer; `onFire` runs once unless cancelled.
    virtual void start(int ms, std::function<void()> onFire) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// A one-shot timer on a clock's own timer: the system clock's precise timer
// in the app, a fake clock in tests.
class ClockOneShotTimer : public OneShotTimer {
public:
    explicit ClockOneShotTimer(std::shared_ptr<Clock> clock = Clock::system())
        : m_clock(std::move(clock)), m_timer(m_clock->createTimer())
    {
    }
    void start(int ms, std::function<void()> onFire) override { m_timer->start(ms, std::move(onFire)); }
    void cancel() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    // Held so that the clock outlives its timer.
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<Timer> m_timer;
};

using OneShotTimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

// The factory the views use (the system clock's timers unless a test installs
// another).
OneShotTimerFactory &oneShotTimerFactory();
inline std::unique_ptr<OneShotTimer> makeOneShotTimer() { return oneShotTimerFactory()(); }
