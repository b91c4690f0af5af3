/*
 * Serves scripted HTTP replies on Qt's event loop, keeping an input buffer and a busy flag for
 * each open socket. Bytes gather in the buffer until a whole request is there; it is then
 * recorded, announced by signal and matched against the routes, and the handler's reply is played
 * out according to its mode. While the flag is set, later requests on that socket wait in the
 * buffer, and finishing a reply clears the flag and takes up the next one. The connection map
 * decides which sockets still count, so delayed callbacks look there before they write.
 */
#include "tests/support/fake_backend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // A status without an entry still needs some reason text, so a test can script an unusual code
    // without setting its own.
    default: return "Status";
    }
}

// Used for request headers and for reply headers alike. In sendHead it lets a header set by the
// test, in whatever letter case, keep the default one out.
bool hasHeaderNamed(const FakeHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// "bytes=a-b" or "bytes=a-" within a body of `size` bytes.
bool parseRange(const QByteArray &value, qint64 size, qint64 *from, qint64 *to)
{
    const QByteArray v = value.trimmed();
    // A list of several ranges is refused here, and answer() then treats it like a range that does
    // not fit.
    if (!v.startsWith("bytes=") || v.contains(','))
        return false;
    const QByteArray shape = v.mid(6);
    const int dash = shape.indexOf('-');
    if (dash < 0)
        return false;
    // okTo starts true because an open end such as "900-" is never parsed as a number.
    bool okFrom = false, okTo = true;
    const QByteArray a = shape.left(dash).trimmed();
    const QByteArray b = shape.mid(dash + 1).trimmed();
    if (a.isEmpty()) {
        // A suffix range: the last N bytes.
        const qint64 n = b.toLongLong(&okTo);
        // With a size of 1000, "bytes=-200" gives 800 to 999. A count larger than the body starts
        // at 0, and an empty body has no last bytes, so it fails.
        if (!okTo || n <= 0)
            return false;
        *from = qMax<qint64>(0, size - n);
        *to = size - 1;
        return size > 0;
    }
    *from = a.toLongLong(&okFrom);
    *to = b.isEmpty() ? size - 1 : qMin(size - 1, b.toLongLong(&okTo));
    // With a size of 1000, "990-5000" is cut to 990 to 999, while "1000-" gives an end of 999
    // below its start and fails. On failure the outputs may already be written, so use them only
    // after true.
    return okFrom && okTo && *from <= *to && *from < size;
}

QPair<QByteArray, QByteArray> hdr(const QByteArray &name, const QByteArray &value)
{
    return qMakePair(name, value);
}

} // namespace

// ---- FakeRequest ----

QByteArray FakeRequest::header(const QByteArray &name) const
{
    // A missing header and an empty one both come back empty; hasHeader() tells them apart.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool FakeRequest::hasHeader(const QByteArray &name) const
{
    return hasHeaderNamed(headers, name);
}

QString FakeRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

// ---- FakeReply ----

FakeReply FakeReply::json(const QByteArray &body, int status)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.headers.append(hdr("Content-Type", "application/json"));
    return r;
}

FakeReply FakeReply::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    if (!contentType.isEmpty())
        r.headers.append(hdr("Content-Type", contentType));
    return r;
}

FakeReply FakeReply::empty(int code)
{
    FakeReply r;
    r.status = code;
    return r;
}

FakeReply FakeReply::redirect(const QByteArray &location, int code)
{
    FakeReply r;
    r.status = code;
    r.headers.append(hdr("Location", location));
    return r;
}

FakeReply FakeReply::hang()
{
    FakeReply r;
    r.mode = Mode::hang;
    return r;
}

FakeReply FakeReply::drop()
{
    FakeReply r;
    r.mode = Mode::drop;
    return r;
}

FakeReply FakeReply::garbage(const QByteArray &bytes)
{
    FakeReply r;
    r.mode = Mode::garbage;
    r.garbageBytes = bytes;
    return r;
}

FakeReply FakeReply::chunkedJson(const QByteArray &body)
{
    FakeReply r = json(body);
    r.chunked = true;
    // sendHead() does not derive this header from the flag, so the two must be set together.
    r.headers.append(hdr("Transfer-Encoding", "chunked"));
    return r;
}

FakeReply FakeReply::trickle(const QByteArray &body, int intervalMs)
{
    FakeReply r = json(body);
    r.mode = Mode::trickle;
    r.trickleMs = intervalMs;
    return r;
}

FakeReply FakeReply::headThenHang(int code, qint64 contentLength)
{
    FakeReply r;
    r.mode = Mode::headThenHang;
    r.status = code;
    // This promised length is what keeps a client waiting: sendHead() sends it as given and no
    // body bytes follow.
    r.headers.append(hdr("Content-Length", QByteArray::number(contentLength)));
    return r;
}

FakeReply FakeReply::endless(qint64 cap, const QByteArray &contentType)
{
    FakeReply r;
    r.mode = Mode::endless;
    r.endlessCap = cap;
    r.headers.append(hdr("Content-Type", contentType));
    r.headers.append(hdr("Transfer-Encoding", "chunked"));
    return r;
}

FakeReply FakeReply::file(const QString &path, const QByteArray &contentType)
{
    FakeReply r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened turns into an empty 404, not an error for the caller. A
        // route given this reply as a fixed value keeps that outcome, or the bytes read now, for
        // all its requests.
        r.status = 404;
        return r;
    }
    r.body = f.readAll();
    r.acceptRanges = true;
    if (!contentType.isEmpty())
        r.headers.append(hdr("Content-Type", contentType));
    return r;
}

FakeReply &FakeReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Adds without replacing, so the same name given twice is sent twice.
    headers.append({name, value});
    return *this;
}

FakeReply &FakeReply::after(int ms)
{
    // The wait comes before the mode is looked at, so it also puts off a drop, garbage bytes or
    // the head of an endless reply.
    delayMs = ms;
    return *this;
}

FakeReply &FakeReply::bodyAfter(int ms)
{
    // Read only on the plain respond path: chunked replies and those without a body finish before
    // it is looked at.
    bodyDelayMs = ms;
    return *this;
}

// ---- FakeBackend ----

FakeBackend::FakeBackend(QObject *parent) : QObject(parent)
{
    m_fallback = [](const FakeRequest &) { return FakeReply::empty(404); };
}

FakeBackend::~FakeBackend()
{
    close();
}

bool FakeBackend::listen(const QString &host, quint16 port)
{
    // Listening again starts with no connections, but routes, recorded requests and counters stay
    // as they were.
    close();
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &FakeBackend::onNewConnection);
    if (!m_server->listen(QHostAddress(host), port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    m_host = host;
    // Asked from the server because a requested port of 0 is replaced by one the system picks.
    // Host and port change only after a successful bind.
    m_port = m_server->serverPort();
    return true;
}

void FakeBackend::close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    const auto connections = m_connections;
    m_connections.clear();
    for (const Connection &c : connections) {
        // Sockets handed out by QTcpServer are its children, so deleting the server above can
        // already have destroyed them. The QPointer is then null and the entry is passed over.
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->abort();
            c.socket->deleteLater();
        }
    }
}

bool FakeBackend::isListening() const
{
    return m_server && m_server->isListening();
}

QString FakeBackend::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_host).arg(m_port);
}

QString FakeBackend::url(const QString &pathAndQuery) const
{
    return baseUrl() + pathAndQuery;
}

void FakeBackend::route(const QByteArray &method, const QString &path, FakeHandler handler)
{
    m_routes.append({method, path, false, std::move(handler)});
}

void FakeBackend::route(const QByteArray &method, const QString &path, const FakeReply &reply)
{
    // The reply is captured by value, so each request gets its own copy and answer() can change
    // status and headers without altering the route.
    route(method, path, [reply](const FakeRequest &) { return reply; });
}

void FakeBackend::routePrefix(const QByteArray &method, const QString &prefix, FakeHandler handler)
{
    m_routes.append({method, prefix, true, std::move(handler)});
}

void FakeBackend::routePrefix(const QByteArray &method, const QString &prefix, const FakeReply &reply)
{
    routePrefix(method, prefix, [reply](const FakeRequest &) { return reply; });
}

void FakeBackend::setFallback(FakeHandler handler)
{
    m_fallback = std::move(handler);
}

void FakeBackend::clearRoutes()
{
    // The fallback stays in place, so requests after this get its reply.
    m_routes.clear();
}

QList<FakeRequest> FakeBackend::requestsTo(const QString &path) const
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

bool FakeBackend::waitForRequests(int count, int timeoutMs)
{
    // Requests are handled on this same event loop, so the wait has to process events; a plain
    // sleep would keep them from arriving. The count is that of the recorded list, which
    // clearRequests() sets back to zero.
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return requestCount() >= count;
}

FakeHandler FakeBackend::handlerFor(const FakeRequest &request) const
{
    // Walks from the newest route to the oldest, which is what lets a later route override an
    // earlier one. The handler is returned as a copy, so it stays valid while it runs even if it
    // clears or adds routes.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (it->method != "*" && it->method != request.method)
            continue;
        if (it->prefix ? request.path.startsWith(it->path) : request.path == it->path)
            return it->handler;
    }
    return m_fallback;
}

void FakeBackend::onNewConnection()
{
    // Takes all pending connections in one go, and checks the server again on each turn because
    // close() sets it to null.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // A reply's head and body go out as separate writes; without this
        // the body of a short reply waited for the client's delayed ack of
        // the head, 40 ms a reply, which no real server makes its clients
        // wait and which hid the client's own time in every measure.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        ++m_connectionCount;
        m_connections.insert(socket, Connection{socket, {}, false});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Drop and garbage replies take their entry out of the map before they end the
            // connection, so those endings are not counted as the client's.
            if (m_connections.contains(socket))
                ++m_closedByClient;
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeBackend::onReadyRead(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // Bytes are stored even while a reply is under way; processBuffer() leaves them alone until
    // finishReply() clears the flag.
    it->buffer.append(socket->readAll());
    processBuffer(socket);
}

void FakeBackend::processBuffer(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    // One request at a time for each connection keeps the replies in the order of the requests.
    if (it == m_connections.end() || it->busy)
        return;
    QByteArray &buffer = it->buffer;
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    const QByteArray head = buffer.left(headEnd);
    const QList<QByteArray> lines = head.split('\n');
    FakeRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qint64 contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        // Splitting at the line feed leaves a carriage return on each header line but the last,
        // whose own belongs to the blank-line mark and was cut off with it.
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the blank-line mark itself. For "GET /a?b=1 HTTP/1.1" without headers the head ends
    // at 19, so the total is 23; a Content-Length of 5 would make it 28.
    const qint64 total = headEnd + 4 + contentLength;
    if (buffer.size() < total)
        return; // the body is still on its way
    request.body = buffer.mid(headEnd + 4, contentLength);
    request.raw = buffer.left(total);
    // Removes just this request, so the start of a following one stays in the buffer. The buffer
    // reference must not be used after the signal and handler below, since they may remove the
    // connection.
    buffer.remove(0, total);

    // "/a?b=1" becomes the path "/a" and the query "b=1". Only the first question mark splits, so
    // later ones stay in the query.
    const int q = request.target.indexOf('?');
    request.rawPath = q < 0 ? request.target : request.target.left(q);
    request.rawQuery = q < 0 ? QByteArray() : request.target.mid(q + 1);
    request.path = QUrl::fromPercentEncoding(request.rawPath);
    request.query.setQuery(QString::fromUtf8(request.rawQuery));
    request.localHost = m_host;
    request.localPort = m_port;

    m_requests.append(request);
    emit requestReceived(request);

    // The test's handler may close the server; look the connection up again.
    const FakeReply reply = handlerFor(request)(request);
    it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->busy = true;
    if (reply.delayMs > 0) {
        // The socket may be deleted during the wait, which the QPointer notices, or be taken out
        // of the map while its deletion is still pending, which the lookup notices.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, request, reply] {
            if (guard && m_connections.contains(guard.data()))
                answer(guard.data(), request, reply);
        });
    } else {
        answer(socket, request, reply);
    }
}

void FakeBackend::sendHead(QTcpSocket *socket, const FakeRequest &request, const FakeReply &reply, qint64 contentLength)
{
    Q_UNUSED(request);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
        + (reply.reason.isEmpty() ? reasonFor(reply.status) : reply.reason) + "\r\n";
    for (const auto &h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";
    // A negative length means that no Content-Length is added, as for chunked replies. A length
    // scripted by the test wins over the computed one.
    if (contentLength >= 0 && !hasHeaderNamed(reply.headers, "Content-Length"))
        head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    if (!hasHeaderNamed(reply.headers, "Connection"))
        head += "Connection: keep-alive\r\n";
    head += "\r\n";
    socket->write(head);
}

void FakeBackend::answer(QTcpSocket *socket, const FakeRequest &request, FakeReply reply)
{
    switch (reply.mode) {
    case FakeReply::Mode::hang:
        return; // the connection stays busy until the client or close() cuts it
    case FakeReply::Mode::drop:
        // Removing the entry first matters, because abort() emits disconnected and that handler
        // counts sockets still in the map.
        m_connections.remove(socket);
        socket->abort();
        socket->deleteLater();
        return;
    case FakeReply::Mode::garbage:
        m_connections.remove(socket);
        socket->write(reply.garbageBytes);
        socket->flush();
        // Closes only after the pending bytes are written; the disconnected handler then deletes
        // the socket.
        socket->disconnectFromHost();
        return;
    case FakeReply::Mode::headThenHang:
        // Returns without finishReply(), so the connection stays busy and later requests on it are
        // never answered.
        sendHead(socket, request, reply, -1);
        return;
    case FakeReply::Mode::endless: {
        sendHead(socket, request, reply, -1);
        // A one-byte chunk that opens the JSON array. It is not counted towards the cap.
        socket->write("1\r\n[\r\n");
        // The lambda connected below shares ownership of this counter, which keeps the raw pointer
        // given to feedEndless() valid after this method returns.
        auto sent = std::make_shared<qint64>(0);
        const qint64 cap = reply.endlessCap;
        // Keep about 1 MiB queued: as fast as the client takes it, no faster.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, cap, sent] { feedEndless(socket, cap, sent.get()); });
        feedEndless(socket, cap, sent.get());
        return;
    }
    case FakeReply::Mode::trickle: {
        sendHead(socket, request, reply, reply.body.size());
        // As a child of the socket, the timer is destroyed with it and cannot fire on a dead one.
        auto timer = new QTimer(socket);
        auto at = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, this, [this, socket, timer, at, body = reply.body] {
            // The reply finishes one tick after its last byte: 3 bytes at 10 ms go out at 10, 20
            // and 30 ms, and the connection is free at 40 ms.
            if (!m_connections.contains(socket) || *at >= body.size()) {
                timer->deleteLater();
                if (m_connections.contains(socket))
                    finishReply(socket);
                return;
            }
            socket->write(body.constData() + (*at)++, 1);
        });
        timer->start(reply.trickleMs);
        return;
    }
    case FakeReply::Mode::respond:
        break;
    }

    QByteArray body = reply.body;
    if (reply.acceptRanges) {
        reply.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
        const QByteArray range = request.header("Range");
        qint64 from = 0, to = 0;
        // Only a plain 200 is turned into a partial reply; a scripted error keeps its status
        // whatever range was asked for.
        if (!range.isEmpty() && reply.status == 200) {
            if (parseRange(range, body.size(), &from, &to)) {
                reply.status = 206;
                reply.headers.append(qMakePair(QByteArray("Content-Range"),
                                               "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to)
                                                   + '/' + QByteArray::number(body.size())));
                // Both ends are inclusive, hence the 1: 2 to 5 of a 10-byte body sends 4 bytes and
                // "bytes 2-5/10". The header above must be built first, while the body still has
                // its full size.
                body = body.mid(from, to - from + 1);
            } else {
                reply.status = 416;
                reply.headers.append(
                    qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(reply.body.size())));
                body.clear();
            }
        }
    }

    const bool headOnly = request.method == "HEAD" || reply.status == 204 || reply.status == 304;
    if (reply.chunked && !headOnly) {
        sendHead(socket, request, reply, -1);
        constexpr qsizetype kChunk = 65536;
        for (qsizetype at = 0; at < body.size(); at += kChunk) {
            // The last chunk may be shorter: 70000 bytes go out as 65536 and 4464, with the sizes
            // written in hex as 10000 and 1170.
            const qsizetype n = qMin(kChunk, body.size() - at);
            socket->write(QByteArray::number(n, 16) + "\r\n");
            socket->write(body.constData() + at, n);
            socket->write("\r\n");
        }
        // The zero-size chunk marks the end of the body; without it the client would go on waiting
        // on the open connection.
        socket->write("0\r\n\r\n");
        finishReply(socket);
        return;
    }
    // A HEAD reply still states the size its body would have, while 204 and 304 state none.
    sendHead(socket, request, reply, reply.status == 204 || reply.status == 304 ? -1 : body.size());
    if (headOnly) {
        finishReply(socket);
        return;
    }
    if (reply.bodyDelayMs > 0) {
        // Pushes the head out before the wait, so the client sees it well ahead of the body.
        socket->flush();
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.bodyDelayMs, this, [this, guard, body] {
            if (!guard || !m_connections.contains(guard.data()))
                return;
            guard->write(body);
            finishReply(guard.data());
        });
        return;
    }
    socket->write(body);
    finishReply(socket);
}

// Called once by answer() and again whenever the socket reports written bytes. Each call refills
// the queue to about 1 MiB, some sixteen chunks, then returns to the event loop.
void FakeBackend::feedEndless(QTcpSocket *socket, qint64 cap, qint64 *sent)
{
    // Built once and shared by all endless replies: 32768 copies of "1," make 65536 bytes, written
    // in hex as 10000.
    static const QByteArray chunk = [] {
        const QByteArray data = QByteArray("1,").repeated(32768);
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }();
    // Must equal the data size in the chunk above. Only whole chunks are sent, so a cap of 200000
    // stops after three, at 196608 bytes.
    const qint64 payload = 65536;
    // Only what a connected socket takes counts as sent: a socket the client
    // has closed takes nothing, however little it holds.
    while (m_connections.contains(socket) && socket->state() == QAbstractSocket::ConnectedState
           && socket->bytesToWrite() < (1 << 20) && *sent + payload <= cap) {
        if (socket->write(chunk) < 0)
            break;
        *sent += payload;
        m_endlessBytes += payload;
    }
}

void FakeBackend::finishReply(QTcpSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->busy = false;
    // A client may have sent its next request on the same connection already.
    if (!it->buffer.isEmpty())
        QTimer::singleShot(0, this, [this, guard = QPointer<QTcpSocket>(socket)] {
            if (guard)
                processBuffer(guard.data());
        });
}
