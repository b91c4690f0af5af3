// The fullscreen call over the window channel.

#include "core/app_log.h"
#include "core/crash_log.h"
#include "playback/desktop_window.h"
#include "runner/app_host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

class RecordingMessenger : public MethodChannelMessenger {
public:
    MethodCallResult answer = MethodCallResult::success();
    bool throws = false;
    QStringList calls;
    MethodCallResult invokeMethod(const QString &channel, const QString &method, const QVariant &arguments) override
    {
        // Arguments leave a " +args" mark, so the exact match in the test also shows that none
        // were sent. The call is noted before the throw, so the throwing case can be checked as
        // well.
        calls << channel + QLatin1Char(' ') + method + (arguments.isValid() ? QStringLiteral(" +args") : QString());
        if (throws)
            throw std::runtime_error("channel broke");
        return answer;
    }
};

// Counts only entries tagged "crash", so the same text logged under another tag does not match.
int crashLines(const QString &needle)
{
    int n = 0;
    for (const LogEntry &e : AppLog::instance().entries())
        n += (e.tag == QLatin1String("crash") && e.message.contains(needle)) ? 1 : 0;
    return n;
}

} // namespace

TEST(DesktopWindowCall, TogglesOverTheWindowChannelAndSwallowsFailures)
{
    QTemporaryDir dir;
    // The failing cases below are logged as crashes; the path points into the temporary directory
    // meanwhile and is reset before that directory goes.
    setCrashLogPathForTesting(dir.filePath(QStringLiteral("crash.log")));
    const QString tag = QStringLiteral("DesktopWindow.toggleFullscreen");

    struct Case {
        const char *name;
        MethodCallResult answer;
        bool throws;
        bool withMessenger;
        // Whether the case must add one crash entry; only a successful answer adds none.
        bool logged;
    } cases[] = {
        {"success", MethodCallResult::success(), false, true, false},
        {"not implemented", MethodCallResult::notImplemented(), false, true, true},
        {"refused", MethodCallResult::failure(QStringLiteral("E"), QStringLiteral("no window")), false, true, true},
        {"messenger throws", MethodCallResult::success(), true, true, true},
        {"no messenger", MethodCallResult::success(), false, false, true},
    };
    for (const Case &c : cases) {
        RecordingMessenger messenger;
        messenger.answer = c.answer;
        messenger.throws = c.throws;
        // The messenger lives for one turn of the loop and is installed by address, so each turn
        // sets its own, and the pointer is cleared after the loop.
        setWindowMessenger(c.withMessenger ? &messenger : nullptr);
        // Entries from earlier cases stay in the count, so each case is judged by its difference:
        // one more on failure, none on success.
        const int before = crashLines(tag);
        EXPECT_NO_THROW(runTask(DesktopWindow::requestToggleFullscreen())) << c.name;
        if (c.withMessenger)
            EXPECT_EQ(messenger.calls, QStringList{"tarvelion/window toggleFullscreen"}) << c.name;
        EXPECT_EQ(crashLines(tag), before + (c.logged ? 1 : 0)) << c.name;
    }
    setWindowMessenger(nullptr);
    setCrashLogPathForTesting(QString());
}
