#include "services/http_client.h"

#include "core/json.h"
#include "core/page_prefault.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <coroutine>
#include <optional>
#include <vector>

// ---- failures ----

QString httpFailureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::timeout: return QStringLiteral("timeout");
    case HttpFailureKind::socket: return QStringLiteral("socket failure");
    case HttpFailureKind::tls: return QStringLiteral("TLS handshake failure");
    case HttpFailureKind::client: return QStringLiteral("HTTP client failure");
    case HttpFailureKind::tooLarge: return QStringLiteral("reply too large");
    case HttpFailureKind::cancelled: return QStringLiteral("cancelled");
    case HttpFailureKind::other: return QStringLiteral("request failure");
    }
    return QStringLiteral("request failure");
}

HttpError::HttpError(HttpFailureKind kind, const QString &message)
    : std::runtime_error((httpFailureKindName(kind) + QStringLiteral(": ") + message).toStdString()),
      m_kind(kind), m_message(message)
{
}

bool HttpError::isOriginFailure() const
{
    switch (m_kind) {
    case HttpFailureKind::timeout:
    case HttpFailureKind::socket:
    case HttpFailureKind::tls:
    case HttpFailureKind::client:
    case HttpFailureKind::tooLarge:
        return true;
    case HttpFailureKind::cancelled:
    case HttpFailureKind::other:
        return false;
    }
    return false;
}

// ---- cancellation ----

std::shared_ptr<HttpCancelToken> HttpCancelToken::create()
{
    // The last owner may let go from inside the token's own signal (a
    // cancelled request ends the coroutine that held it), so it is deleted
    // later, from the event loop.
    return std::shared_ptr<HttpCancelToken>(new HttpCancelToken, [](HttpCancelToken *t) { t->deleteLater(); });
}

std::shared_ptr<HttpCancelToken> HttpCancelToken::withDeadline(int ms, const QString &reason)
{
    auto token = create();
    const QString why = reason.isEmpty() ? QStringLiteral("no reply within %1 ms").arg(ms) : reason;
    // Precise: a coarse timer may fire up to 5 % early, and these deadlines
    // are promises (2.5 s probe, 2.8 s theme, 8 s guide).
    QTimer::singleShot(ms, Qt::PreciseTimer, token.get(), [raw = token.get(), why] { raw->cancel(why); });
    return token;
}

void HttpCancelToken::cancel(const QString &reason)
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_reason = reason.isEmpty() ? QStringLiteral("request cancelled") : reason;
    emit cancelled();
}

// ---- requests and responses ----

namespace {

QByteArray findHeader(const HttpHeaders &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

class BytesBody : public HttpBodySource {
public:
    explicit BytesBody(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QCoro::Task<QByteArray> readAll() override { co_return std::exchange(m_bytes, QByteArray()); }

private:
    QByteArray m_bytes;
};

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

HttpResponse::HttpResponse(int status, HttpHeaders headers, std::shared_ptr<HttpBodySource> body, QUrl url)
    : m_status(status), m_headers(std::move(headers)), m_body(std::move(body)), m_url(std::move(url))
{
}

HttpResponse HttpResponse::fromBytes(int status, HttpHeaders headers, QByteArray body, QUrl url)
{
    return HttpResponse(status, std::move(headers), std::make_shared<BytesBody>(std::move(body)), std::move(url));
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    return findHeader(m_headers, name);
}

bool HttpResponse::hasHeader(const QByteArray &name) const
{
    for (const auto &h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QCoro::Task<QByteArray> HttpResponse::readBody() const
{
    if (!m_body)
        co_return QByteArray();
    // Keep the source alive across the await even if this response goes.
    const std::shared_ptr<HttpBodySource> body = m_body;
    co_return co_await body->readAll();
}

QCoro::Task<void> HttpResponse::discardBody() const
{
    try {
        co_await readBody();
    } catch (...) {
        // The body is thrown away; how its transfer ended does not matter.
    }
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers, qint64 maxBodyBytes)
{
    HttpRequest r;
    r.method = "GET";
    r.url = std::move(url);
    r.headers = std::move(headers);
    r.maxBodyBytes = maxBodyBytes;
    return send(std::move(r));
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, HttpHeaders headers, QByteArray body, qint64 maxBodyBytes)
{
    HttpRequest r;
    r.method = "POST";
    r.url = std::move(url);
    r.headers = std::move(headers);
    r.body = std::move(body);
    r.maxBodyBytes = maxBodyBytes;
    return send(std::move(r));
}

QCoro::Task<HttpResponse> HttpClient::head(QUrl url, HttpHeaders headers)
{
    HttpRequest r;
    r.method = "HEAD";
    r.url = std::move(url);
    r.headers = std::move(headers);
    return send(std::move(r));
}

HttpRequest cloneRequest(const HttpRequest &request, const QUrl &url)
{
    if (url == request.url)
        return request;
    HttpRequest copy;
    copy.method = request.method;
    copy.url = url;
    copy.headers = request.headers;
    copy.body = request.body;
    copy.followRedirects = true;
    copy.maxRedirects = 5;
    copy.persistentConnection = true;
    copy.cancel = request.cancel;
    copy.maxBodyBytes = request.maxBodyBytes;
    copy.totalTimeoutMs = request.totalTimeoutMs;
    return copy;
}

// ---- the platform client ----

namespace {

constexpr qint64 kReadAheadBytes = qint64(1) << 20;

// A body announced at this size or more is read straight into its buffer,
// whose pages are mapped ahead on another core.
constexpr qint64 kReadInPlaceBytes = qint64(4) << 20;

// How far ahead of the bytes read those pages are mapped: never the whole
// length announced at once, which a server may announce and never send.
constexpr qint64 kPrefaultWindowBytes = qint64(16) << 20;

// A body of unknown length is joined on a worker from this size on.
constexpr qint64 kJoinOffThreadBytes = qint64(4) << 20;

// A reply body as it arrives. A body of announced length goes into one buffer
// of that size: a long list (tens of MB) is read from the reply straight into
// it, whose pages are mapped ahead on another core, since taking each piece
// as an array of its own and copying it in held the GUI thread for longer
// than the download itself took (every new array and the buffer's every
// first-touched page cost a page fault). One of unknown length (chunked) is
// kept as the pieces the platform hands over and joined once at the end, a
// large one off the GUI thread: a buffer that grows by doubling copies all it
// holds each time, and for a 100 MB list that froze the window for seconds on
// a busy machine. Either buffer gets the spare bytes the JSON reader reads
// past the end of a text, so that it reads the body where it lies instead of
// a copy of it.
class BodyBuffer {
public:
    qint64 size() const { return m_size; }

    // Called before the first piece, when the head announces the length.
    void reserve(qint64 bytes)
    {
        if (m_size != 0)
            return;
        if (bytes < kReadInPlaceBytes) {
            m_whole.reserve(bytes + qint64(kJsonReadPadding));
            return;
        }
        m_whole.resize(bytes + qint64(kJsonReadPadding));
        m_inPlaceCapacity = bytes;
        prefaultAhead();
    }

    // Reads what has arrived straight into the buffer of a long body, while
    // it fits the length announced. False when this is no such body, or the
    // bytes do not fit: the caller then hands them over as a piece.
    bool readInPlace(QIODevice *from)
    {
        if (m_inPlaceCapacity == 0 || !m_pieces.empty())
            return false;
        const qint64 available = from->bytesAvailable();
        if (available <= 0)
            return true;
        if (m_inPlace + available > m_inPlaceCapacity)
            return false;
        const qint64 read = from->read(m_whole.data() + m_inPlace, available);
        if (read > 0) {
            m_inPlace += read;
            m_size += read;
            prefaultAhead();
        }
        return true;
    }

    void append(QByteArray piece)
    {
        m_size += piece.size();
        if (m_inPlaceCapacity > 0) {
            // More than was announced: what the buffer holds becomes the
            // first piece when the body is taken.
            m_pieces.push_back(std::move(piece));
            return;
        }
        if (m_pieces.empty() && m_whole.capacity() >= m_size) {
            m_whole += piece;
            return;
        }
        if (!m_whole.isEmpty())
            m_pieces.push_back(std::exchange(m_whole, QByteArray()));
        m_pieces.push_back(std::move(piece));
    }

    // The whole body, leaving the buffer empty.
    QCoro::Task<QByteArray> take()
    {
        std::vector<QByteArray> pieces = std::exchange(m_pieces, {});
        QByteArray whole = std::exchange(m_whole, QByteArray());
        const qint64 size = std::exchange(m_size, 0);
        m_prefaulted = 0;
        if (std::exchange(m_inPlaceCapacity, 0) > 0) {
            // Shrinking keeps the buffer, and with it the spare bytes.
            whole.resize(std::exchange(m_inPlace, 0));
            if (!pieces.empty())
                pieces.insert(pieces.begin(), std::exchange(whole, QByteArray()));
        }
        if (pieces.empty())
            co_return whole;
        if (pieces.size() == 1)
            co_return std::move(pieces.front());
        auto join = [pieces = std::move(pieces), size] {
            QByteArray out;
            out.reserve(size + qint64(kJsonReadPadding));
            for (const QByteArray &p : pieces)
                out += p;
            return out;
        };
        if (size < kJoinOffThreadBytes)
            co_return join();
        QFuture<QByteArray> joining = QtConcurrent::run(std::move(join));
        co_return co_await joining;
    }

private:
    // Keeps the pages up to two windows past the bytes read mapped: the
    // next window is asked for once the reads come within one of its start.
    void prefaultAhead()
    {
        const qint64 end = qint64(m_whole.size());
        if (m_prefaulted >= end || m_prefaulted - m_inPlace > kPrefaultWindowBytes)
            return;
        const qint64 until = std::min(end, m_prefaulted + kPrefaultWindowBytes);
        prefaultPagesAhead(m_whole.data() + m_prefaulted, size_t(until - m_prefaulted));
        m_prefaulted = until;
    }

    QByteArray m_whole;
    std::vector<QByteArray> m_pieces;
    qint64 m_size = 0;
    // A long body read in place: the length announced, how much of it has
    // been read into `m_whole`, and up to where its pages were asked for.
    qint64 m_inPlaceCapacity = 0;
    qint64 m_inPlace = 0;
    qint64 m_prefaulted = 0;
};

// HTTP statuses that QNetworkReply reports as errors; the reply itself is fine.
bool isStatusError(QNetworkReply::NetworkError e)
{
    const int c = int(e);
    return (c >= 201 && c <= 299) || e == QNetworkReply::ProtocolInvalidOperationError || (c >= 401 && c <= 499);
}

HttpFailureKind classify(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::TimeoutError:
        return HttpFailureKind::timeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return HttpFailureKind::socket;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailureKind::tls;
    case QNetworkReply::OperationCanceledError: // aborted by the platform, not by us
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return HttpFailureKind::client;
    default:
        return HttpFailureKind::other;
    }
}

bool isFollowedRedirect(int status, const QNetworkReply *reply, bool follow)
{
    const bool redirectStatus = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    return follow && redirectStatus && reply->hasRawHeader("Location");
}

// Follows one QNetworkReply from send to end: when its head is in, when it
// ended, and whether we cut it ourselves (and why).
class ReplyState : public QObject {
public:
    ReplyState(QNetworkReply *r, bool follow, int inactivityMs, int totalMs, qint64 maxBody,
               std::shared_ptr<HttpCancelToken> token)
        : reply(r), m_follow(follow), m_inactivityMs(inactivityMs), m_maxBody(maxBody), m_token(std::move(token))
    {
        connect(r, &QNetworkReply::metaDataChanged, this, &ReplyState::onMetaData);
        // The body is taken as it arrives, so that its bound holds while it
        // is still on its way (the platform would otherwise buffer all of it).
        connect(r, &QIODevice::readyRead, this, &ReplyState::drain);
        connect(r, &QNetworkReply::finished, this, &ReplyState::onFinished);
        connect(r, &QObject::destroyed, this, [this] {
            reply = nullptr;
            if (!finished)
                abortWith(HttpFailureKind::cancelled, QStringLiteral("the client was closed"));
        });
        if (m_inactivityMs > 0) {
            m_timer.setSingleShot(true);
            m_timer.setInterval(m_inactivityMs);
            connect(&m_timer, &QTimer::timeout, this, [this] {
                abortWith(HttpFailureKind::timeout,
                          QStringLiteral("no data from the server for %1 ms").arg(m_inactivityMs));
            });
            auto touch = [this] {
                if (!finished)
                    m_timer.start();
            };
            connect(r, &QNetworkReply::downloadProgress, this, touch);
            connect(r, &QNetworkReply::uploadProgress, this, touch);
            connect(r, &QNetworkReply::redirected, this, touch);
            connect(r, &QIODevice::readyRead, this, touch);
            m_timer.start();
        }
        if (totalMs > 0) {
            m_totalTimer.setSingleShot(true);
            m_totalTimer.setTimerType(Qt::PreciseTimer);
            connect(&m_totalTimer, &QTimer::timeout, this, [this, totalMs] {
                abortWith(HttpFailureKind::timeout, QStringLiteral("no whole reply within %1 ms").arg(totalMs));
            });
            m_totalTimer.start(totalMs);
        }
        if (m_token) {
            connect(m_token.get(), &HttpCancelToken::cancelled, this,
                    [this] { abortWith(HttpFailureKind::cancelled, m_token->reason()); });
        }
    }

    ~ReplyState() override { release(); }

    void abortWith(HttpFailureKind kind, const QString &message)
    {
        if (finished)
            return;
        aborted = std::make_pair(kind, message);
        m_timer.stop();
        m_totalTimer.stop();
        release();
        if (!finished) {
            finished = true;
            headReady = true;
            notify();
        }
    }

    // The failure of a reply that ended without a usable head or body.
    HttpError failure() const
    {
        if (aborted)
            return HttpError(aborted->first, aborted->second);
        if (!reply)
            return HttpError(HttpFailureKind::cancelled, QStringLiteral("the client was closed"));
        return HttpError(classify(reply->error()), reply->errorString());
    }

    // Lets go of the reply, which ends its transfer. Never through abort():
    // the platform reports a reply's own error (an error status, a broken
    // transfer) through a queued call that may still be on its way, and an
    // abort before it makes that a second error, which it warns about.
    // Deleting the reply cuts the transfer and drops the queued call.
    void release()
    {
        if (QNetworkReply *r = reply.data()) {
            reply = nullptr;
            r->disconnect(this);
            r->deleteLater();
        }
    }

    // Takes what has arrived of the body; past the bound the reply fails.
    void drain()
    {
        if (!reply || aborted)
            return;
        if (body.readInPlace(reply))
            return;
        QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (m_maxBody > 0 && body.size() + chunk.size() > m_maxBody) {
            failOverLimit();
            return;
        }
        body.append(std::move(chunk));
    }

    bool hasStatus() const
    {
        return reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    }

    // The transfer broke (not just a reply with an error status).
    bool transferFailed() const
    {
        if (aborted || !reply)
            return true;
        const auto e = reply->error();
        return e != QNetworkReply::NoError && !isStatusError(e);
    }

    QPointer<QNetworkReply> reply;
    // The body read so far.
    BodyBuffer body;
    bool headReady = false;
    bool finished = false;
    std::optional<std::pair<HttpFailureKind, QString>> aborted;

    // Suspends the awaiting coroutine until the state next changes. (Not
    // QCoro's signal awaiter: it resumes through a queued call, which breaks
    // when the state changes twice before that call is delivered.)
    struct Change {
        ReplyState *state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->m_waiter = h; }
        void await_resume() const noexcept {}
    };
    Change nextChange() { return Change{this}; }

private:
    // Resumes the waiting coroutine, if any. The state itself is deleted
    // later, so it outlives whatever the resumed coroutine lets go of.
    void notify()
    {
        if (std::coroutine_handle<> h = std::exchange(m_waiter, {}))
            h.resume();
    }

    void onMetaData()
    {
        if (!reply || headReady)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || isFollowedRedirect(status.toInt(), reply, m_follow))
            return; // the platform follows redirects on its own
        headReady = true;
        notify();
        // A body announced above the bound fails at once, as the body's own
        // failure (the head has been handed out).
        if (finished || !reply || m_maxBody <= 0)
            return;
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > m_maxBody)
            failOverLimit();
        else if (known && announced > 0)
            body.reserve(announced);
    }

    void failOverLimit()
    {
        const QString why = QStringLiteral("reply body larger than %1 bytes").arg(m_maxBody);
        if (!finished)
            abortWith(HttpFailureKind::tooLarge, why);
        else if (!aborted)
            aborted = std::make_pair(HttpFailureKind::tooLarge, why);
    }

    void onFinished()
    {
        if (finished)
            return;
        m_timer.stop();
        m_totalTimer.stop();
        finished = true;
        headReady = true;
        notify();
    }

    bool m_follow;
    int m_inactivityMs;
    qint64 m_maxBody; // 0: no bound
    std::shared_ptr<HttpCancelToken> m_token;
    QTimer m_timer;
    QTimer m_totalTimer;
    std::coroutine_handle<> m_waiter;
};

using ReplyStatePtr = std::shared_ptr<ReplyState>;

ReplyStatePtr makeState(QNetworkReply *reply, bool follow, int inactivityMs, int totalMs, qint64 maxBody,
                        std::shared_ptr<HttpCancelToken> token)
{
    // Deleted later: the last owner may let go from inside one of its signals.
    return ReplyStatePtr(new ReplyState(reply, follow, inactivityMs, totalMs, maxBody, std::move(token)),
                         [](ReplyState *s) { s->deleteLater(); });
}

QCoro::Task<void> waitUntil(ReplyStatePtr state, bool ReplyState::*flag)
{
    while (!(state.get()->*flag))
        co_await state->nextChange();
}

class ReplyBody : public HttpBodySource {
public:
    ReplyBody(ReplyStatePtr state, std::shared_ptr<HttpClient> owner)
        : m_state(std::move(state)), m_owner(std::move(owner))
    {
    }

    QCoro::Task<QByteArray> readAll() override
    {
        const ReplyStatePtr state = m_state;
        co_await waitUntil(state, &ReplyState::finished);
        if (!state->transferFailed())
            state->drain();
        if (state->transferFailed())
            throw state->failure();
        co_return co_await state->body.take();
    }

private:
    ReplyStatePtr m_state;
    // The client's network manager must outlive the reply being read.
    std::shared_ptr<HttpClient> m_owner;
};

HttpHeaders replyHeaders(const QNetworkReply *reply)
{
    HttpHeaders out;
    for (const auto &pair : reply->rawHeaderPairs())
        out.append(pair);
    return out;
}

} // namespace

struct PlatformHttpClient::Impl {
    QNetworkAccessManager *nam = nullptr;
    QList<QPointer<ReplyState>> inFlight;

    QNetworkAccessManager *manager()
    {
        if (!nam) {
            nam = new QNetworkAccessManager();
            nam->setAutoDeleteReplies(false);
        }
        return nam;
    }
};

PlatformHttpClient::PlatformHttpClient(int inactivityTimeoutMs)
    : m_impl(std::make_unique<Impl>()), m_inactivityTimeoutMs(inactivityTimeoutMs)
{
}

PlatformHttpClient::~PlatformHttpClient()
{
    close();
    // The last owner of a client may let go while one of its replies is still
    // emitting (a finished request ends the coroutine that held the client),
    // so the manager and its replies go from the event loop.
    if (m_impl->nam)
        m_impl->nam->deleteLater();
}

void PlatformHttpClient::close()
{
    m_closed = true;
    const auto inFlight = m_impl->inFlight;
    m_impl->inFlight.clear();
    for (const QPointer<ReplyState> &state : inFlight) {
        if (state)
            state->abortWith(HttpFailureKind::cancelled, QStringLiteral("the client was closed"));
    }
}

QNetworkRequest platformRequest(const HttpRequest &request)
{
    QNetworkRequest qr(request.url);
    for (const auto &h : request.headers)
        qr.setRawHeader(h.first, h.second);
    qr.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                            : QNetworkRequest::ManualRedirectPolicy);
    qr.setMaximumRedirectsAllowed(request.maxRedirects);
    qr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!request.persistentConnection)
        qr.setRawHeader("Connection", "close");
    return qr;
}

QCoro::Task<HttpResponse> PlatformHttpClient::send(HttpRequest request)
{
    // A request in flight keeps its client (and so the network manager) alive.
    const std::shared_ptr<HttpClient> keep = weak_from_this().lock();

    if (m_closed)
        throw HttpError(HttpFailureKind::cancelled, QStringLiteral("the client is closed"));
    const QUrl &url = request.url;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HttpError(HttpFailureKind::other, QStringLiteral("not an http or https URL"));
    if (request.cancel && request.cancel->isCancelled())
        throw HttpError(HttpFailureKind::cancelled, request.cancel->reason());

    const QNetworkRequest qr = platformRequest(request);

    QNetworkAccessManager *nam = m_impl->manager();
    QNetworkReply *reply = nullptr;
    const QByteArray method = request.method.toUpper();
    if (method == "GET" && request.body.isEmpty())
        reply = nam->get(qr);
    else if (method == "HEAD" && request.body.isEmpty())
        reply = nam->head(qr);
    else
        reply = nam->sendCustomRequest(qr, method, request.body);

    // Flow control: the platform's network thread reads no further ahead of
    // us than this. Without it the thread reads a fast endless body into the
    // event queue faster than it can be cut, whatever the body's bound.
    reply->setReadBufferSize(kReadAheadBytes);
    // A request with a body (a POST) starts from a queued call, and the
    // network thread's side of it only learns a read buffer size set after
    // that start: the size set above reaches a GET's thread but not a
    // POST's. Without it a POST's reply was read ahead without bound: the
    // window heard nothing of it (no readyRead) until the thread paused, a
    // cut reply went on being read to its end, and the requests after it
    // waited behind it until they timed out on a busy machine. Set again
    // behind the start (queued to the same reply, so it runs after it).
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kReadAheadBytes); }, Qt::QueuedConnection);

    // A HEAD reply announces the size of a body it does not carry.
    const qint64 maxBody = method == "HEAD" ? 0 : request.maxBodyBytes;
    const ReplyStatePtr state = makeState(reply, request.followRedirects, m_inactivityTimeoutMs, request.totalTimeoutMs,
                                         maxBody, request.cancel);
    m_impl->inFlight.removeAll(QPointer<ReplyState>());
    m_impl->inFlight.append(QPointer<ReplyState>(state.get()));

    co_await waitUntil(state, &ReplyState::headReady);

    // A reply that ended broken before its head was handed out (refused,
    // dropped, unreadable, too many redirects) is a failure even when the
    // platform saw a status on the way.
    if (state->finished && state->transferFailed())
        throw state->failure();
    if (!state->hasStatus())
        throw state->failure();

    const int status = state->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl answered = state->reply->url();
    HttpHeaders headers = replyHeaders(state->reply);
    co_return HttpResponse(status, std::move(headers), std::make_shared<ReplyBody>(state, keep), answered);
}

// ---- URLs ----

QString encodeUrlComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QUrl urlWithQuery(const QString &base, const QList<QPair<QString, QString>> &params)
{
    QUrl url(base);
    QString query;
    for (const auto &p : params) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += encodeUrlComponent(p.first) + QLatin1Char('=') + encodeUrlComponent(p.second);
    }
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// ---- reply bodies ----

namespace {

QByteArray mimeTypeOf(const QByteArray &contentType)
{
    const int semi = contentType.indexOf(';');
    return (semi < 0 ? contentType : contentType.left(semi)).trimmed().toLower();
}

bool usesUtf8(const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty())
        return mimeTypeOf(contentType) == "application/json";
    return charset == "utf-8" || charset == "utf8";
}

} // namespace

QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const int eq = part.indexOf('=');
        if (eq < 0 || part.left(eq).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.trimmed().toLower();
    }
    return {};
}

QString decodeReplyText(const QByteArray &contentType, const QByteArray &body)
{
    if (usesUtf8(contentType))
        return QString::fromUtf8(body);
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromLatin1(body);
}

QByteArray replyBodyUtf8(const QByteArray &contentType, const QByteArray &body)
{
    if (usesUtf8(contentType))
        return body;
    return decodeReplyText(contentType, body).toUtf8();
}

