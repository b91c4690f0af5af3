#pragma once

// The header clock: the local time as "HH:mm", refreshed every 15 s while the
// chip is on screen.

#include <QObject>
#include <QTime>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Hour (0..23) and minute, each two figures, joined by ":".
QString clockText(const QTime &time);

class ClockChipState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // Whether the chip is on screen; the timer runs only then.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    static constexpr int refreshMs = 15000;

    explicit ClockChipState(QObject *parent = nullptr);

    QString text();
    bool active() const { return m_timer.isActive(); }
    void setActive(bool on);
    bool timerRunning() const { return m_timer.isActive(); }

    // The time source (tests); the local clock when empty.
    void setNow(std::function<QTime()> now) { m_now = std::move(now); }
    // One tick of the timer.
    void refresh();

signals:
    void textChanged();
    void activeChanged();

private:
    QTimer m_timer;
    QString m_text;
    std::function<QTime()> m_now;
};
