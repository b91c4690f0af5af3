#pragma once

// Every one-shot timer the components make while this lives (a card's long
// press, a toast's duration) runs on a fake clock that the test advances.

#include "components/one_shot_timer.h"
#include "tests/support/fake_clock.h"

#include <memory>

struct FakeOneShotTimers {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    OneShotTimerFactory saved = oneShotTimerFactory();

    FakeOneShotTimers()
    {
        oneShotTimerFactory() = [c = clock] { return std::make_unique<ClockOneShotTimer>(c); };
    }
    ~FakeOneShotTimers() { oneShotTimerFactory() = saved; }
    FakeOneShotTimers(const FakeOneShotTimers &) = delete;
    FakeOneShotTimers &operator=(const FakeOneShotTimers &) = delete;

    void advance(qint64 ms) { clock->advance(ms); }
};
