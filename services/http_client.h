#pragma once

#include <QNetworkRequest>

// The app's HTTP layer: a request and streamed-response pair, the failure
// kinds the failover logic tells apart, and the plain platform client over
// QNetworkAccessManager. The logging and failover clients wrap a client of
// this interface; tests wrap fakes.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The most a reply body may hold, by what a call can legitimately carry.
namespace ReplyLimit {
// Device registration and playlists, playlist selection, the remote theme,
// the short guide of one channel.
inline constexpr qint64 small = qint64(4) << 20;
// The details of one movie or series, the full guide table of one channel,
// the radio directory.
inline constexpr qint64 medium = qint64(32) << 20;
// One catalogue list of the provider (a 220,000-item catalogue is under
// 100 MiB in all).
inline constexpr qint64 large = qint64(192) << 20;
} // namespace ReplyLimit

// Why a request produced no reply.
enum class HttpFailureKind {
    timeout,   // the client gave up waiting for data from the server
    socket,    // connection refused, reset or closed, host not found
    tls,       // the TLS handshake failed
    client,    // the HTTP client itself failed: a reply it cannot read, too many redirects
    tooLarge,  // the reply body is larger than the request allows (announced or sent)
    cancelled, // our own doing: a closed client, a deadline of the caller, a superseded request
    other,     // anything else, such as a malformed URL
};

QString httpFailureKindName(HttpFailureKind kind);

class HttpError : public std::runtime_error {
public:
    HttpError(HttpFailureKind kind, const QString &message);

    HttpFailureKind kind() const { return m_kind; }
    // The failure without its kind, e.g. "Connection refused".
    QString message() const { return m_message; }
    // "<kind>: <message>", the text form written to the log.
    QString text() const { return QString::fromUtf8(what()); }

    // Whether the failure says something about the server, so that another
    // origin may do better. Our own cancellations and malformed requests
    // never do.
    bool isOriginFailure() const;

private:
    HttpFailureKind m_kind;
    QString m_message;
};

// Cuts the requests that carry it: a caller's deadline over a whole call, or
// a request that a newer one has made pointless. Such requests fail with
// HttpFailureKind::cancelled, which never counts against an origin.
// Lives on the GUI thread.
class HttpCancelToken : public QObject {
    Q_OBJECT
public:
    // Tokens are shared by the requests that carry them; make them here.
    static std::shared_ptr<HttpCancelToken> create();
    // A token that cancels itself `ms` milliseconds from now.
    static std::shared_ptr<HttpCancelToken> withDeadline(int ms, const QString &reason = {});

    void cancel(const QString &reason = {});
    bool isCancelled() const { return m_cancelled; }
    QString reason() const { return m_reason; }

signals:
    void cancelled();

private:
    HttpCancelToken() = default;
    bool m_cancelled = false;
    QString m_reason;
};

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    // Sent in this order and with these letters.
    HttpHeaders headers;
    QByteArray body;
    bool followRedirects = true;
    int maxRedirects = 5;
    bool persistentConnection = true;
    std::shared_ptr<HttpCancelToken> cancel;
    // The most the reply body may hold (0: no bound). The body is read as it
    // arrives; past the bound, or when the head announces more, the request
    // is cut and reading the body fails with HttpFailureKind::tooLarge.
    qint64 maxBodyBytes = ReplyLimit::small;
    // The most the whole exchange may take, head and body (0: no bound).
    // The inactivity time-out alone lets a server that trickles a byte now
    // and then hold a caller for ever; past this the request fails as a
    // time-out, like a server that went silent.
    int totalTimeoutMs = 0;

    QByteArray header(const QByteArray &name) const;
};

// The body of a response, read after its head has arrived.
class HttpBodySource {
public:
    virtual ~HttpBodySource() = default;
    // The rest of the body; fails with HttpError when the transfer breaks.
    virtual QCoro::Task<QByteArray> readAll() = 0;
};

// A reply head with a body still to be read. Copies share the body.
class HttpResponse {
public:
    HttpResponse() = default;
    HttpResponse(int status, HttpHeaders headers, std::shared_ptr<HttpBodySource> body, QUrl url = {});
    // A response whose body is already at hand (tests, fakes).
    static HttpResponse fromBytes(int status, HttpHeaders headers, QByteArray body, QUrl url = {});

    int status() const { return m_status; }
    const HttpHeaders &headers() const { return m_headers; }
    // The first header of that name, compared without regard to case.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The URL that answered (after redirects).
    QUrl url() const { return m_url; }

    // Reads the whole body. Fails with HttpError when the transfer breaks.
    QCoro::Task<QByteArray> readBody() const;
    // Reads the body and throws it away, ignoring failures.
    QCoro::Task<void> discardBody() const;

private:
    int m_status = 0;
    HttpHeaders m_headers;
    std::shared_ptr<HttpBodySource> m_body;
    QUrl m_url;
};

// An HTTP client. Clients are always held by std::shared_ptr: a request in
// flight keeps its client alive until it ends.
class HttpClient : public std::enable_shared_from_this<HttpClient> {
public:
    virtual ~HttpClient() = default;

    // Sends the request and completes when the reply head has arrived.
    // Fails with HttpError; a reply of any status is not a failure.
    virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;
    // Ends every request in flight (they fail as cancelled) and refuses new
    // ones the same way.
    virtual void close() = 0;
    virtual bool isClosed() const = 0;

    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {}, qint64 maxBodyBytes = ReplyLimit::small);
    QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body,
                                   qint64 maxBodyBytes = ReplyLimit::small);
    QCoro::Task<HttpResponse> head(QUrl url, HttpHeaders headers = {});
};

// The platform request for `request`: its headers in order and with their
// letters, its redirect rules, and HTTP/1.1 only. HTTP/2 sends header names
// in lower case, and the backend is spoken to with the exact names it
// expects; HTTP/1.1 also keeps one request per connection, as the
// time-outs and reply limits assume.
QNetworkRequest platformRequest(const HttpRequest &request);

// The plain client of the platform (QNetworkAccessManager). An inactivity
// time-out above 0 fails a request with HttpFailureKind::timeout when no
// data moves for that long, so a stalled server cannot hold a caller forever.
class PlatformHttpClient : public HttpClient {
public:
    explicit PlatformHttpClient(int inactivityTimeoutMs = 0);
    ~PlatformHttpClient() override;

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override;
    bool isClosed() const override { return m_closed; }

    int inactivityTimeoutMs() const { return m_inactivityTimeoutMs; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_inactivityTimeoutMs = 0;
    bool m_closed = false;
};

// A copy of `request` aimed at `url`: the request itself when the URL is the
// same; otherwise the same method, headers and body, following at most 5
// redirects on a persistent connection, with the same cancel token, body
// bound and total time-out.
HttpRequest cloneRequest(const HttpRequest &request, const QUrl &url);

// ---- URLs ----

// Percent-encodes a URL component the way a path segment or query value
// needs it: everything but letters, figures and - _ . ! ~ * ' ( ) is encoded,
// so ":" becomes %3A and "+" becomes %2B.
QString encodeUrlComponent(const QString &text);
// `base` (text) parsed as a URL with its query replaced by `params` in this
// order, each key and value encoded by encodeUrlComponent.
QUrl urlWithQuery(const QString &base, const QList<QPair<QString, QString>> &params);

// ---- reply bodies ----

// The charset parameter of a content type, lower-cased ("" when none).
QByteArray charsetOf(const QByteArray &contentType);
// The body as text in the charset its content type names; UTF-8 for a JSON
// content type without a charset; Latin-1 otherwise (also for a charset the
// platform does not know).
QString decodeReplyText(const QByteArray &contentType, const QByteArray &body);
// The same text as UTF-8 bytes, ready for the JSON reader. UTF-8 bodies are
// passed through without a copy into text.
QByteArray replyBodyUtf8(const QByteArray &contentType, const QByteArray &body);
