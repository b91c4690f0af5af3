#pragma once

// A scripted HTTP/1.1 server for tests and the local demo backend. It binds
// one loopback host (127.0.0.1 to 127.0.0.4, so several backend origins can
// be told apart by host alone) on an ephemeral or given port, records every
// request exactly as it arrived, and answers each route with whatever the
// test scripts: any status, headers and body, late, never, a dropped
// connection, a redirect, or bytes that are not HTTP at all.
//
// Depends on Qt Network only, so tools can link it without the app.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <functional>

class QTcpServer;
class QTcpSocket;

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the server received it.
struct FakeRequest {
    QByteArray method;
    // The request target as sent (path and query, still percent-encoded).
    QByteArray target;
    // The path part of the target as sent, and percent-decoded.
    QByteArray rawPath;
    QString path;
    // The query part as sent (without "?"), and as parsed.
    QByteArray rawQuery;
    QUrlQuery query;
    // Header names and values in the order and letter case they arrived.
    FakeHeaders headers;
    QByteArray body;
    // The whole request as received: request line, headers and body.
    QByteArray raw;
    QString localHost;
    quint16 localPort = 0;

    // The first header of that name, compared without regard to case.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // A query parameter's value, fully percent-decoded ("+" stays "+").
    QString queryValue(const QString &key) const;
};

// How the server answers one request.
struct FakeReply {
    enum class Mode {
        respond,      // head and body
        hang,         // read the request and never answer
        drop,         // close the connection without answering (a client may
                      // retry on a fresh connection, so expect one or more requests)
        garbage,      // send `garbageBytes` instead of an HTTP reply, then close
        headThenHang, // send the head (with its Content-Length) and never the body
        endless,      // a chunked body that never ends: chunks as fast as the client reads,
                      // up to `endlessCap` bytes, then silence with the connection open
        trickle,      // the head with the body's Content-Length, then the body one
                      // byte every `trickleMs`
    };

    Mode mode = Mode::respond;
    int status = 200;
    QByteArray reason; // derived from the status when empty
    FakeHeaders headers;
    QByteArray body;
    int delayMs = 0;     // wait before anything is sent
    int bodyDelayMs = 0; // wait between the head and the body
    QByteArray garbageBytes;
    // Answers "Range: bytes=a-b" requests with 206 and that slice.
    bool acceptRanges = false;
    // Sends the body with chunked transfer coding (64 KiB chunks), without a
    // Content-Length.
    bool chunked = false;
    // How much an endless reply sends at most, so a client without a limit
    // stalls instead of exhausting the machine.
    qint64 endlessCap = 0;
    int trickleMs = 0;

    static FakeReply json(const QByteArray &body, int status = 200);
    // The same JSON reply sent chunked.
    static FakeReply chunkedJson(const QByteArray &body);
    static FakeReply text(const QByteArray &body, const QByteArray &contentType = "text/plain; charset=utf-8",
                          int status = 200);
    // A reply with a status and no body and no content type.
    static FakeReply empty(int code);
    static FakeReply redirect(const QByteArray &location, int code = 302);
    static FakeReply hang();
    static FakeReply drop();
    static FakeReply garbage(const QByteArray &bytes = QByteArrayLiteral("\x01\x02NOT-HTTP\r\n\r\n\xff\xfe"));
    static FakeReply headThenHang(int code = 200, qint64 contentLength = 1024);
    // A 200 reply of that content type whose chunked body of "[1,1,1,..." never ends.
    static FakeReply endless(qint64 cap, const QByteArray &contentType = "application/json");
    // A JSON reply whose body comes one byte every `intervalMs`.
    static FakeReply trickle(const QByteArray &body, int intervalMs);
    // The bytes of a file, read when the reply is made (served with ranges).
    static FakeReply file(const QString &path, const QByteArray &contentType);

    FakeReply &withHeader(const QByteArray &name, const QByteArray &value);
    FakeReply &after(int ms);
    FakeReply &bodyAfter(int ms);
};

using FakeHandler = std::function<FakeReply(const FakeRequest &)>;

class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QObject *parent = nullptr);
    ~FakeBackend() override;

    // Binds `host` (a literal IPv4 address such as "127.0.0.3") on `port`
    // (0 picks a free one). False when the address cannot be bound.
    bool listen(const QString &host = QStringLiteral("127.0.0.1"), quint16 port = 0);
    // Stops listening and cuts every open connection (hung ones included).
    void close();
    bool isListening() const;

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    // "http://host:port", without a trailing "/".
    QString baseUrl() const;
    // baseUrl() followed directly by `pathAndQuery`.
    QString url(const QString &pathAndQuery) const;

    // Routes: `method` is an HTTP method or "*" for any; the path is compared
    // with the decoded request path. A route added later wins over an earlier
    // one for the same request, so a test can override a default.
    void route(const QByteArray &method, const QString &path, FakeHandler handler);
    void route(const QByteArray &method, const QString &path, const FakeReply &reply);
    // Matches every path that begins with `prefix`.
    void routePrefix(const QByteArray &method, const QString &prefix, FakeHandler handler);
    void routePrefix(const QByteArray &method, const QString &prefix, const FakeReply &reply);
    // What unrouted requests get (404 with an empty body by default).
    void setFallback(FakeHandler handler);
    void clearRoutes();

    // The recorded requests, oldest first.
    QList<FakeRequest> requests() const { return m_requests; }
    // Recorded requests whose decoded path equals `path`.
    QList<FakeRequest> requestsTo(const QString &path) const;
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until `count` requests have arrived in all, or the
    // time is up (an upper bound a working client never nears on a busy
    // machine). Returns whether they arrived.
    bool waitForRequests(int count, int timeoutMs = 60000);

    // Number of connections accepted so far.
    int connectionCount() const { return m_connectionCount; }
    // Number of connections the client has closed so far.
    int closedByClientCount() const { return m_closedByClient; }
    // Body bytes written by endless replies so far.
    qint64 endlessBytesSent() const { return m_endlessBytes; }

signals:
    void requestReceived(const FakeRequest &request);

private:
    struct Route {
        QByteArray method;
        QString path;
        bool prefix = false;
        FakeHandler handler;
    };
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        bool busy = false; // a reply is being sent (or withheld)
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void processBuffer(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const FakeRequest &request, FakeReply reply);
    void sendHead(QTcpSocket *socket, const FakeRequest &request, const FakeReply &reply, qint64 contentLength);
    void finishReply(QTcpSocket *socket);
    FakeHandler handlerFor(const FakeRequest &request) const;

    QTcpServer *m_server = nullptr;
    QString m_host;
    quint16 m_port = 0;
    QList<Route> m_routes;
    FakeHandler m_fallback;
    QList<FakeRequest> m_requests;
    QHash<QTcpSocket *, Connection> m_connections;
    int m_connectionCount = 0;
    int m_closedByClient = 0;
    qint64 m_endlessBytes = 0;

    void feedEndless(QTcpSocket *socket, qint64 cap, qint64 *sent);
};
