#include "tests/support/x_server.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

bool XServer::start(QSize screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A random number: other tests start their own servers at the same time.
        const int number = 90 + int(QRandomGenerator::global()->bounded(400));
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        if (QFileInfo::exists(socket))
            continue;
        m_display = QStringLiteral(":%1").arg(number);
        m_server.start(xvfb, {m_display, QStringLiteral("-screen"), QStringLiteral("0"),
                              QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000))
            continue;
        if (QTest::qWaitFor([&] { return QFileInfo::exists(socket) || m_server.state() != QProcess::Running; },
                            10000)
            && m_server.state() == QProcess::Running)
            return true;
        stop();
    }
    m_display.clear();
    return false;
}

void XServer::stop()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(3000)) {
        m_server.kill();
        m_server.waitForFinished(3000);
    }
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    // Mesa's software rasteriser leaks a few bytes of its own and is unloaded
    // before the leak check runs, so no suppression can name it: under the
    // sanitiser build the probe runs without the leak check (its memory
    // errors are still caught).
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    return env;
}
