#pragma once

// Waiting for one emission of a signal that may come from another thread
// (a window's frameSwapped comes from its render thread), with a time-out.

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>

// The receiving end of one wait, living in the waiting thread. An emission
// queued to it after the wait has ended is dropped with it, never delivered
// to a waiter that is gone.
class SignalRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void fired();
};

// True when `signal` of `sender` came within `timeout`, false otherwise.
template <typename Sender, typename Signal>
QCoro::Task<bool> awaitSignalFor(Sender *sender, Signal signal, std::chrono::milliseconds timeout)
{
    SignalRelay relay;
    SignalRelay *target = &relay;
    QObject::connect(sender, signal, target, [target] { emit target->fired(); });
    auto waited = qCoro(target, &SignalRelay::fired, timeout);
    const auto result = co_await std::move(waited);
    const bool came = result.has_value();
    co_return came;
}
