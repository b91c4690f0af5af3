#include "core/signal_wait.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The fake clock is what every timing test stands on: if it fires out of
// order or at the wrong time, those tests prove nothing.
TEST(FakeClock, FiresTimersInDueOrderEachAtItsOwnTime)
{
    auto clock = std::make_shared<FakeClock>();
    std::vector<std::pair<QString, qint64>> fired;
    auto a = clock->createTimer();
    auto b = clock->createTimer();
    auto c = clock->createTimer();
    a->start(300, [&] { fired.push_back({"a", clock->monotonicMs()}); });
    b->start(100, [&] { fired.push_back({"b", clock->monotonicMs()}); });
    c->start(100, [&] { fired.push_back({"c", clock->monotonicMs()}); });
    clock->advance(99);
    EXPECT_TRUE(fired.empty());
    clock->advance(250);
    const std::vector<std::pair<QString, qint64>> expected{{"b", 100}, {"c", 100}, {"a", 300}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock->monotonicMs(), 349);
    EXPECT_EQ(clock->now(), QDateTime(QDate(2026, 1, 15), QTime(20, 0)).addMSecs(349));
    EXPECT_EQ(clock->activeTimers(), 0);
}

TEST(FakeClock, RepeatingRestartStopAndDeleteInsideTheCallback)
{
    auto clock = std::make_shared<FakeClock>();
    int ticks = 0;
    auto repeating = clock->createTimer();
    repeating->start(20000, [&] { ++ticks; }, true);
    clock->advance(65000);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(repeating->isActive());

    // A restart moves the due time from the moment of the restart.
    int restarted = 0;
    auto debounce = clock->createTimer();
    debounce->start(300, [&] { ++restarted; });
    clock->advance(200);
    debounce->start(300, [&] { ++restarted; });
    clock->advance(299);
    EXPECT_EQ(restarted, 0);
    clock->advance(1);
    EXPECT_EQ(restarted, 1);

    // A timer may destroy itself (and another) from its own callback.
    std::unique_ptr<Timer> self = clock->createTimer();
    std::unique_ptr<Timer> other = clock->createTimer();
    bool otherFired = false;
    self->start(10, [&] { self.reset(); other.reset(); });
    other->start(10, [&] { otherFired = true; });
    clock->advance(10);
    EXPECT_FALSE(self);
    EXPECT_FALSE(otherFired);

    repeating->stop();
    clock->advance(100000);
    EXPECT_EQ(ticks, 3);
}

TEST(SystemClock, TimersFireOnTheEventLoop)
{
    auto clock = Clock::system();
    auto timer = clock->createTimer();
    QEventLoop loop;
    const qint64 start = clock->monotonicMs();
    qint64 firedAt = -1;
    timer->start(30, [&] {
        firedAt = clock->monotonicMs();
        loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_GE(firedAt, 0);
    EXPECT_GE(firedAt - start, 29);
    EXPECT_FALSE(timer->isActive());
}

namespace {
// A one-shot timer on a thread of its own, firing after `ms`.
struct ThreadTimer {
    QThread thread;
    QTimer *timer = new QTimer;
    explicit ThreadTimer(int ms)
    {
        timer->setSingleShot(true);
        timer->setInterval(ms);
        timer->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, timer, qOverload<>(&QTimer::start));
        QObject::connect(&thread, &QThread::finished, timer, &QObject::deleteLater);
        thread.start();
    }
    ~ThreadTimer()
    {
        thread.quit();
        thread.wait();
    }
};
} // namespace

// A signal from another thread ends the wait when it comes in time; one that
// comes after the time-out is dropped, never delivered to the ended wait.
TEST(SignalWait, ASignalFromAnotherThreadInTimeOrDroppedAfterTheTimeOut)
{
    struct Case {
        int fireMs;
        int timeoutMs;
        bool came;
    } cases[] = {{5, 2000, true}, {150, 10, false}};
    for (const Case &c : cases) {
        ThreadTimer source(c.fireMs);
        const bool came = runTask(awaitSignalFor(source.timer, &QTimer::timeout, std::chrono::milliseconds(c.timeoutMs)));
        EXPECT_EQ(came, c.came) << c.fireMs;
        // The late emission arrives while nothing waits any more.
        spinFor(c.fireMs + 100);
    }
}
