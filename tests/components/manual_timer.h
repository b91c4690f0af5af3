#pragma once

// A one-shot timer on a clock the test moves by hand.

#include "components/one_shot_timer.h"

#include <memory>

struct ManualClock {
    qint64 now = 0;
};

class ManualTimer : public OneShotTimer {
public:
    explicit ManualTimer(std::shared_ptr<ManualClock> clock) : m_clock(std::move(clock)) {}
    void start(int ms, std::function<void()> onFire) override
    {
        m_due = m_clock->now + ms;
        m_onFire = std::move(onFire);
    }
    void cancel() override { m_onFire = nullptr; }
    bool isActive() const override { return bool(m_onFire); }
    // Fires when the clock has reached the due time.
    void poll()
    {
        if (m_onFire && m_clock->now >= m_due) {
            auto fire = std::move(m_onFire);
            m_onFire = nullptr;
            fire();
        }
    }

private:
    std::shared_ptr<ManualClock> m_clock;
    qint64 m_due = 0;
    std::function<void()> m_onFire;
};
