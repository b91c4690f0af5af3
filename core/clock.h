#pragma once

// The one source of time and timers. Production code asks a Clock for the
// time and for its timers, so tests can hand in a fake clock that they advance
// instead of waiting.

#include <QDateTime>

#include <functional>
#include <memory>

class Timer {
public:
    virtual ~Timer() = default;
    // Starts, or restarts from now: `onFire` runs once after `ms`, or every
    // `ms` when `repeating`, until stopped. The callback may restart, stop or
    // destroy the timer.
    virtual void start(int ms, std::function<void()> onFire, bool repeating = false) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time (local time zone).
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back; only differences count.
    virtual qint64 monotonicMs() const = 0;
    virtual std::unique_ptr<Timer> createTimer() = 0;

    // The real clock: the system time and precise Qt timers.
    static std::shared_ptr<Clock> system();
};
