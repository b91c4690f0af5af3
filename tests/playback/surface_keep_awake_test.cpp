// Keep-awake: the hold flag rules, the ordering of the playback side's
// requests, and the freedesktop inhibit over a private session bus.

#include "core/app_log.h"
#include "playback/keep_awake_system.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace {

// Stands in for the system facility: the fields set how enable() ends, and calls keeps the order
// in which the playback code asked.
class FakeFacility : public KeepAwakeFacility {
public:
    bool enableResult = true;
    bool throwOnEnable = false;
    int delayMs = 0;
    QStringList calls;

    QCoro::Task<bool> enable() override
    {
        // Noted before the wait and the throw, so an enable that goes on to fail is still in the
        // list.
        calls << QStringLiteral("enable");
        if (delayMs > 0) {
            // The timer lives in the coroutine's frame and so survives the suspension; the wait
            // ends at its first timeout, which needs a turning event loop.
            QTimer t;
            t.start(delayMs);
            co_await t;
        }
        // A throw takes precedence over enableResult and reaches whoever awaits the task.
        if (throwOnEnable)
            throw std::runtime_error("facility broke");
        co_return enableResult;
    }
    QCoro::Task<bool> release() override
    {
        calls << QStringLiteral("release");
        co_return true;
    }
};

// The log is shared by the whole process, so lines from earlier steps count too; compare with a
// count taken beforehand.
int countLog(const QString &needle)
{
    int n = 0;
    for (const LogEntry &e : AppLog::instance().entries())
        n += e.message.contains(needle) ? 1 : 0;
    return n;
}

} // namespace

TEST(KeepAwake, HoldFlagFollowsSuccessfulAcquiresOnly)
{
    struct Case {
        const char *name;
        bool enableResult;
        bool throws;
        bool heldAfterAcquire;
    } cases[] = {
        {"success", true, false, true},
        {"refused", false, false, false},
        {"throws", true, true, false},
    };
    for (const Case &c : cases) {
        // A new fake for each case, so its calls start empty.
        auto facility = std::make_shared<FakeFacility>();
        facility->enableResult = c.enableResult;
        facility->throwOnEnable = c.throws;
        setKeepAwakeFacility(facility);
        // The "throws" case also has enableResult true, so a flag left false there comes from the
        // exception alone.
        EXPECT_NO_THROW(runTask(acquireKeepAwake())) << c.name;
        EXPECT_EQ(keepAwakeHeld(), c.heldAfterAcquire) << c.name;
        runTask(releaseKeepAwake());
        EXPECT_FALSE(keepAwakeHeld()) << c.name;
        // The facility is asked to release only when something was held.
        EXPECT_EQ(facility->calls.contains(QStringLiteral("release")), c.heldAfterAcquire) << c.name;
    }
    // The facility is process-wide; clearing it keeps this fake out of later tests.
    setKeepAwakeFacility(nullptr);
}

TEST(KeepAwake, AReleaseAskedForDuringASlowAcquireDoesNotOvertakeIt)
{
    auto facility = std::make_shared<FakeFacility>();
    facility->delayMs = 50;
    setKeepAwakeFacility(facility);
    SystemKeepAwake handle;
    // Neither call is awaited and this test turns no event loop between them, so the release is
    // asked for while the 50 ms enable is still pending.
    handle.acquire();
    handle.release();
    spinFor(150);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(facility->calls, (QStringList{"enable", "release"}));
    EXPECT_FALSE(keepAwakeHeld());
    setKeepAwakeFacility(nullptr);
}

#ifndef Q_OS_WIN

namespace {

// A stand-in for the desktop's screensaver service.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    // Rises with each Inhibit, so a second inhibition would hand out 8 and show up in the cookie
    // check.
    uint nextCookie = 7;

public slots:
    // QtDBus exports the slot under its own name and types, so renaming it or changing its
    // parameters changes what callers find on the bus.
    uint Inhibit(const QString &app, const QString &reason)
    {
        calls << QStringLiteral("Inhibit %1 / %2").arg(app, reason);
        return nextCookie++;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

// A private session bus for the length of one test.
class PrivateBus {
public:
    // Returns false when the daemon is missing, does not start or prints no address; the tests
    // then skip.
    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return false;
        // Without forking, the daemon stays this process's child, so the destructor's kill reaches
        // it; the address goes to standard output, where it is read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return false;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~PrivateBus()
    {
        // QtDBus keeps connections by name, and connecting under a name still in use returns the
        // old one. Dropping both names lets the next test connect to its own bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("saver-side"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app-side"));
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    QString address;

private:
    QProcess m_daemon;
};

} // namespace

TEST(KeepAwakeDBus, InhibitsOnceAndGivesTheCookieBack)
{
    // Declared first so that it is destroyed last, after the facility and the saver.
    PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "dbus-daemon is not available";
    // Each side has its own connection, so calls travel through the daemon. The saver's slots run
    // on this thread and answer only while its event loop turns.
    QDBusConnection saverSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("saver-side"));
    ASSERT_TRUE(saverSide.isConnected());
    FakeScreenSaver saver;
    ASSERT_TRUE(saverSide.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(saverSide.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                         QDBusConnection::ExportAllSlots));

    DBusScreenSaverFacility facility(QDBusConnection::connectToBus(bus.address, QStringLiteral("app-side")));
    EXPECT_TRUE(runTask(facility.enable()));
    EXPECT_TRUE(runTask(facility.enable())); // every reconnect asks again: still one inhibition
    // Still 7, not 8: the second enable kept the first cookie.
    EXPECT_EQ(facility.cookie(), std::optional<uint>(7));
    EXPECT_TRUE(runTask(facility.release()));
    EXPECT_TRUE(runTask(facility.release()));
    // Gives a late or repeated call time to arrive before the list is compared.
    spinFor(20);
    EXPECT_EQ(saver.calls, (QStringList{"Inhibit Tarvelion / Playing video", "UnInhibit 7"}));
}

TEST(KeepAwakeDBus, AMissingServiceOrBusIsLoggedOnceAndNeverFatal)
{
    PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "dbus-daemon is not available";
    const int before = countLog(QStringLiteral("keep-awake unavailable"));
    {
        // A live bus without a screensaver service.
        DBusScreenSaverFacility facility(QDBusConnection::connectToBus(bus.address, QStringLiteral("app-side")));
        EXPECT_FALSE(runTask(facility.enable()));
        // Asking the same facility again must fail again without a second log line.
        EXPECT_FALSE(runTask(facility.enable()));
        EXPECT_EQ(countLog(QStringLiteral("keep-awake unavailable")), before + 1);
    }
    {
        // No bus at all.
        DBusScreenSaverFacility facility(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("dead")));
        EXPECT_FALSE(runTask(facility.enable()));
        EXPECT_FALSE(runTask(facility.enable()));
        // This narrower text leaves out the line logged for the missing service above; the count
        // is absolute, so no earlier test may log it.
        EXPECT_EQ(countLog(QStringLiteral("keep-awake unavailable: no session bus")), 1);
        // Looks up the failed connection by its name, so this facility has no bus either and the
        // acquire must leave the flag unset.
        auto shared = std::make_shared<DBusScreenSaverFacility>(QDBusConnection(QStringLiteral("dead")));
        setKeepAwakeFacility(shared);
        runTask(acquireKeepAwake());
        EXPECT_FALSE(keepAwakeHeld());
        setKeepAwakeFacility(nullptr);
    }
    // PrivateBus drops only its own two names, so this one is removed here.
    QDBusConnection::disconnectFromBus(QStringLiteral("dead"));
}

#endif

#include "surface_keep_awake_test.moc"
