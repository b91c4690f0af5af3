#pragma once

// A cancellable one-shot timer. The views use Qt's timer; tests drive the
// state machines with a manual clock instead of sleeping.

#include <QTimer>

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

class QtOneShotTimer : public OneShotTimer {
public:
    QtOneShotTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Taken out first: the callback may restart or destroy the timer.
            auto fire = std::move(m_onFire);
            m_onFire = nullptr;
            if (fire)
                fire();
        });
    }
    void start(int ms, std::function<void()> onFire) override
    {
        m_onFire = std::move(onFire);
        m_timer.start(ms);
    }
    void cancel() override
    {
        m_timer.stop();
        m_onFire = nullptr;
    }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onFire;
};

using OneShotTimerFactory = std::function<std::unique_ptr<OneShotTimer>()>;

// The factory the views use (Qt timers unless a test installs another).
OneShotTimerFactory &oneShotTimerFactory();
inline std::unique_ptr<OneShotTimer> makeOneShotTimer() { return oneShotTimerFactory()(); }
