#include "core/clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class QtTimer : public Timer {
public:
    QtTimer()
    {
        // Precise: the Parts' delays (a 520 ms long press, a 2.5 s probe)
        // must not fire early or late by the coarse timer's 5 %.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_timer.isSingleShot()) {
                // Taken out first: the callback may restart or destroy the timer.
                auto fire = std::move(m_onFire);
                m_onFire = nullptr;
                if (fire)
                    fire();
            } else if (m_onFire) {
                auto fire = m_onFire;
                fire();
            }
        });
    }
    void start(int ms, std::function<void()> onFire, bool repeating) override
    {
        m_onFire = std::move(onFire);
        m_timer.setSingleShot(!repeating);
        m_timer.start(ms);
    }
    void stop() override
    {
        m_timer.stop();
        m_onFire = nullptr;
    }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_onFire;
};

class SystemClock : public Clock {
public:
    SystemClock() { m_elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    std::unique_ptr<Timer> createTimer() override { return std::make_unique<QtTimer>(); }

private:
    QElapsedTimer m_elapsed;
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
