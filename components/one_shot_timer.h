#pragma once

// A cancellable one-shot timer. The views use Qt's timer; tests drive the
// state machines with a manual clock instead of sleeping.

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

// The real timer: the clock's own precise timer, one shot.
class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer() : m_timer(Clock::system()->createTimer()) {}
    void start(int ms, std::function<void()> onFire) override { m_timer->start(ms, std::move(onFire)); }
    void cancel() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    std::unique_ptr<Timer> m_timer;
};

using OneShotTimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

// The factory the views use (Qt timers unless a test installs another).
OneShotTimerFactory &oneShotTimerFactory();
inline std::unique_ptr<OneShotTimer> makeOneShotTimer() { return oneShotTimerFactory()(); }
