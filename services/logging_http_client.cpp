/*
 * Wraps another HTTP client and logs around it: the request before it is handed on, then the reply
 * head or the failure, which is rethrown to the caller. A reply comes back with its body wrapped,
 * so a transfer that breaks later is still logged when the body is read. The stopwatch started
 * before the send is copied into that body, so both times count from the same start.
 */
#include "services/logging_http_client.h"

#include "core/app_log.h"
#include "core/log_sanitizer.h"

#include <QElapsedTimer>

namespace {

// The body of a logged reply: a transfer that breaks after the head (cut at
// its size bound, stalled, dropped) gets a line of its own, as a failed
// request does.
class LoggedBody : public HttpBodySource {
public:
    LoggedBody(HttpResponse inner, QString method, QString url, QElapsedTimer stopwatch)
        : m_inner(std::move(inner)), m_method(std::move(method)), m_url(std::move(url)), m_stopwatch(stopwatch)
    {
    }

    QCoro::Task<QByteArray> readAll() override
    {
        // Only the frame's own copies are used after the await.
        const HttpResponse inner = m_inner;
        const QString method = m_method, url = m_url;
        const QElapsedTimer stopwatch = m_stopwatch;
        std::exception_ptr failure;
        try {
            co_return co_await inner.readBody();
        } catch (...) {
            failure = std::current_exception();
        }
        QString text = QStringLiteral("unknown failure");
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
        }
        // One arg() call fills all places in a single pass, so a percent escape in the URL, such
        // as %20, is not taken for a place marker.
        AppLog::instance().error(QStringLiteral("socket"), QStringLiteral("HTTP %1 %2 body failed after %3ms: %4")
                                                               .arg(method, url, QString::number(stopwatch.elapsed()), text));
        std::rethrow_exception(failure);
    }

private:
    HttpResponse m_inner;
    QString m_method;
    QString m_url;
    QElapsedTimer m_stopwatch;
};

} // namespace

LoggingHttpClient::LoggingHttpClient(int inactivityTimeoutMs)
    : m_inner(std::make_shared<PlatformHttpClient>(inactivityTimeoutMs))
{
}

// `inner` must not be null, as send(), close() and isClosed() use it unchecked.
LoggingHttpClient::LoggingHttpClient(std::shared_ptr<HttpClient> inner) : m_inner(std::move(inner))
{
}

void LoggingHttpClient::close()
{
    m_inner->close();
}

QCoro::Task<HttpResponse> LoggingHttpClient::send(HttpRequest request)
{
    // The caller may drop this client while the reply is pending; the two copies keep it and the
    // inner client alive until the coroutine ends. `keep` is null when no shared_ptr owns the
    // object.
    const std::shared_ptr<HttpClient> keep = weak_from_this().lock();
    const std::shared_ptr<HttpClient> inner = m_inner;

    QElapsedTimer stopwatch;
    stopwatch.start();
    // Method and URL are copied out first, since the request is moved away in the send below.
    const QString method = QString::fromLatin1(request.method);
    const QString url = redactUrl(request.url.toString(QUrl::FullyEncoded));
    AppLog &log = AppLog::instance();
    log.info(QStringLiteral("http"), QStringLiteral("\u2192 ") + method + QLatin1Char(' ') + url);

    std::exception_ptr failure;
    HttpResponse response;
    try {
        response = co_await inner->send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    const qint64 elapsed = stopwatch.elapsed();

    if (failure) {
        QString text;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what());
        } catch (...) {
            text = QStringLiteral("unknown failure");
        }
        log.error(QStringLiteral("socket"), QStringLiteral("HTTP %1 %2 failed after %3ms: %4")
                                                .arg(method, url, QString::number(elapsed), text));
        std::rethrow_exception(failure);
    }

    QByteArray contentType = response.header("content-type");
    // The dash marks a missing header; one that is present but empty is logged as empty.
    if (!response.hasHeader("content-type"))
        contentType = "\u2014";
    const int status = response.status();
    // 200 gives info, 302 warn and 404 error; an error status is still a reply and is returned,
    // not thrown.
    const DiagLevel level = status < 300 ? DiagLevel::info : status < 400 ? DiagLevel::warn : DiagLevel::error;
    log.add(level, QStringLiteral("http"),
            QStringLiteral("\u2190 %1 %2  content-type=%3  %4ms")
                .arg(QString::number(status), url, QString::fromUtf8(contentType), QString::number(elapsed)));
    co_return HttpResponse(status, response.headers(), std::make_shared<LoggedBody>(response, method, url, stopwatch),
                           response.url());
}
