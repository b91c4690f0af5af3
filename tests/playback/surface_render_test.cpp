// A real decoded frame drawn through the video surface: an X server with
// Mesa's software OpenGL is started for the test, the probe program draws a
// solid red clip through the render context, and the grabbed centre pixel
// must be the clip's red, not black. Drawing must never wait for the player's
// core: the probe reports the libmpv calls that could, made on the drawing
// thread, and there must be none.

#include <gtest/gtest.h>

#include <QColor>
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

    struct Run {
        QString out;
        int exitCode = -1;
    };
    auto runProbe = [&](const QString &mode, const QString &subtitles = {}) {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.remove(QStringLiteral("LIBMPV_LIBRARY_PATH"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        // Mesa's software rasteriser leaks a few bytes of its own and is
        // unloaded before the leak check runs, so no suppression can name it:
        // under the sanitiser build the probe runs without the leak check (its
        // memory errors are still caught) and only its pixels are judged.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        probe.setProcessEnvironment(env);
        QStringList args{clip, mode};
        if (!subtitles.isEmpty())
            args << subtitles;
        probe.start(QStringLiteral(SURFACE_RENDER_PROBE), args);
        Run run;
        if (!probe.waitForStarted(10000) || !probe.waitForFinished(300000))
            return run;
        run.out = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
        run.exitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -2;
        if (run.exitCode != 0)
            run.out += QStringLiteral("\n") + QString::fromLocal8Bit(probe.readAllStandardError());
        return run;
    };
    // The colour after a label ("pixel", "inactive") in the probe's report.
    auto colourAfter = [](const QString &out, const QString &label) {
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            const QStringList w = line.trimmed().split(QLatin1Char(' '));
            if (w.size() == 4 && w.at(0) == label)
                return QColor(w.at(1).toInt(), w.at(2).toInt(), w.at(3).toInt());
        }
        return QColor();
    };
    // The libmpv calls that wait for the core and ran on the drawing thread.
    auto renderThreadWaits = [](const QString &out) {
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("render-thread-waits ")))
                return line.mid(20).trimmed();
        }
        return QStringLiteral("(not reported)");
    };
    auto isClipRed = [](const QColor &c) { return c.isValid() && c.red() > 200 && c.green() < 60 && c.blue() < 60; };

    // The texture item on a handle of its own.
    const Run item = runProbe(QStringLiteral("item"));
    ASSERT_EQ(item.exitCode, 0) << item.out.toStdString();
    EXPECT_TRUE(isClipRed(colourAfter(item.out, QStringLiteral("pixel")))) << item.out.toStdString();
    EXPECT_EQ(renderThreadWaits(item.out).toStdString(), "none");

    // The place's view on the app controller's player: the clip's red while
    // its place is active, black once another place is.
    const Run view = runProbe(QStringLiteral("view"));
    ASSERT_EQ(view.exitCode, 0) << view.out.toStdString();
    EXPECT_TRUE(isClipRed(colourAfter(view.out, QStringLiteral("pixel")))) << view.out.toStdString();
    EXPECT_EQ(renderThreadWaits(view.out).toStdString(), "none");
    const QColor inactive = colourAfter(view.out, QStringLiteral("inactive"));
    ASSERT_TRUE(inactive.isValid()) << view.out.toStdString();
    EXPECT_LT(inactive.red() + inactive.green() + inactive.blue(), 30) << view.out.toStdString();

    // A subtitle track chosen: the view draws its line (white) over the
    // picture; with subtitles off, nothing.
    const QString srt = dir.filePath(QStringLiteral("red.srt"));
    QFile subs(srt);
    ASSERT_TRUE(subs.open(QIODevice::WriteOnly));
    subs.write("1\n00:00:00,000 --> 00:00:04,000\nHELLO WORLD\n");
    subs.close();
    const Run subtitled = runProbe(QStringLiteral("view"), srt);
    ASSERT_EQ(subtitled.exitCode, 0) << subtitled.out.toStdString();
    auto numberAfter = [](const QString &out, const QString &label) {
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            const QStringList w = line.trimmed().split(QLatin1Char(' '));
            if (w.size() == 2 && w.at(0) == label)
                return w.at(1).toInt();
        }
        return -1;
    };
    EXPECT_GT(numberAfter(subtitled.out, QStringLiteral("subtitle-on")), 20) << subtitled.out.toStdString();
    EXPECT_EQ(numberAfter(subtitled.out, QStringLiteral("subtitle-off")), 0) << subtitled.out.toStdString();
}
