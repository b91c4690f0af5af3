// A real decoded frame drawn through the video surface: an X server with
// Mesa's software OpenGL is started for the test, the probe program draws a
// solid red clip through the render context, and the grabbed centre pixel
// must be the clip's red, not black.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#ifndef SURFACE_RENDER_PROBE
#error "SURFACE_RENDER_PROBE must name the probe program"
#endif

namespace {

class XServer {
public:
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int number = 90 + int(QRandomGenerator::global()->bounded(400));
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                continue;
            display = QStringLiteral(":%1").arg(number);
            m_server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000))
                continue;
            for (int i = 0; i < 100; ++i) {
                if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                    return true;
                if (m_server.state() != QProcess::Running)
                    break;
                QThread::msleep(50);
            }
            stop();
        }
        return false;
    }
    void stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(3000)) {
                m_server.kill();
                m_server.waitForFinished(3000);
            }
        }
    }
    ~XServer() { stop(); }
    QString display;

private:
    QProcess m_server;
};

} // namespace

TEST(SurfaceRender, DrawsARealDecodedFrameThroughTheRenderContext)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not available to make the fixture";
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("red.mp4"));
    QProcess make;
    make.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                        QStringLiteral("-i"), QStringLiteral("color=c=red:s=320x240:d=4:r=25"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:v"),
                        QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("2"), QStringLiteral("-y"), clip});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    XServer x;
    if (!x.start())
        GTEST_SKIP() << "Xvfb is not available";

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.remove(QStringLiteral("LIBMPV_LIBRARY_PATH"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(SURFACE_RENDER_PROBE), {clip});
    ASSERT_TRUE(probe.waitForStarted(10000)) << "the probe program did not start";
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
    ASSERT_EQ(probe.exitCode(), 0) << out.toStdString() << "\n" << err.toStdString();

    const QStringList words = out.split(QLatin1Char(' '));
    ASSERT_GE(words.size(), 3);
    const int r = words.at(words.size() - 3).toInt();
    const int g = words.at(words.size() - 2).toInt();
    const int b = words.at(words.size() - 1).toInt();
    // The clip's red after YUV conversion, neither black nor the window's blue.
    EXPECT_GT(r, 200) << out.toStdString();
    EXPECT_LT(g, 60) << out.toStdString();
    EXPECT_LT(b, 60) << out.toStdString();
}
