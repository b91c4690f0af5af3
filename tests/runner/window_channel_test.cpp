/*
 * Drives the Qt window channel handler through a RunnerMessenger, so channel lookup and method
 * dispatch are tested together. Each test registers a lambda that passes the method name and a
 * local QWindow to handleWindowChannel, then invokes by name and checks both the reply kind and
 * the window's state flags.
 */
#include "runner/window_channel.h"

#include <QWindow>

#include <gtest/gtest.h>

TEST(WindowChannel, ToggleFullscreenFlipsByWindowStateAndAnswersSuccess)
{
    QWindow window;
    window.resize(200, 100);
    window.show();
    RunnerMessenger messenger;
    messenger.setHandler(QString::fromLatin1(kWindowChannel),
                         [&](const QString &m, const QVariant &) { return handleWindowChannel(&window, m); });

    MethodCallResult r = messenger.invokeMethod(QStringLiteral("tarvelion/window"), QStringLiteral("toggleFullscreen"), {});
    EXPECT_EQ(r.kind, MethodCallResult::Kind::success);
    EXPECT_FALSE(r.value.isValid());
    EXPECT_TRUE(window.windowStates() & Qt::WindowFullScreen);

    // The call is identical to the first, so the direction has to come from the window's current
    // state.
    r = messenger.invokeMethod(QStringLiteral("tarvelion/window"), QStringLiteral("toggleFullscreen"), {});
    EXPECT_EQ(r.kind, MethodCallResult::Kind::success);
    EXPECT_FALSE(window.windowStates() & Qt::WindowFullScreen);
}

TEST(WindowChannel, OtherMethodsAndChannelsAreNotImplemented)
{
    QWindow window;
    RunnerMessenger messenger;
    messenger.setHandler(QString::fromLatin1(kWindowChannel),
                         [&](const QString &m, const QVariant &) { return handleWindowChannel(&window, m); });
    // The first two cases reach the handler, which refuses the method name; the third names a
    // channel nobody registered, so the messenger itself must answer.
    struct Case {
        const char *channel;
        const char *method;
    } cases[] = {{"tarvelion/window", "maximize"}, {"tarvelion/window", ""}, {"other/channel", "toggleFullscreen"}};
    for (const Case &c : cases) {
        const MethodCallResult r =
            messenger.invokeMethod(QString::fromLatin1(c.channel), QString::fromLatin1(c.method), {});
        EXPECT_EQ(r.kind, MethodCallResult::Kind::notImplemented) << c.channel << " " << c.method;
    }
    EXPECT_FALSE(window.windowStates() & Qt::WindowFullScreen);
}
