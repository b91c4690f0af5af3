#pragma once

// Keeping the display on while streams play. The platform facility sits
// behind a small interface: the freedesktop ScreenSaver inhibit over D-Bus on
// Linux, the thread execution state on Windows.

#include "playback/keep_awake.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

class KeepAwakeFacility {
public:
    virtual ~KeepAwakeFacility() = default;
    // True when the display is now kept on.
    virtual QCoro::Task<bool> enable() = 0;
    // True when the hold is given back.
    virtual QCoro::Task<bool> release() = 0;
};

#ifndef Q_OS_WIN
// org.freedesktop.ScreenSaver Inhibit/UnInhibit on the session bus. It holds
// at most one inhibition at a time, so repeated enables (every open and every
// reconnect) do not pile up cookies that one release could not give back.
// An unreachable bus is logged once and reported as a plain failure.
class DBusScreenSaverFacility : public KeepAwakeFacility {
public:
    explicit DBusScreenSaverFacility(QDBusConnection connection = QDBusConnection::sessionBus());
    QCoro::Task<bool> enable() override;
    QCoro::Task<bool> release() override;
    std::optional<uint> cookie() const { return m_cookie; }

private:
    void logUnavailable(const QString &why);

    QDBusConnection m_connection;
    std::optional<uint> m_cookie;
    bool m_loggedUnavailable = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
#endif

#ifdef Q_OS_WIN
// SetThreadExecutionState: continuous + display required to hold, continuous
// alone to release.
class ThreadExecutionStateFacility : public KeepAwakeFacility {
public:
    QCoro::Task<bool> enable() override;
    QCoro::Task<bool> release() override;
};
#endif

// The process-wide facility (the platform's by default; tests put a fake).
KeepAwakeFacility &keepAwakeFacility();
void setKeepAwakeFacility(std::shared_ptr<KeepAwakeFacility> facility);

// Asks the facility to keep the display on; on success the app-wide hold
// flag is set. Never fails.
QCoro::Task<void> acquireKeepAwake();
// Only while the flag is set: asks the facility to release, then clears the
// flag. Never fails.
QCoro::Task<void> releaseKeepAwake();
// The app-wide hold flag (false at start).
bool keepAwakeHeld();

// The playback side's handle on keep-awake: acquire and release run without
// being waited for, one after another in the order they were asked for.
class SystemKeepAwake : public KeepAwake {
public:
    void acquire() override;
    void release() override;
};
