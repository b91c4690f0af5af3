/*
 * Turns requests to keep the display on into calls on a replaceable platform facility.
 * SystemKeepAwake puts each request in a queue, and a single runner, runSteps, awaits them in turn
 * through acquireKeepAwake and releaseKeepAwake. Those two maintain the shared held flag, so a
 * release with nothing held does not reach the facility. The queue, the flags and the facility
 * slot have no lock, so callers must stay on one thread.
 */
#include "playback/keep_awake_system.h"

#include "core/app_log.h"
#include "core/guarded_task.h"

#include <QCoro/QCoroSignal>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <deque>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Empty until currentFacility first needs it or setKeepAwakeFacility fills it, so the platform
// facility is not built when another was put in first.
std::shared_ptr<KeepAwakeFacility> &facilitySlot()
{
    static std::shared_ptr<KeepAwakeFacility> facility;
    return facility;
}

bool g_keepAwakeHeld = false;

} // namespace

#ifndef Q_OS_WIN

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

QCoro::Task<QDBusMessage> callBus(QDBusConnection connection, QDBusMessage message)
{
    // Five seconds: a screensaver service that does not answer must not hold
    // anything up for the default 25 s.
    QDBusPendingCall call = connection.asyncCall(message, 5000);
    if (!call.isFinished()) {
        QDBusPendingCallWatcher watcher(call);
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    }
    co_return call.reply();
}
} // namespace

DBusScreenSaverFacility::DBusScreenSaverFacility(QDBusConnection connection) : m_connection(std::move(connection)) {}

void DBusScreenSaverFacility::logUnavailable(const QString &why)
{
    // The flag is not reset, so only the first reason is logged, even if later attempts fail
    // differently.
    if (m_loggedUnavailable)
        return;
    m_loggedUnavailable = true;
    AppLog::instance().warn(QStringLiteral("player"), QStringLiteral("keep-awake unavailable: ") + why);
}

QCoro::Task<bool> DBusScreenSaverFacility::enable()
{
    if (m_cookie)
        co_return true;
    if (!m_connection.isConnected()) {
        logUnavailable(QStringLiteral("no session bus"));
        co_return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    message << QStringLiteral("Tarvelion") << QStringLiteral("Playing video");
    const std::shared_ptr<bool> alive = m_alive;
    const QDBusMessage reply = co_await callBus(m_connection, message);
    if (!*alive)
        co_return false;
    // A refused or timed-out call also arrives as a message, but of the error type; its name and
    // text then become the logged reason.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        logUnavailable(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
        co_return false;
    }
    bool ok = false;
    const uint cookie = reply.arguments().constFirst().toUInt(&ok);
    if (!ok) {
        logUnavailable(QStringLiteral("unexpected Inhibit reply"));
        co_return false;
    }
    m_cookie = cookie;
    co_return true;
}

QCoro::Task<bool> DBusScreenSaverFacility::release()
{
    if (!m_cookie)
        co_return true;
    const uint cookie = *m_cookie;
    // Forgotten before the wait: a second release meanwhile sends nothing, and an enable meanwhile
    // asks for a fresh inhibition instead of relying on the one being given back.
    m_cookie.reset();
    if (!m_connection.isConnected())
        co_return false;
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    message << cookie;
    const QDBusMessage reply = co_await callBus(m_connection, message);
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

#else

QCoro::Task<bool> ThreadExecutionStateFacility::enable()
{
    // Windows answers the previous state, or 0 on failure. ES_CONTINUOUS makes the setting last
    // until the next such call; it belongs to the calling thread, so enable and release must run
    // on the same one.
    co_return SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED) != 0;
}

QCoro::Task<bool> ThreadExecutionStateFacility::release()
{
    co_return SetThreadExecutionState(ES_CONTINUOUS) != 0;
}

#endif

namespace {
std::shared_ptr<KeepAwakeFacility> currentFacility()
{
    std::shared_ptr<KeepAwakeFacility> &slot = facilitySlot();
    if (!slot) {
#ifdef Q_OS_WIN
        slot = std::make_shared<ThreadExecutionStateFacility>();
#else
        slot = std::make_shared<DBusScreenSaverFacility>();
#endif
    }
    return slot;
}
} // namespace

KeepAwakeFacility &keepAwakeFacility()
{
    return *currentFacility();
}

void setKeepAwakeFacility(std::shared_ptr<KeepAwakeFacility> facility)
{
    facilitySlot() = std::move(facility);
    // The flag spoke for the previous facility; the new one has not been enabled yet.
    g_keepAwakeHeld = false;
}

bool keepAwakeHeld()
{
    return g_keepAwakeHeld;
}

QCoro::Task<void> acquireKeepAwake()
{
    // This copy keeps the facility alive across the wait, even if setKeepAwakeFacility replaces it
    // meanwhile.
    const std::shared_ptr<KeepAwakeFacility> facility = currentFacility();
    try {
        if (co_await facility->enable())
            g_keepAwakeHeld = true;
    } catch (...) {
        // Keep-awake is a comfort, never a reason to fail playback.
    }
}

QCoro::Task<void> releaseKeepAwake()
{
    if (!g_keepAwakeHeld)
        co_return;
    const std::shared_ptr<KeepAwakeFacility> facility = currentFacility();
    try {
        co_await facility->release();
    } catch (...) {
    }
    // Cleared even when the facility answered false or threw, so a failed release is not repeated
    // by the next one.
    g_keepAwakeHeld = false;
}

namespace {
// The playback side's requests run one after another: a release asked for
// while an acquire still waits on the bus must not overtake it (the display
// would then stay on after playback stopped).
std::deque<bool> g_pendingSteps; // true = acquire
bool g_stepsRunning = false;

QCoro::Task<void> runSteps()
{
    g_stepsRunning = true;
    while (!g_pendingSteps.empty()) {
        const bool acquire = g_pendingSteps.front();
        // Taken off before the wait, so requests arriving meanwhile line up behind it. With an
        // acquire waiting on the bus the queue is empty; a release then makes it hold one entry,
        // which this same loop runs next.
        g_pendingSteps.pop_front();
        if (acquire)
            co_await acquireKeepAwake();
        else
            co_await releaseKeepAwake();
    }
    // Reached because both steps swallow the facility's exceptions; were the flag left set, later
    // requests would queue up without a runner.
    g_stepsRunning = false;
}

void enqueueStep(bool acquire)
{
    g_pendingSteps.push_back(acquire);
    // A QCoro task starts running when it is called, so runSteps has set the flag before a second
    // request can get here, and no second runner starts.
    if (!g_stepsRunning)
        spawnGuarded(runSteps(), QStringLiteral("KeepAwake"));
}
} // namespace

void SystemKeepAwake::acquire()
{
    enqueueStep(true);
}

void SystemKeepAwake::release()
{
    enqueueStep(false);
}
