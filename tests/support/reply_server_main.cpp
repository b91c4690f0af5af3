// A reply server in a process of its own, for tests that load the machine:
// a server on the test's own event loop would be slowed by the very load the
// test makes, and the client would then wait on its own server.
//
//   reply_server BYTES
//
// Serves "/reply" to any method with a JSON body of BYTES bytes (a Content-
// Length reply), "/chunked" with the same body sent chunked and "/endless"
// with a chunked body that does not end (256 MiB, then silence), and "/stats"
// with the bytes the endless replies have sent, on 127.0.0.1
// and a free port; prints "port N" on its own line once listening, and ends
// when its standard input closes.

#include "tests/support/fake_backend.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 size = argc > 1 ? QByteArray(argv[1]).toLongLong() : 0;
    if (size < 16) {
        std::fprintf(stderr, "usage: reply_server BYTES (at least 16)\n");
        return 2;
    }
    const QByteArray head = "{\"pad\":\"", tail = "\"}";
    const QByteArray body = head + QByteArray(size - head.size() - tail.size(), 'x') + tail;

    FakeBackend server;
    server.routePrefix("*", QStringLiteral("/reply"), FakeReply::json(body));
    server.routePrefix("*", QStringLiteral("/chunked"), FakeReply::chunkedJson(body));
    // A body far over any bound, for requests the client must cut.
    server.routePrefix("*", QStringLiteral("/endless"), FakeReply::endless(qint64(256) << 20));
    // What the endless replies have sent so far, for tests that check a cut
    // reply was not read on to its end.
    server.route("GET", QStringLiteral("/stats"), [&server](const FakeRequest &) {
        return FakeReply::json("{\"endless\":" + QByteArray::number(server.endlessBytesSent()) + "}");
    });
    if (!server.listen(QStringLiteral("127.0.0.1"))) {
        std::fprintf(stderr, "reply_server: cannot listen on 127.0.0.1\n");
        return 1;
    }
    // The test reads thousands of replies; the log of every request would
    // only grow this process.
    QObject::connect(&server, &FakeBackend::requestReceived, &server, [&server] { server.clearRequests(); });
    std::printf("port %u\n", unsigned(server.port()));
    std::fflush(stdout);

    QSocketNotifier stdinClosed(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinClosed, &QSocketNotifier::activated, &app, [&app] {
        char buf[256];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0)
            app.quit();
    });
    return app.exec();
}
