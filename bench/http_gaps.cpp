// The longest the GUI thread goes without running while the app's HTTP
// client downloads a large reply: a 100 MB chunked body and a 100 MB body of
// known length, from a server in another process, with every core kept busy.
// The floor is the same measure over the same time with no download (the
// load alone), from the same run; the runs alternate.
//
// A gap is either work on the GUI thread or time the thread was not given a
// core. The thread's own CPU time between ticks tells them apart: "longest
// GUI work" is the most CPU the thread spent between two ticks, what the
// client itself may block it for.
//
//   http_gaps [--mb 100] [--runs 3] [--quiet]   (--quiet: no busy loops)

#include "bench/bench_support.h"
#include "services/logging_http_client.h"
#include "tests/support/busy_cores.h"
#include "tests/support/reply_server_process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Download {
    double gapMs = 0;
    double workMs = 0;
    double seconds = 0;
    qint64 bytes = 0;
    QString error;
};

QCoro::Task<Download> download(std::shared_ptr<HttpClient> client, QUrl url, bench::GapMeter &meter)
{
    Download d;
    HttpRequest request;
    request.url = url;
    request.maxBodyBytes = ReplyLimit::large;
    QElapsedTimer clock;
    clock.start();
    meter.start();
    try {
        const HttpResponse response = co_await client->send(request);
        const QByteArray body = co_await response.readBody();
        d.bytes = body.size();
    } catch (const std::exception &e) {
        d.error = QString::fromUtf8(e.what());
    }
    d.gapMs = meter.stopMs(&d.workMs);
    d.seconds = clock.elapsed() / 1000.0;
    co_return d;
}

struct Gap {
    double gapMs = 0;
    double workMs = 0;
};

QCoro::Task<Gap> idle(int ms, bench::GapMeter &meter)
{
    meter.start();
    QTimer done;
    done.setSingleShot(true);
    done.start(ms);
    co_await done;
    Gap g;
    g.gapMs = meter.stopMs(&g.workMs);
    co_return g;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maxOf(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

struct Bench {
    std::shared_ptr<HttpClient> client;
    ReplyServerProcess *server = nullptr;
    qint64 bytes = 0;
    int runs = 0;
    bool busy = false;
};

QCoro::Task<void> runAll(Bench *b)
{
    // Let the loop start first.
    QTimer start;
    start.setSingleShot(true);
    start.start(0);
    co_await start;

    bench::GapMeter meter;
    std::vector<double> floorGaps, chunkedGaps, lengthGaps;
    std::vector<double> floorWork, chunkedWork, lengthWork;
    int exitCode = 0;
    for (int i = 0; i < b->runs; ++i) {
        // Alternate the order so neither kind always follows the other.
        const bool chunkedFirst = i % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool chunked = (k == 0) == chunkedFirst;
            const Download d = co_await download(
                b->client, QUrl(b->server->url(chunked ? QStringLiteral("/chunked") : QStringLiteral("/reply"))), meter);
            if (!d.error.isEmpty() || d.bytes != b->bytes) {
                std::fprintf(stderr, "%s download failed: %s (%lld bytes)\n", chunked ? "chunked" : "length",
                             qPrintable(d.error), static_cast<long long>(d.bytes));
                exitCode = 1;
            }
            (chunked ? chunkedGaps : lengthGaps).push_back(d.gapMs);
            (chunked ? chunkedWork : lengthWork).push_back(d.workMs);
            std::printf("run %d %-8s %6.1f MB/s  longest GUI gap %7.1f ms  longest GUI work %6.1f ms\n", i + 1,
                        chunked ? "chunked" : "length", b->bytes / 1e6 / std::max(d.seconds, 1e-6), d.gapMs, d.workMs);
            const Gap floorGap = co_await idle(std::max(1, int(d.seconds * 1000)), meter);
            floorGaps.push_back(floorGap.gapMs);
            floorWork.push_back(floorGap.workMs);
            std::printf("run %d %-8s                longest GUI gap %7.1f ms  longest GUI work %6.1f ms\n", i + 1,
                        "floor", floorGap.gapMs, floorGap.workMs);
            std::fflush(stdout);
        }
    }
    std::printf("\n%s, %lld MB, %d runs each\n", b->busy ? "every core busy" : "quiet",
                static_cast<long long>(b->bytes / 1000000), b->runs);
    std::printf("longest GUI-thread gap (median / max): chunked %.1f / %.1f ms, length %.1f / %.1f ms; "
                "floor (load alone) %.1f / %.1f ms; target < 50 ms\n",
                median(chunkedGaps), maxOf(chunkedGaps), median(lengthGaps), maxOf(lengthGaps), median(floorGaps),
                maxOf(floorGaps));
    std::printf("longest GUI-thread work (median / max): chunked %.1f / %.1f ms, length %.1f / %.1f ms; "
                "floor %.1f / %.1f ms; target < 50 ms\n",
                median(chunkedWork), maxOf(chunkedWork), median(lengthWork), maxOf(lengthWork), median(floorWork),
                maxOf(floorWork));
    std::printf("load average at the end: %s\n", qPrintable(bench::loadAverage()));
    b->client->close();
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addOption({QStringLiteral("mb"), QStringLiteral("reply size in MB"), QStringLiteral("n"), QStringLiteral("100")});
    cli.addOption({QStringLiteral("runs"), QStringLiteral("runs of each kind"), QStringLiteral("n"), QStringLiteral("3")});
    cli.addOption({QStringLiteral("quiet"), QStringLiteral("no busy loops")});
    cli.process(app);
    const qint64 bytes = cli.value(QStringLiteral("mb")).toLongLong() * 1000 * 1000;
    const int runs = std::max(1, cli.value(QStringLiteral("runs")).toInt());

    ReplyServerProcess server;
    if (!server.start(bytes)) {
        std::fprintf(stderr, "http_gaps: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    std::unique_ptr<BusyCores> busy;
    if (!cli.isSet(QStringLiteral("quiet")))
        busy = std::make_unique<BusyCores>();

    Bench bench{std::make_shared<LoggingHttpClient>(), &server, bytes, runs, busy != nullptr};
    // Started before the loop runs; the loop drives it to its end.
    QCoro::Task<void> running = runAll(&bench);
    return app.exec();
}
