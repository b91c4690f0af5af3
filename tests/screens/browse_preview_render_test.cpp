// The browse page's live preview drawn for real through OpenGL: an X server
// is started for the test and the probe program (browse_preview_render_probe)
// runs inside it; its own checks on the grabbed window decide.

#include "tests/support/x_server.h"

#include <QProcess>

#include <gtest/gtest.h>

#ifndef BROWSE_PREVIEW_RENDER_PROBE
#error "BROWSE_PREVIEW_RENDER_PROBE must name the probe program"
#endif

TEST(BrowsePreviewRender, LivePreviewDrawsInItsSlotThenFillsThePage)
{
    XServer x;
    if (!x.start(QSize(1280, 720)))
        GTEST_SKIP() << "Xvfb is not available";
    QProcess probe;
    QProcessEnvironment env = x.environment();
    // Frames drawn on the window's own thread, as in the other screen tests.
    // Under the threaded loop frameSwapped arrives from the render thread, and
    // a frame wait that awaits it with a timeout (QCoro's signal awaiter) can
    // resume after its timeout and then still get the queued signal, on an
    // awaiter that is gone: a crash of the page's frame waits that this test
    // is not about.
    env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QStringLiteral(BROWSE_PREVIEW_RENDER_PROBE), {});
    ASSERT_TRUE(probe.waitForStarted(10000)) << probe.errorString().toStdString();
    // Generous: the clip is made with ffmpeg and every frame drawn in software.
    if (!probe.waitForFinished(110000)) {
        probe.kill();
        probe.waitForFinished(5000);
        FAIL() << "the probe did not finish\n" << probe.readAll().toStdString();
    }
    const QString out = QString::fromLocal8Bit(probe.readAll());
    ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit) << out.toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << out.toStdString();
    if (out.contains(QLatin1String("[  SKIPPED ]")))
        GTEST_SKIP() << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
}
