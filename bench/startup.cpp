// Start-up of `tarvelion` to its first drawn frame.
//
//   startup [runs] [path/to/tarvelion]
//
// Starts the executable `runs` times (default 10) and prints, per run and as
// median / min / max: the wall time from process start until the runner
// reports its first swapped frame, and the runner's own figure (from the top
// of main). Needs a display: when DISPLAY is unset it starts Xvfb on :93.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printRow(const char *name, const std::vector<double> &v)
{
    std::printf("%-28s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", name, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString exe = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                 : QCoreApplication::applicationDirPath() + QStringLiteral("/../tarvelion");
    if (!QFileInfo::exists(exe)) {
        std::fprintf(stderr, "no executable at %s\n", qPrintable(exe));
        return 1;
    }

    QProcess xvfb;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral(":93"), QStringLiteral("-screen"), QStringLiteral("0"),
                                            QStringLiteral("1920x1080x24")});
        if (!xvfb.waitForStarted(5000)) {
            std::fprintf(stderr, "cannot start Xvfb\n");
            return 1;
        }
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":93"));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("TARVELION_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    QTemporaryDir home;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());

    std::vector<double> wall, inside;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        p.start(exe, {});
        double seenWall = -1, seenInside = -1;
        while (t.elapsed() < 20000 && seenWall < 0) {
            if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
                break;
            while (p.canReadLine()) {
                const QByteArray line = p.readLine().trimmed();
                if (line.startsWith("first-frame-ms ")) {
                    seenWall = double(t.nsecsElapsed()) / 1e6;
                    seenInside = line.mid(15).toDouble();
                }
            }
        }
        p.kill();
        p.waitForFinished(3000);
        if (seenWall < 0) {
            std::fprintf(stderr, "run %d: no first frame reported\n%s\n", i + 1, p.readAllStandardError().constData());
            return 1;
        }
        wall.push_back(seenWall);
        inside.push_back(seenInside);
        std::printf("run %2d: %7.1f ms (runner's own figure %5.0f ms)\n", i + 1, seenWall, seenInside);
    }
    printRow("process start to first frame", wall);
    printRow("runner main to first frame", inside);
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
    return 0;
}
