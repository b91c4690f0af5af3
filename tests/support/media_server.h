#pragma once

// A small HTTP/1.1 server for media streams on a loopback address. Each path
// serves a file or fails in one of the ways a real stream server does: 404,
// a connection that never answers, a connection dropped after some bytes of
// the stream, bytes that are not HTTP. Closing the server makes connections
// refused; listening again on the same port brings it back. Every request's
// headers are recorded in the order they arrived.
//
// Depends on Qt Network only, so the benchmark programs can use it too.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

struct MediaRequest {
    QByteArray method;
    QString path;
    // Header names and values in the order and letter case they arrived.
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QByteArray> headerValues(const QByteArray &name) const;
};

struct MediaRoute {
    enum class Mode { serve, notFound, hang, dropAfter, garbage };
    Mode mode = Mode::serve;
    QByteArray body;
    QByteArray contentType = "video/mp2t";
    qint64 dropAfterBytes = 0;

    static MediaRoute serveFile(const QString &path, const QByteArray &contentType = "video/mp2t");
    static MediaRoute notFound() { return {Mode::notFound, {}, {}, 0}; }
    static MediaRoute hang() { return {Mode::hang, {}, {}, 0}; }
    static MediaRoute garbage();
    // Sends the head and the first `bytes` of the file, then cuts the connection.
    static MediaRoute dropAfter(const QString &path, qint64 bytes);
};

class MediaServer : public QObject {
    Q_OBJECT
public:
    explicit MediaServer(QObject *parent = nullptr);
    ~MediaServer() override;

    // Binds `host` on `port` (0 picks a free one; a later call with the port
    // of an earlier one brings the server back there).
    bool listen(const QString &host = QStringLiteral("127.0.0.1"), quint16 port = 0);
    // Stops listening and cuts every connection: new ones are refused.
    void close();
    bool isListening() const;

    quint16 port() const { return m_port; }
    QString url(const QString &path) const;

    void setRoute(const QString &path, const MediaRoute &route);

    QList<MediaRequest> requests() const { return m_requests; }
    int requestCount(const QString &path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const QString &path);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const MediaRequest &request, QByteArray rangeHeader);

    QTcpServer *m_server = nullptr;
    QString m_host = QStringLiteral("127.0.0.1");
    quint16 m_port = 0;
    QHash<QString, MediaRoute> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<MediaRequest> m_requests;
};
