/*
 * A small HTTP server for tests that answers each path as its route says: properly, with 404, with
 * junk, with a broken-off body, or not at all. Bytes from a connection gather in a buffer per
 * socket until the request head is complete; the request is then parsed, recorded, announced by a
 * signal and answered. Routes, recorded requests and the port outlive close(), so a test can stop
 * the server and start it again under the same URLs. Everything runs from Qt signals, so the
 * server's thread needs a running event loop.
 */
#include "tests/support/media_server.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
} // namespace

// Header names compare without regard to case, and repeated headers come back in the order they
// arrived.
QList<QByteArray> MediaRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> out;
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            out << h.second;
    }
    return out;
}

// The file is read here, once: later changes to it do not reach the route, and an unreadable file
// gives an empty body.
MediaRoute MediaRoute::serveFile(const QString &path, const QByteArray &contentType)
{
    return {Mode::serve, readAll(path), contentType, 0};
}

MediaRoute MediaRoute::garbage()
{
    QByteArray junk;
    // The same bytes on each run: 7, 138, 13 and so on. As 131 is odd, each stretch of 256 holds
    // all byte values once.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 131 + 7) & 0xff));
    return {Mode::garbage, junk, {}, 0};
}

MediaRoute MediaRoute::dropAfter(const QString &path, qint64 bytes)
{
    return {Mode::dropAfter, readAll(path), "video/mp2t", bytes};
}

MediaServer::MediaServer(QObject *parent) : QObject(parent) {}

MediaServer::~MediaServer()
{
    close();
}

bool MediaServer::listen(const QString &host, quint16 port)
{
    close();
    m_host = host;
    m_server = new QTcpServer(this);
    // Port 0 falls back to m_port, which holds the port bound by the last successful call.
    if (!m_server->listen(QHostAddress(host), port ? port : m_port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    // Read back from the server because the system picks the port when 0 was asked for.
    m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &MediaServer::onNewConnection);
    return true;
}

void MediaServer::close()
{
    if (m_server) {
        m_server->close();
        // Deletion is deferred since close() may be called from a slot of requestReceived, while
        // the server's own handlers are still on the stack.
        m_server->deleteLater();
        m_server = nullptr;
    }
    for (const auto &s : std::as_const(m_sockets)) {
        if (s) {
            // Aborting can emit disconnected at once. That handler touches m_buffers but not
            // m_sockets, so this loop's list stays unchanged.
            s->abort();
            s->deleteLater();
        }
    }
    m_sockets.clear();
    m_buffers.clear();
}

bool MediaServer::isListening() const
{
    return m_server && m_server->isListening();
}

QString MediaServer::url(const QString &path) const
{
    return QStringLiteral("http://%1:%2%3").arg(m_host).arg(m_port).arg(path);
}

void MediaServer::setRoute(const QString &path, const MediaRoute &route)
{
    m_routes.insert(path, route);
}

int MediaServer::requestCount(const QString &path) const
{
    int n = 0;
    for (const auto &r : m_requests)
        n += r.path == path;
    return n;
}

void MediaServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *s = m_server->nextPendingConnection();
        m_sockets << s;
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            m_buffers.remove(s);
            s->deleteLater();
        });
    }
}

void MediaServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // The head may arrive in pieces; what came so far stays in the buffer for the next call.
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + 4);
    const QList<QByteArray> lines = head.split('\n');
    MediaRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    // Routes and counts use the decoded path without its query: "/a%20b.ts?x=1" is looked up as
    // "/a b.ts".
    request.path = QUrl::fromPercentEncoding(first.value(1).split('?').value(0));
    QByteArray range;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Range", Qt::CaseInsensitive) == 0)
            range = value;
    }
    m_requests << request;
    // Emitted before the route is looked up, so a directly connected slot can still change the
    // answer to this very request.
    emit requestReceived(request.path);
    answer(socket, request, range);
}

void MediaServer::answer(QTcpSocket *socket, const MediaRequest &request, QByteArray rangeHeader)
{
    const auto it = m_routes.constFind(request.path);
    const MediaRoute route = it == m_routes.constEnd() ? MediaRoute::notFound() : *it;
    switch (route.mode) {
    case MediaRoute::Mode::hang:
        // Nothing is written and the socket stays open until the client leaves or close() aborts
        // it.
        return;
    case MediaRoute::Mode::notFound:
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    case MediaRoute::Mode::garbage:
        // No status line comes first, so the client's HTTP parser meets the junk itself.
        socket->write(route.body);
        socket->disconnectFromHost();
        return;
    case MediaRoute::Mode::dropAfter: {
        // Content-Length promises the whole body although only its beginning follows, which lets
        // the client notice the loss.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + route.contentType + "\r\nContent-Length: "
                      + QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n\r\n");
        socket->write(route.body.left(route.dropAfterBytes));
        // abort() discards whatever is still buffered, so the bytes are pushed out first.
        socket->flush();
        socket->abort();
        return;
    }
    case MediaRoute::Mode::serve:
        break;
    }

    qint64 from = 0;
    qint64 to = route.body.size() - 1;
    bool partial = false;
    // With a body of 1000 bytes, "bytes=100-199" sends 100 bytes marked 100-199/1000, and
    // "bytes=100-" runs to byte 999. A form without a start, such as "bytes=-500", fails to parse
    // and gets the whole body with status 200.
    if (rangeHeader.startsWith("bytes=")) {
        const QList<QByteArray> parts = rangeHeader.mid(6).split('-');
        bool ok = false;
        const qint64 a = parts.value(0).toLongLong(&ok);
        if (ok && a < route.body.size()) {
            from = a;
            const qint64 b = parts.value(1).toLongLong(&ok);
            if (ok && b >= from && b < route.body.size())
                to = b;
            partial = true;
        }
    }
    const QByteArray slice = route.body.mid(from, to - from + 1);
    QByteArray headText = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    headText += "Content-Type: " + route.contentType + "\r\nAccept-Ranges: bytes\r\nContent-Length: "
        + QByteArray::number(slice.size()) + "\r\n";
    if (partial)
        headText += "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
            + QByteArray::number(route.body.size()) + "\r\n";
    headText += "Connection: close\r\n\r\n";
    socket->write(headText);
    // HEAD gets the same headers, length included, but no body.
    if (request.method != "HEAD")
        socket->write(slice);
    // Unlike abort(), this closes only after the pending bytes are written.
    socket->disconnectFromHost();
}
